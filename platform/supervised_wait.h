#pragma once

#include <functional>
#include <limits>

#include "platform/clock.h"
#include "platform/operator_interface.h"

namespace vantor {

// What the windows may do between two polls of a supervised wait.
enum class WaitEvents {
    None,       // nothing: a short machine-only wait (a back-off creeping off a switch)
    PaintOnly,  // paint and answer the desktop, no click, key or timer (handleEventsWithoutInput)
    All,        // every pending event: clicks, keys, the window's timers (handlePendingEvents)
};

// How a supervised wait ended.
enum class WaitEnd {
    Reached,   // the condition held
    Stopped,   // the operator's stop gesture
    Faulted,   // the machine's fault watch
    TimedOut,  // the time limit passed first
};

inline constexpr double kNoTimeLimit = std::numeric_limits<double>::infinity();

// The event interval of a wait for the operator (a pause, a question the machine waits on):
// quick enough for a click to feel immediate, rare enough to cost about what an idle window does.
inline constexpr double kOperatorWaitEventSeconds = 0.05;

// A wait for the machine or the operator that the operator can stop and the machine's
// supervision can end. The watches are plain conditions so that each caller names its own:
// motion watches the stop gestures and the chips' fault bits, the chuck its drawbar and the
// serial toolchanger, the run's pause the remote start and the operator's flags.
struct SupervisedWait {
    // The operator's stop gesture (Escape, the Stop button held, a flag a click set); empty:
    // this wait cannot be stopped by hand.
    std::function<bool()> stop;
    // The machine's fault (a chip's fault bits, a device that stopped answering); empty: none.
    std::function<bool()> fault;
    // How long the wait may last; kNoTimeLimit for one that the operator or the machine ends.
    double limitSeconds = kNoTimeLimit;
    WaitEvents events = WaitEvents::All;
    // The least time between two passes that handle events; 0 handles them after every poll.
    // Handling events costs far more than a poll (a repaint, every timer the window runs): a
    // wait for the operator, who is slow, may take them every 50 ms instead of every 1 ms.
    double eventIntervalSeconds = 0;
    // Waits that follow one another closely (the legs of a run's moves, a few milliseconds
    // each) may share one cadence: the clock time of the last event pass of any of them, kept
    // by the caller and updated here. Without it the first pass of every wait handles events.
    double* lastEventPass = nullptr;
};

// Polls until `reached` holds, the stop gesture, a fault or the time limit; says which ended
// it. Each pass checks, in this order, the stop gesture, the fault, the condition and the
// limit, and ends at the first that holds; a pass that ends nothing handles events as `wait`
// says (at most every eventIntervalSeconds; the first pass always, unless the cadence is
// shared) and then yields the processor (Clock::yieldBetweenPolls, about a millisecond). So
// one pass costs the checks, a yield and, at the chosen cadence, an event pass. The clock is
// read only for a time limit or an event interval: an unlimited wait that handles events on
// every pass reads it not at all.
[[nodiscard]] WaitEnd superviseUntil(Clock& clock, OperatorInterface& ui,
                                     const SupervisedWait& wait,
                                     const std::function<bool()>& reached);

}  // namespace vantor
