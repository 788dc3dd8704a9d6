#pragma once

#include "core/event_log.h"
#include "execution/run_loop_machine.h"

namespace vantor {

// The run loop's homing and tool change until the root binds manual control and the tool change
// sequence (ControlProgram::programRun.attachMachine): both refuse, so a program with a tool
// change stops ("CMRUN: gettool failed") and a pause whose Z was never homed leaves Z where the
// ramp stopped it, rather than pretending to have done either.
class UnboundRunLoopMachine final : public RunLoopMachine {
  public:
    explicit UnboundRunLoopMachine(const EventLog& log) : log_(log) {}
    bool homeAxis(int axis) override {
        log_.logEvent("home axis " + std::to_string(axis) + ": homing is not available");
        return false;
    }
    bool changeTool(int tool, bool) override {
        log_.logEvent("tool change to " + std::to_string(tool) + ": not available");
        return false;
    }

  private:
    const EventLog& log_;
};

}  // namespace vantor
