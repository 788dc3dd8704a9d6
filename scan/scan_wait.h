#pragma once

#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/operator_interface.h"

namespace vantor {

// How a wait of the probing subsystem ended.
enum class WaitEnd {
    Reached,   // what was waited for happened
    Stopped,   // the operator stopped: Escape, the Stop button, a stop request
    Faulted,   // a chip shows a fault bit or stopped answering (not reported yet)
    TimedOut,  // the time allowed passed
};

// The one wait of the probing subsystem. Calls `check` on every pass until it gives an ending or
// `limitSeconds` have passed; between passes the window takes its events (once at least, even
// with no time allowed) and the processor is given away.
WaitEnd waitWithEvents(Clock& clock, OperatorInterface& ui, double limitSeconds,
                       const std::function<std::optional<WaitEnd>()>& check);

}  // namespace vantor
