#pragma once

#include <string>

namespace vantor {

// Where a part program stands. The Start button's caption and the stop rule of the operator
// message box are drawn from it; nothing reads it back from a caption.
enum class RunPhase { Idle, Running, Paused };

// Flags of a program run and of a tool change, shared by the run loop, the run buttons, moves,
// homing, scans and the operator message box (which stops a run or a tool change it interrupts).
struct RunState {
    // The chosen part program: its full path (empty: none) and its name as the main window's
    // title label shows it (execution/current_program.h); nothing reads them back from the label.
    std::string programPath;
    std::string programName;
    RunPhase phase = RunPhase::Idle;
    bool stopRequested = false;
    bool resetRequested = false;
    bool pauseRequested = false;
    bool skipMode = false;
    bool statusFlashing = false;
    bool stopButtonPressed = false;
    double lastRunPercent = 0;
    bool toolChangeInProgress = false;

    // Skip (armed in the skip dialog while paused): blocks are decoded without motion until the
    // percentage or the next misc pause is reached; the pause after it ends skip mode.
    bool skipToPercentArmed = false;
    bool skipToMiscPauseArmed = false;
    double skipPercent = 0;
    bool skipPointReached = false;

    // The feed override: the interval timer's divisor as the scroll bar asks for it and as it
    // was last written to the card (89 = 100 %).
    double feedDivisorRequested = 89;
    double feedDivisorApplied = 89;

    // The run loop drives the machine (Start would pause it); a run paused for Resume does not
    // count.
    bool programRunning() const { return phase == RunPhase::Running; }
};

}  // namespace vantor
