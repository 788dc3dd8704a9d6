#pragma once

#include <array>
#include <optional>
#include <string>

#include "shell/main_window_logic.h"

namespace vantor {

// What the batch drives and where it reports.
struct BatchParts {
    MainWindowModel& window;
    ShellState& shell;  // the command line, the auto-home request, the close request
    ControllerBoard& board;
    AxisMotion& motion;
    ManualControl& manual;
    RunState& run;
    OperatorDialogs& dialogs;
    OperatorInterface& ui;
    Clock& clock;
    PreprocessCommand& preprocessCommand;
    RunControl& runControl;
    MainWindowLogic& mainWindow;  // brought in step with the configuration after preprocessing
};

// The main window's command-line timer: once start-up and the first controller check are
// done, the automatic homing with the soft limits it derives, then the command line's batch
// (home, zero, goto, preprocess, run, in the order given, each finished before the next
// begins), then the panels for the operator, and "/exit". A step that fails (no controller
// power, a fault, the operator's Stop) cancels the steps after it and says so; the machine is
// then standing, and "/exit" still closes the program. In demo mode the machine steps are
// skipped.
class CommandLineBatch {
  public:
    explicit CommandLineBatch(BatchParts parts) : p_(parts) {}

    // One tick of the timer: nothing while the first check still runs, else the whole batch.
    void tick();

  private:
    // Homes every axis and sets the far-side soft limits; false (after the warning) when the
    // homing did not finish.
    bool autoHome();
    void runBatch(bool autoHomeFinished);
    // The batch's steps; each returns why the batch cannot go on, or nothing.
    std::optional<std::string> performPendingGoto();
    std::optional<std::string> homeAll();
    std::optional<std::string> zeroAll();
    std::optional<std::string> preprocess();
    std::optional<std::string> run();
    std::optional<std::string> controllerEnabled();
    std::optional<std::string> programFileFound();

    void showBanner(const std::string& text);
    void hideBanner();
    void waitWithEvents(double seconds);

    BatchParts p_;
    // The goto's fields as the options gave them (X, Y, Z, A); a goto is pending while any is.
    std::array<std::optional<std::string>, 4> gotoFields_;
};

// The text of a batch's cancel message for `reason`.
std::string batchCancelledText(const std::string& reason);

}  // namespace vantor
