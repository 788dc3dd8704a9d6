/*
 * Runs the program panel's commands against the RunEnvironment: the button handlers change
 * RunState flags that the run loop (ProgramRun) reads, and startOrResume gates a new run behind a
 * fixed series of checks before handing it to the loop. The checks go in order: controller, door,
 * spindle, program file, preprocessed data, machine-position moves, levelling, toolchanger. Any
 * refusal returns early with lastStart_ left at NotStarted. After the loop returns, the panels,
 * the feed override panel and the buttons are put back, and the outcome is recorded.
 */
#include "execution/run_control.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/number_format.h"
#include "execution/current_program.h"
#include "execution/levelled_program.h"
#include "execution/machine_position_moves.h"
#include "execution/program_dates.h"
#include "execution/progress_bar.h"
#include "execution/run_time_display.h"
#include "execution/skip_dialog.h"
#include "program_files/op_file.h"
#include "program_files/program_files.h"

namespace vantor {

namespace {

// Tool-port bits released through setToolBits(..., false) before the drawbar wait.
constexpr std::uint8_t kConeCleanerAndChuckOpen = 0x06;
// Bit of the tool port that reads set while the drawbar is still up; the wait ends once it reads
// clear.
constexpr std::uint8_t kDrawbarNotUp = 0x04;
// How long the drawbar may take to come down before a run: a valve that never closes must not
// hold the program for ever.
constexpr double kDrawbarWaitSeconds = 5.0;

}  // namespace

std::string RunControl::feedOverrideText(int value) {
    // The label falls as the divisor rises: 886 gives 10 and 443 gives 20 before the picture
    // formats it. The value is not checked here, unlike in feedOverrideChanged.
    return formatPicture(88.6 / value * 100, "###") + "%";
}

void RunControl::feedOverrideChanged(int value) {
    // A zero or negative divisor is ignored entirely, so the bar, the label and the request keep
    // their last values.
    if (value <= 0) return;
    // Only the request is stored; the run loop compares it with feedDivisorApplied and applies it
    // at its next chance.
    env_.run.feedDivisorRequested = value;
    env_.window[ctl::kFeedOverrideBar].value = value;
    env_.window[ctl::kFeedOverridePercent].caption = feedOverrideText(value);
}

void RunControl::pauseButton() {
    env_.dialogs.refocusMainWindow();
    env_.run.pauseRequested = true;
    env_.log.logEvent("PAUSE");
}

void RunControl::sidePauseButton() {
    // Toggles without logging, so a second press clears a pause that the run loop has not reached
    // yet.
    env_.run.pauseRequested = !env_.run.pauseRequested;
    env_.dialogs.refocusMainWindow();
}

void RunControl::stopButtonDown() {
    RunState& run = env_.run;
    run.stopButtonPressed = true;
    // Both flags are set before the phase is checked; a pause then swaps stop for reset, which
    // waitForResume turns into the rewind question.
    run.stopRequested = true;
    // In a pause the button reads "Reset" and rewinds the program.
    if (run.phase == RunPhase::Paused) {
        run.stopRequested = false;
        run.resetRequested = true;
        env_.log.logEvent("reset button");
    } else {
        env_.log.logEvent("stop button");
    }
    // The spindle is turned off on both paths, including a reset press during a pause.
    env_.io.spindleOff(true);
    env_.dialogs.refocusMainWindow();
}

void RunControl::skipButton() {
    // Skip is only meaningful while paused; in any other phase the operator is told so and nothing
    // else happens.
    if (env_.run.phase != RunPhase::Paused) {
        env_.dialogs.showOperatorMessage("A file must be started and paused before using Skip.",
                                         MessageLevel::Notice);
        return;
    }
    env_.log.logEvent("skip");
    env_.dialogs.refocusMainWindow();
    SkipDialog dialog(env_.window, env_.run, env_.log, currentProgramName(env_.run));
    env_.ui.showModalWindow(dialog);
}

bool RunControl::preprocessedFilesAccepted(const std::string& programPath,
                                           const std::string& name) {
    const PreprocessedCheck check = checkPreprocessed(programPath, env_.clock.localTime());
    switch (check.state) {
        case PreprocessedState::Current:
            return true;
        case PreprocessedState::ProgramInFuture:
            env_.dialogs.showMarkedMessage("~The file  " + upperCase(name) +
                                               "  is dated in the future.\r\nOpen and save it in "
                                               "the Editor first, then Preprocess again.",
                                           MessageLevel::Notice);
            return false;
        case PreprocessedState::Stale:
            // Stale data runs only while Shift is held, and the override is logged as older by
            // days or by seconds. Without Shift it falls through to the same refusal as Missing.
            if (env_.input.shiftHeld()) {
                env_.log.logEvent(check.olderByDays
                                      ? "old (by days) preprocess data operator override"
                                      : "old (by seconds) preprocess data operator override");
                return true;
            }
            break;
        case PreprocessedState::Missing:
            break;
    }
    env_.dialogs.showOperatorMessage("You must Preprocess " + name + " first.",
                                     MessageLevel::Notice);
    return false;
}

bool RunControl::machinePositionsReachable(const std::string& programPath,
                                           const std::string& name) {
    // A bit mask of the axes the program uses that are not homed; zero means every such axis is
    // homed.
    const std::uint8_t unhomed = unhomedProgramAxes(env_.coordinates, env_.config());
    if (unhomed == 0) return true;
    // Dereferences programBaseName without a check, so this relies on startOrResume having already
    // refused a path without one.
    std::ifstream opFile(programFileNames(*programBaseName(programPath)).opFile, std::ios::binary);
    if (!readOpFileHeader(opFile)) return true;  // nothing the run loop could move either
    // Looks for a move to a machine position on any unhomed axis. The refusal names its line and
    // only those of its axes that are unhomed.
    const std::optional<NonContinuousMove> move = findMachinePositionMove(opFile, unhomed);
    if (!move) return true;
    env_.dialogs.showOperatorMessage(
        machinePositionRefusal(name, move->machineMoveLine(), move->axes() & unhomed),
        MessageLevel::Notice);
    return false;
}

bool RunControl::toolchangerReady() {
    if (!env_.motion.allAxesHomed()) {
        env_.dialogs.showOperatorMessage("You must HOME all axes before\r\nusing the toolchanger.",
                                         MessageLevel::Notice);
        return false;
    }
    env_.board.setToolBits(kConeCleanerAndChuckOpen, false);
    ControllerBoard& board = env_.board;
    // Polls for at most kDrawbarWaitSeconds; a drawbar that stays up refuses the run with an error
    // rather than a notice.
    const bool drawbarDown = pollUntil(env_.clock, kDrawbarWaitSeconds, [&board] {
        return (board.readPort(board.toolPort()) & kDrawbarNotUp) == 0;
    });
    if (!drawbarDown) {
        env_.dialogs.showOperatorMessage(
            "The drawbar did not come down.\r\nCheck the chuck and "
            "its air supply.",
            MessageLevel::Error);
        return false;
    }
    // The safety slide is extended only long enough to read the tool-present sensor, then
    // retracted whatever the reading.
    env_.io.extendSafetySlide(false);
    const bool toolPresent = env_.io.toolPresent();
    env_.io.retractSafetySlide();
    // Tool 0 means the table records no tool in the chuck, so a sensed tool is one the toolchanger
    // cannot put back.
    if (env_.tools.currentTool() == 0 && toolPresent) {
        env_.dialogs.showOperatorMessage(
            "There is an unknown tool\r\nin the chuck.  This tool must be returned to its stand.",
            MessageLevel::Notice);
        return false;
    }
    return true;
}

void RunControl::setRunPanelsEnabled(bool enabled) {
    for (std::string_view panel :
         {ctl::kJogPanel, ctl::kSpindleCoolantPanel, ctl::kSpeedsPanel, ctl::kJogSettingsPanel})
        env_.window[panel].enabled = enabled;
    // Preprocess and Edit, the rest of the run's own panel stays usable.
    env_.window[ctl::kPreprocessButton].enabled = enabled;
    env_.window[ctl::kEditButton].enabled = enabled;
}

void RunControl::startOrResume() {
    RunState& run = env_.run;
    const MachineConfig& c = env_.config();
    // Reset before anything else, so every early return below reports NotStarted.
    lastStart_ = StartResult::NotStarted;
    if (run.phase == RunPhase::Running) return;
    if (run.phase == RunPhase::Paused) {
        // Resuming only clears pauseRequested; the run loop's waitForResume sees that and goes on.
        // The pre-run checks are not repeated.
        if (env_.motion.ensureControllerEnabled() != EnableCheck::Enabled) return;
        env_.dialogs.refocusMainWindow();
        run.pauseRequested = false;
        env_.log.logEvent("RESUME");
        lastStart_ = StartResult::Resumed;
        return;
    }
    if (env_.motion.ensureControllerEnabled() != EnableCheck::Enabled) return;
    if (c.useDoorInterlock && env_.io.CheckKRDoorInterlock() != ShieldCheck::ClosedAndLocked)
        return;
    if (c.spindle.mode == 0 &&
        env_.dialogs.showOperatorMessage("Spindle is set to OFF.\r\n\r\n  Continue anyway?",
                                         MessageLevel::Question) != MessageAnswer::Yes)
        return;
    env_.dialogs.refocusMainWindow();
    env_.window[ctl::kStatusLine2].caption.clear();
    const std::string path = currentProgramPath(env_.run);
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing; such a program is
    // refused without a message.
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return;
    if (!programBaseName(path)) {
        env_.log.logEvent("no nc or ncd file");
        return;
    }
    const std::string name = currentProgramName(env_.run);
    // Preprocessed data is checked first, because machinePositionsReachable then reads that data's
    // op file.
    if (!preprocessedFilesAccepted(path, name)) return;
    if (!machinePositionsReachable(path, name)) return;
    // A levelled program whose scan changed, or an unlevelled one beside its levelled copy: asked
    // on every way a run starts (the button, the remote box, the command line).
    if (!levellingAccepted(path, name, env_.dialogs)) return;
    // The toolchanger check is last because it drives the chuck valves and the safety slide.
    if (c.toolchangerPresent && !toolchangerReady()) return;

    runLoop_.setRunningButtons();
    setRunPanelsEnabled(false);
    showpercent(env_.window, run, 0);
    ControlState& feedPanel = env_.window[ctl::kFeedOverridePanel];
    ControlState& speedPanel = env_.window[ctl::kSpeedsPanel];
    // While running, the feed override panel takes the speeds panel's place; both are swapped back
    // after the run.
    if (c.allowFeedOverride) {
        feedPanel.visible = true;
        speedPanel.visible = false;
        env_.ui.repaintMainWindow();
    }
    backplot_.showProgram(path);
    runLoop_.waitForInterruptReleased();
    runLoop_.flushMouseMessages();
    runLoop_.flushMouseMessages();
    env_.log.logEvent("START " + name);
    if (c.arrayEnabled) {
        runLinearArray();
    } else {
        runLoop_.runProgram();
    }
    // A run that never moved (the controller refused in the run's own check, its files could
    // not be read) did not complete either, though nothing asked it to stop.
    lastStart_ = run.stopRequested || run.resetRequested || !runLoop_.finishedLastRun()
                     ? StartResult::Stopped
                     : StartResult::Completed;
    showRunTimeEstimate(env_.window, env_.log, path);
    if (c.allowFeedOverride) {
        feedPanel.visible = false;
        speedPanel.visible = true;
    }
    runLoop_.waitForInterruptReleased();
    runLoop_.flushMouseMessages();
    runLoop_.flushMouseMessages();
    setRunPanelsEnabled(true);
    runLoop_.setIdleButtons();
}

void RunControl::runLinearArray() {
    const MachineConfig& c = env_.config();
    RunState& run = env_.run;
    const auto countX = static_cast<int>(c.arrayCountX);
    const auto countY = static_cast<int>(c.arrayCountY);
    // The counts are converted to int first, so zero or negative steps in either direction refuse
    // the array with an error box.
    if (countX <= 0 || countY <= 0) {
        env_.ui.systemMessageBox({.title = env_.dialogs.identity().title,
                                  .text = "Linear array must have at least one step in X and Y!"});
        return;
    }
    const SystemAnswer answer = env_.ui.systemMessageBox(
        {.title = "Warning",
         .text = "Warning: Machine will run linear array of " + std::to_string(countX) +
                 " steps in X and " + std::to_string(countY) + " in Y.  Press OK to accept.",
         .icon = SystemIcon::Warning,
         .buttons = SystemButtons::OkCancel});
    if (answer != SystemAnswer::Ok) return;
    // Only the X and Y work origin moves between cells; the starting origin is restored on a stop
    // or reset and after the last cell.
    std::array<double, 4>& origin = env_.coordinates.workOrigin;
    const double x0 = origin[0];
    const double y0 = origin[1];
    for (int row = 0; row < countY; ++row) {
        for (int column = 0; column < countX; ++column) {
            if (!c.swapXY) {
                origin[0] = x0 + column * static_cast<double>(c.arrayStepoverX);
                origin[1] = y0 + row * static_cast<double>(c.arrayStepoverY);
            } else {
                origin[1] = y0 + column * static_cast<double>(c.arrayStepoverX);
                origin[0] = x0 - row * static_cast<double>(c.arrayStepoverY);
            }
            runLoop_.runProgram();
            // Checked after each cell, so a stop or reset ends the whole array rather than only
            // the current cell.
            if (run.resetRequested || run.stopRequested) {
                origin[0] = x0;
                origin[1] = y0;
                return;
            }
            runLoop_.setRunningButtons();
        }
    }
    origin[0] = x0;
    origin[1] = y0;
}

}  // namespace vantor
