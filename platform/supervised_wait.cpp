/*
 * Polls the caller's conditions in a loop until one of them ends the wait. Between polls it runs
 * window event passes at a set cadence and yields the processor.
 */
#include "platform/supervised_wait.h"

#include <cmath>

namespace vantor {

WaitEnd superviseUntil(Clock& clock, OperatorInterface& ui, const SupervisedWait& wait,
                       const std::function<bool()>& reached) {
    const bool limited = std::isfinite(wait.limitSeconds);
    const bool paced = wait.events != WaitEvents::None && wait.eventIntervalSeconds > 0;
    const double start = limited || paced ? clock.monotonicSeconds() : 0.0;
    bool firstEventPass = wait.lastEventPass == nullptr;
    double ownLastEventPass = start;
    // With a shared cadence the last-pass time is read and written through the caller's pointer.
    // The first pass then handles events only if the interval has passed since a sibling wait's
    // last pass.
    double& lastEventPass = wait.lastEventPass != nullptr ? *wait.lastEventPass : ownLastEventPass;
    for (;;) {
        if (wait.stop && wait.stop()) return WaitEnd::Stopped;
        if (wait.fault && wait.fault()) return WaitEnd::Faulted;
        if (reached()) return WaitEnd::Reached;
        const double now = limited || paced ? clock.monotonicSeconds() : 0.0;
        if (limited && now - start >= wait.limitSeconds) return WaitEnd::TimedOut;
        if (wait.events != WaitEvents::None &&
            (!paced || firstEventPass || now - lastEventPass >= wait.eventIntervalSeconds ||
             now < lastEventPass)) {
            firstEventPass = false;
            lastEventPass = now;
            if (wait.events == WaitEvents::All)
                ui.handlePendingEvents();
            else
                ui.handleEventsWithoutInput();
        }
        clock.yieldBetweenPolls();
    }
}

}  // namespace vantor
