#pragma once

#include "execution/run_loop_machine.h"
#include "motion/manual_control.h"
#include "toolchanger/tool_change.h"

namespace vantor {

// The run loop's homing and tool change, done by manual control and the tool change sequence:
// the pause's Z retract homes Z when Z was never homed, and a program's tool change op changes
// the tool as the Tool button would.
class RunLoopBinding final : public RunLoopMachine {
  public:
    RunLoopBinding(ManualControl& manual, ToolChanger& toolChanger)
        : manual_(manual), toolChanger_(toolChanger) {}

    Outcome homeAxis(int axis) override {
        return manual_.homeAxis(axis, manual_.backoffSign(axis));
    }
    Outcome changeTool(int tool, bool) override { return toolChanger_.changeTool(tool, false); }

  private:
    ManualControl& manual_;
    ToolChanger& toolChanger_;
};

}  // namespace vantor
