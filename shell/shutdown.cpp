#include "shell/shutdown.h"

#include "core/main_window_controls.h"
#include "core/number_format.h"
#include "platform/termination_signals.h"

namespace vantor {

namespace {
constexpr double kToolReturnSettleSeconds = 0.5;
}  // namespace

void Shutdown::stopMachineNow() {
    if (stoppedAtOnce_) return;
    stoppedAtOnce_ = true;
    // An exit from a paint between two ticks (a termination signal): the stream's thread lets
    // go of the card first.
    p_.streamThread.stopAndWait();
    p_.run.stopRequested = true;
    p_.io.engageBrake();
    p_.io.controlOutputsOff();
    p_.motion.stopAllAxes(true);
    p_.board.setToolOutputs(0);
}

void Shutdown::logRunAbort() {
    // The reports count a run as open until its END, RESET or ABORT line: a run the exit ends
    // gets its ABORT, under the name its START line used.
    const RunState& run = p_.run;
    if (run.phase == RunPhase::Idle || runAbortLogged_) return;
    runAbortLogged_ = true;
    p_.log.logEvent("ABORT " + run.programName + " |at " + formatShortest(run.lastRunPercent) +
                    "%");
}

void Shutdown::logInterfaceExit() {
    logRunAbort();
    p_.log.logEvent("interface exit");
    p_.log.reduceLog([this] {
        p_.mainWindow[ctl::kNotice].visible = true;
        p_.ui.repaintMainWindow();
    });
}

bool Shutdown::closeMainWindow() {
    if (exiting_) return false;
    // Asked for from inside an operation's wait (the close mark or the window manager's close
    // during a move): the machine stops before anything else happens. Nothing may be asked
    // first: the operation waits on the machine meanwhile, and a probe or a jog would run on.
    if (p_.ui.handlingPendingEvents()) {
        stopMachineNow();
        if (p_.scan.scanUnsaved)
            p_.ui.systemMessageBox({.title = kUnsavedScanTitle,
                                    .text = kUnsavedScanKept,
                                    .icon = SystemIcon::Warning});
    } else if (p_.scan.scanUnsaved &&
               p_.ui.systemMessageBox({.title = kUnsavedScanTitle,
                                       .text = kUnsavedScanQuestion,
                                       .icon = SystemIcon::Critical,
                                       .buttons = SystemButtons::YesNo,
                                       .defaultAnswer = SystemAnswer::No}) != SystemAnswer::Yes) {
        return false;
    }
    logInterfaceExit();
    exitProgram(ExitPath::WindowClosed);
    return false;
}

void Shutdown::exitOnSignal(int signal) {
    if (exiting_) return;
    stopMachineNow();
    p_.log.logEvent(TerminationSignals::nameOf(signal) + " received");
    logInterfaceExit();
    exitProgram(ExitPath::TerminationSignal);
}

void Shutdown::exitOnRequest(ExitReason reason) {
    if (exiting_) return;
    switch (reason) {
        case ExitReason::ControllerErrorCancelled:
            // The error report logged the answer and has stopped the machine already.
            exitProgram(ExitPath::ControllerErrorCancelled);
            return;
        case ExitReason::SerialDeviceLost:
            stopMachineNow();
            p_.log.logEvent("serial device not answering: exit");
            exitProgram(ExitPath::SerialDeviceLost);
            return;
        case ExitReason::ChuckNotConfirmed:
            // Nobody knows what the chuck holds: nothing may move any more.
            stopMachineNow();
            p_.log.logEvent("chuck not confirmed: exit");
            exitProgram(ExitPath::ChuckNotConfirmed);
            return;
    }
}

void Shutdown::exitOnConfigurationError(std::string_view what) {
    if (exiting_) return;
    stopMachineNow();
    p_.log.logErrorBlock(what);
    p_.ui.systemMessageBox(
        {.title = p_.identity.title, .text = std::string(what), .icon = SystemIcon::Critical});
    exitProgram(ExitPath::ConfigurationError);
}

void Shutdown::exitOnUnexpectedError(std::string_view what) {
    if (exiting_) return;
    stopMachineNow();
    const std::string text = "Unexpected error: " + std::string(what);
    p_.log.logErrorBlock(text);
    p_.ui.systemMessageBox({.title = p_.identity.title,
                            .text = text + "\r\n\r\nThe machine was stopped. The program ends now.",
                            .icon = SystemIcon::Critical});
    exitProgram(ExitPath::UnexpectedError);
}

bool Shutdown::toolReturnAllowed(ExitPath path) const {
    if (path != ExitPath::WindowClosed || stoppedAtOnce_ || unitsChanged_) return false;
    const int tool = p_.tools.currentTool();
    const MachineConfig& c = p_.configStore.config;
    if (tool <= 0 || tool >= static_cast<int>(kToolEntries) || !c.toolchangerPresent) return false;
    if (!c.tools[static_cast<std::size_t>(tool)].autoChange) return false;
    // The stands are known relative to the home references: without them the moves would go
    // somewhere else.
    if (!p_.motion.allAxesHomed()) return false;
    return (p_.board.readRegister(reg::kControl) & reg::kPowerDisabled) == 0;
}

int Shutdown::statusOf(ExitPath path) {
    switch (path) {
        case ExitPath::WindowClosed:
        case ExitPath::TerminationSignal:
        case ExitPath::ControllerErrorCancelled:
            return 0;
        case ExitPath::SerialDeviceLost:
        case ExitPath::ChuckNotConfirmed:
        case ExitPath::ConfigurationError:
        case ExitPath::UnexpectedError:
            break;
    }
    return 1;
}

void Shutdown::exitProgram(ExitPath path) {
    if (exiting_) return;
    exiting_ = true;
    p_.streamThread.stopAndWait();  // nothing below may share the card with a stream
    if (path != ExitPath::WindowClosed) stopMachineNow();
    logRunAbort();  // every exit that ends a run, the error report's Cancel among them

    // 1. The tool in the chuck back on its stand, when the operator wants it.
    if (toolReturnAllowed(path)) {
        const int tool = p_.tools.currentTool();
        const MessageAnswer answer = p_.dialogs.showOperatorMessage(
            "There is a tool in the chuck.\r\nReturn tool" +
                numberInText(static_cast<double>(tool)) + " to the stand before exiting?",
            MessageLevel::Question);
        if (answer == MessageAnswer::Yes) {
            // The exit goes on either way; a failed return has asked which tool is held.
            (void)p_.toolChanger.changeTool(0, false);
            pauseFor(p_.clock, kToolReturnSettleSeconds);
        }
    }

    // 2-3. The serial devices' outputs off and their ports closed. A device that stopped
    //      answering is written to without waiting for it, so this never waits on it.
    SerialLinks& links = p_.serialLinks;
    links.closeAtExit();

    // 4. Where the machine stands, for the next start.
    if (unitsChanged_) {
        p_.originRecovery.discardAtExit();
    } else {
        p_.originRecovery.saveAtExit();
    }

    // 5. Nothing moves and nothing is switched on.
    p_.motion.stopAllAxes(true);
    p_.io.engageBrake();
    p_.io.controlOutputsOff();
    p_.board.setToolOutputs(0);

    // 6. The card is released. 7. The windows go with the process.
    p_.board.closePciBoard();
    p_.log.logEvent("exit");
    p_.programEnd.endProgram(statusOf(path));
}

void runGuarded(Shutdown& shutdown, const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        // Thrown inside the exit sequence itself: that exit's own affair.
        if (shutdown.exiting()) throw;
        try {
            throw;
        } catch (const ConfigFileError& error) {
            shutdown.exitOnConfigurationError(error.what());
        } catch (const std::exception& error) {
            shutdown.exitOnUnexpectedError(error.what());
        } catch (...) {
            shutdown.exitOnUnexpectedError("an exception of unknown type");
        }
    }
}

}  // namespace vantor
