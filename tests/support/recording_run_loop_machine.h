#pragma once

#include <vector>

#include "execution/run_loop_machine.h"

namespace vantor::test {

// Homing and the tool change as the run loop calls them: recorded, answered as scripted.
class RecordingRunLoopMachine final : public RunLoopMachine {
  public:
    std::vector<int> homed;
    std::vector<int> toolsChanged;
    bool homingSucceeds = true;
    bool toolChangeSucceeds = true;

    Outcome homeAxis(int axis) override {
        homed.push_back(axis);
        return homingSucceeds ? Outcome::success() : Outcome::failure("homing scripted to fail");
    }
    Outcome changeTool(int tool, bool) override {
        toolsChanged.push_back(tool);
        return toolChangeSucceeds ? Outcome::success()
                                  : Outcome::failure("tool change scripted to fail");
    }
};

}  // namespace vantor::test
