#include "scan/probe_scanner.h"

#include <array>
#include <limits>
#include <vector>

#include "core/number_format.h"

namespace vantor {

namespace {

// What a trace or scan locks while it runs: the commands the system names (file, setup, the
// two scans, the chuck, the jog panel with its keys) and the program panel and the spindle, so
// that neither a program nor the spindle can start under the probe.
std::vector<std::string_view> lockedWhileScanning() {
    return {ctl::kFileButton,  ctl::kSetupButton, ctl::kTraceButton,  ctl::kScanButton,
            ctl::kChuckButton, ctl::kJogPanel,    ctl::kProgramPanel, ctl::kSpindleCoolantPanel};
}

}  // namespace

ProbeScanner::ProbeScanner(ScanServices services)
    : s_(std::move(services)),
      supervision_(s_.env, s_.chips, s_.motion, s_.io),
      files_(s_.programFolder) {}

int ProbeScanner::axisIndexOfLetter(std::string_view letter, bool swapXY) {
    const std::string name = upperCase(trimmed(letter));
    if (name == "X") return swapXY ? 1 : 0;
    if (name == "Y") return swapXY ? 0 : 1;
    if (name == "Z") return 2;
    if (name == "A") return 3;
    return 0;
}

double ProbeScanner::unitFactor() const {
    return s_.env.config().metricUnits ? 25.4 : 1.0;
}

SystemAnswer ProbeScanner::tell(const std::string& text, SystemIcon icon, SystemButtons buttons,
                                SystemAnswer defaultAnswer) {
    return s_.env.ui.systemMessageBox({.title = s_.env.dialogs.identity().title,
                                       .text = text,
                                       .icon = icon,
                                       .buttons = buttons,
                                       .defaultAnswer = defaultAnswer});
}

bool ProbeScanner::mayStart() {
    // Never inside another operation's wait, during a program (paused or not), a tool change
    // or another trace or scan: the machine is someone else's then.
    const RunState& run = s_.env.run;
    return !s_.state.scanActive && run.phase == RunPhase::Idle && !run.toolChangeInProgress &&
           !s_.env.ui.handlingPendingEvents();
}

template <typename Run>
void ProbeScanner::runLocked(Run run) {
    if (!mayStart()) return;
    if (s_.settings.settings.probeTested == 0) {
        s_.env.dialogs.showOperatorMessage(kNotTested, MessageLevel::Notice);
        return;
    }
    const std::vector<std::string_view> locked = lockedWhileScanning();
    std::vector<bool> before;
    for (std::string_view name : locked) {
        before.push_back(s_.window[name].enabled);
        s_.window[name].enabled = false;
    }
    struct Unlock {
        ProbeScanner& scanner;
        const std::vector<std::string_view>& names;
        const std::vector<bool>& enabled;
        ~Unlock() {
            scanner.s_.state.scanActive = false;
            for (std::size_t i = 0; i < names.size(); ++i)
                scanner.s_.window[names[i]].enabled = enabled[i];
        }
    } unlock{*this, locked, before};
    run();
}

void ProbeScanner::traceButton() {
    runLocked([this] { traceOutline(); });
}

void ProbeScanner::scanButton() {
    runLocked([this] { scanSurface(); });
}

void ProbeScanner::stopButton() {
    s_.state.scanActive = false;
    s_.env.run.pauseRequested = false;
}

bool ProbeScanner::beginRun(bool surface) {
    RunState& run = s_.env.run;
    // A stop pressed before the run began is not this run's.
    run.stopButtonPressed = false;
    run.stopRequested = false;
    run.pauseRequested = false;
    ending_.clear();
    writeFailed_ = false;
    s_.state.scanUnsaved = true;
    if (const Outcome created = files_.begin(surface); created.failed()) {
        tell(kNotWritten + created.reason(), SystemIcon::Critical);
        return false;
    }
    s_.state.scanActive = true;
    return true;
}

void ProbeScanner::endRun(std::string message) {
    s_.state.scanActive = false;
    if (ending_.empty()) ending_ = std::move(message);
}

bool ProbeScanner::arrived(MoveEnd end, const char* stoppedMessage) {
    switch (end) {
        case MoveEnd::Arrived:
            return true;
        case MoveEnd::Fault:
            supervision_.stopAllAxes(true);
            s_.motion.reportControllerError();
            endRun(std::string(kAbortedPrefix) + "3)");
            return false;
        case MoveEnd::TimedOut:
            // The axes are stopped already; a move that never ends is the controller's fault.
            endRun(std::string(kAbortedPrefix) + "3)");
            return false;
        case MoveEnd::Stopped:
            endRun(stoppedMessage);
            return false;
        case MoveEnd::Contact:
            endRun(kUnexpectedContact);
            return false;
    }
    return false;
}

void ProbeScanner::write(const PointRecords& records) {
    if (writeFailed_) return;
    const Outcome written = files_.append(records);
    if (written.succeeded()) return;
    // The files keep every point before this one, whole; going on would only lose more.
    writeFailed_ = true;
    endRun(kNotWritten + written.reason());
}

void ProbeScanner::holdWhilePaused() {
    RunState& run = s_.env.run;
    if (s_.io.remoteStopPressed()) {
        run.pauseRequested = true;
        s_.env.dialogs.refocusMainWindow();
    }
    if (!run.pauseRequested) return;
    const WaitEnd end =
        supervision_.waitUntil(kNoTimeLimit, [&run] { return !run.pauseRequested; });
    if (end == WaitEnd::Stopped) {
        run.pauseRequested = false;
        endRun(kCancelled);
    } else if (end == WaitEnd::Faulted) {
        supervision_.stopAllAxes(true);
        s_.motion.reportControllerError();
        endRun(std::string(kAbortedPrefix) + "3)");
    }
}

}  // namespace vantor
