#pragma once

namespace vantor {

// Flags of a program run and of a tool change, shared by the run loop, the run buttons, moves,
// homing, scans and the operator message box (which stops a run or a tool change it interrupts).
struct RunState {
    bool stopRequested = false;
    bool resetRequested = false;
    bool pauseRequested = false;
    bool skipMode = false;
    bool statusFlashing = false;
    bool stopButtonPressed = false;
    double lastRunPercent = 0;
    bool toolChangeInProgress = false;
};

}  // namespace vantor
