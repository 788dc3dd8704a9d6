/*
 * Repeats check, the window's events and a yield until check gives an ending or limitSeconds pass
 * on the monotonic clock; check is always tried before the time test.
 */
#include "scan/scan_wait.h"

namespace vantor {

WaitEnd waitWithEvents(Clock& clock, OperatorInterface& ui, double limitSeconds,
                       const std::function<std::optional<WaitEnd>()>& check) {
    const double start = clock.monotonicSeconds();
    for (;;) {
        if (const std::optional<WaitEnd> end = check()) return *end;
        ui.handlePendingEvents();
        if (clock.monotonicSeconds() - start >= limitSeconds) return WaitEnd::TimedOut;
        clock.yieldBetweenPolls();
    }
}

}  // namespace vantor
