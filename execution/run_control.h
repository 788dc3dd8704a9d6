#pragma once

#include <string>

#include "execution/program_run.h"
#include "execution/run_environment.h"
#include "scan/backplot.h"

namespace vantor {

class SkipDialog;

// How the last press of Start ended.
enum class StartResult {
    NotStarted,  // refused (controller, door, spindle, program, its files, the toolchanger)
    Resumed,     // a paused run goes on
    Completed,   // the program ran to its end
    Stopped,     // the run was stopped or reset before its end
};

// The program panel's run commands: Start / Resume with the checks before a run, the two pause
// buttons, Stop / Reset, Skip, the feed override, and the linear array.
class RunControl {
  public:
    // The backplot is shown the program's toolpath when a run has passed its checks, before
    // anything moves.
    RunControl(RunEnvironment env, ProgramRun& runLoop, Backplot& backplot)
        : env_(env), runLoop_(runLoop), backplot_(backplot) {}

    // "&Start" (also the remote start input and the command line's /run): starts the chosen
    // program when idle, resumes a paused run, does nothing while running.
    void startOrResume();
    StartResult lastStart() const { return lastStart_; }
    // "P&ause" sets the pause request and logs it; the side bar's "Pause" toggles it.
    void pauseButton();
    void sidePauseButton();
    // "Stop" when pressed (its click does nothing): stops, or asks for the reset while paused.
    void stopButtonDown();
    // "Skip": the skip dialog while paused.
    void skipButton();
    // The feed override bar moved: the divisor the loop applies at its next chance.
    void feedOverrideChanged(int value);

    static std::string feedOverrideText(int value);

  private:
    // Whether the chosen program's preprocessed files may run (the operator told otherwise).
    bool preprocessedFilesAccepted(const std::string& programPath, const std::string& name);
    // Whether the axes the program moves to machine positions (G28, G53) are homed; the
    // operator told the line otherwise.
    bool machinePositionsReachable(const std::string& programPath, const std::string& name);
    bool toolchangerReady();
    void runLinearArray();
    void setRunPanelsEnabled(bool enabled);

    RunEnvironment env_;
    ProgramRun& runLoop_;
    Backplot& backplot_;
    StartResult lastStart_ = StartResult::NotStarted;
};

}  // namespace vantor
