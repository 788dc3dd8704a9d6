#pragma once

#include "platform/outcome.h"

namespace vantor {

// What the run loop asks of the subsystems beside it: homing one axis (manual control; the
// pause's Z retract homes Z when Z was never homed) and the tool change (the toolchanger; the
// program's tool-change ops). The root binds it to those objects; tests record the calls.
class RunLoopMachine {
  public:
    virtual ~RunLoopMachine() = default;
    // Homes `axis` in the direction of the sign of its home backoff; fails when it did not
    // complete (stopped, a fault, the switch not found).
    [[nodiscard]] virtual Outcome homeAxis(int axis) = 0;
    // Puts the current tool away and takes `tool` (0: only puts it away); `fromMenu` false for a
    // program's tool change. Fails when the change failed.
    [[nodiscard]] virtual Outcome changeTool(int tool, bool fromMenu) = 0;
};

}  // namespace vantor
