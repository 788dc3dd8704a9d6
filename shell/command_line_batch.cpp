#include "shell/command_line_batch.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "core/number_format.h"
#include "execution/current_program.h"
#include "platform/supervised_wait.h"

namespace vantor {

namespace {

constexpr const char* kNoControllerPower = "No controller power";
constexpr const char* kAutoHomeCancelledWarning =
    "Warning:  Auto home cancelled.  Soft limits are not active.";

// A deferred home or goto was given this long to start, a zero this long to take effect.
constexpr double kHomeOrGotoSettleSeconds = 0.3;
constexpr double kZeroSettleSeconds = 0.2;
constexpr double kWaitBeforeExitSeconds = 0.5;

std::string lowerHead(const std::string& option) {
    std::string head = option.substr(0, 2);
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head;
}

// The goto field (0..3: X, Y, Z, A) of a coordinate option ("x 2", "Y -4", or "x" without its
// coordinate), or -1.
int gotoFieldOf(const std::string& option) {
    if (option.empty() || (option.size() > 1 && option[1] != ' ')) return -1;
    switch (std::tolower(static_cast<unsigned char>(option[0]))) {
        case 'x':
            return 0;
        case 'y':
            return 1;
        case 'z':
            return 2;
        case 'a':
            return 3;
        default:
            return -1;
    }
}

// A coordinate as typed: an optional sign, digits and a decimal point, nothing else (the
// C locale's point whatever the desktop's language).
bool isCoordinate(const std::string& text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '-' || digits.front() == '+') return false;
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                              std::chars_format::fixed);
    return error == std::errc() && end == digits.data() + digits.size() && std::isfinite(value);
}

}  // namespace

std::string batchCancelledText(const std::string& reason) {
    return "Batch commands cancelled:\r\n" + reason;
}

void CommandLineBatch::tick() {
    MainWindowModel& w = p_.window;
    if (w.timer(timers::kFirstCheck).enabled) return;
    w.timer(timers::kCommandLine).enabled = false;
    ShellState& shell = p_.shell;
    const CommandLine& line = shell.commandLine;
    // A command line without a program file showed the usage text at start and runs nothing.
    const bool batchGiven = !line.empty() && !line.needsUsage();
    if (!p_.board.demoMode()) {
        if (p_.motion.ensureControllerEnabled() != EnableCheck::Enabled) {
            if (shell.autoHomePending)
                p_.dialogs.showOperatorMessage(
                    std::string("Auto-home cancelled:\r\n") + kNoControllerPower,
                    MessageLevel::Notice);
            shell.autoHomePending = false;
            if (batchGiven)
                p_.dialogs.showOperatorMessage(batchCancelledText(kNoControllerPower),
                                               MessageLevel::Notice);
        } else {
            const bool autoHomeFinished = !shell.autoHomePending || autoHome();
            if (batchGiven) runBatch(autoHomeFinished);
        }
    }
    w.setPanelsEnabled(true);
    p_.dialogs.refocusMainWindow();
    if (line.exitRequested) {
        waitWithEvents(kWaitBeforeExitSeconds);
        shell.closeRequested = true;
    }
}

bool CommandLineBatch::autoHome() {
    MainWindowModel& w = p_.window;
    showBanner("MOVING TO HOME POSITION.");
    p_.shell.autoHomePending = false;
    w[ctl::kJogPanel].enabled = true;
    p_.manual.homeRequest(AxisChoice::All);
    waitWithEvents(kHomeOrGotoSettleSeconds);
    w[ctl::kJogPanel].enabled = false;
    // Soft limits only from a homing that learned every switch side: a stopped or faulted one
    // leaves limits that were never learned, and a limit derived from those would be wrong.
    const bool finished = !p_.run.stopButtonPressed && p_.manual.allAxesHomed();
    if (finished) {
        p_.manual.applySoftLimits();
    } else {
        p_.ui.systemMessageBox(
            {.title = p_.dialogs.identity().title, .text = kAutoHomeCancelledWarning});
    }
    hideBanner();
    return finished;
}

void CommandLineBatch::runBatch(bool autoHomeFinished) {
    const CommandLine& line = p_.shell.commandLine;
    std::optional<std::string> failure;
    if (!autoHomeFinished) failure = "Auto home did not finish";
    // A coordinate that is not a number would send the axis to the work origin: the batch is
    // refused before anything moves.
    for (const std::string& option : line.options) {
        if (failure) break;
        const int field = gotoFieldOf(option);
        if (field >= 0 && !isCoordinate(trimmed(option.substr(1))))
            failure = "Not a coordinate: /" + option;
    }
    if (failure) {
        p_.dialogs.showOperatorMessage(batchCancelledText(*failure), MessageLevel::Notice);
        return;
    }

    showBanner("Running batch commands.");
    p_.window[ctl::kJogPanel].enabled = true;
    gotoFields_ = {};
    for (const std::string& option : line.options) {
        if (const int field = gotoFieldOf(option); field >= 0) {
            gotoFields_[static_cast<std::size_t>(field)] = trimmed(option.substr(1));
            continue;
        }
        const std::string head = lowerHead(option);
        if (head == "ze") failure = zeroAll();
        if (head == "ho") failure = homeAll();
        if (head == "pr") failure = preprocess();
        if (head == "ru") failure = run();
        if (failure) break;
    }
    hideBanner();
    if (failure) p_.dialogs.showOperatorMessage(batchCancelledText(*failure), MessageLevel::Notice);
}

std::optional<std::string> CommandLineBatch::controllerEnabled() {
    if (p_.motion.ensureControllerEnabled() != EnableCheck::Enabled) return kNoControllerPower;
    return std::nullopt;
}

std::optional<std::string> CommandLineBatch::performPendingGoto() {
    bool pending = false;
    for (const auto& field : gotoFields_)
        pending = pending || field.has_value();
    if (!pending) return std::nullopt;
    if (auto failure = controllerEnabled()) return failure;
    // The fields start from the displayed position, as the goto dialog's do: an axis the command
    // line does not name stays where it is.
    std::array<std::string, 4> fields = p_.manual.displayedPositionTexts();
    for (std::size_t i = 0; i < 4; ++i)
        if (gotoFields_[i]) fields[i] = *gotoFields_[i];
    gotoFields_ = {};
    p_.manual.gotoFields(fields);
    waitWithEvents(kHomeOrGotoSettleSeconds);
    if (p_.manual.gotoCancelled) return "Goto did not finish";
    return std::nullopt;
}

std::optional<std::string> CommandLineBatch::zeroAll() {
    if (auto failure = performPendingGoto()) return failure;
    if (auto failure = controllerEnabled()) return failure;
    p_.manual.zeroRequest(AxisChoice::All);
    waitWithEvents(kZeroSettleSeconds);
    return std::nullopt;
}

std::optional<std::string> CommandLineBatch::homeAll() {
    if (auto failure = performPendingGoto()) return failure;
    if (auto failure = controllerEnabled()) return failure;
    p_.manual.homeRequest(AxisChoice::All);
    waitWithEvents(kHomeOrGotoSettleSeconds);
    if (p_.run.stopButtonPressed || !p_.manual.allAxesHomed()) return "Homing did not finish";
    return std::nullopt;
}

std::optional<std::string> CommandLineBatch::programFileFound() {
    const std::string path = currentProgramPath(p_.run);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return "Program file not found: " + path;
    return std::nullopt;
}

std::optional<std::string> CommandLineBatch::preprocess() {
    // A pending goto waits for the next home, zero or run.
    if (auto failure = programFileFound()) return failure;
    const PreprocessResult result = p_.preprocessCommand.preprocess();
    if (result != PreprocessResult::Ignored) p_.mainWindow.applyConfigToMainWindow();
    if (result == PreprocessResult::Failed) return "Preprocess failed";
    return std::nullopt;
}

std::optional<std::string> CommandLineBatch::run() {
    if (auto failure = performPendingGoto()) return failure;
    if (auto failure = programFileFound()) return failure;
    // The batch keeps the panels locked, but a run's own buttons must work as in a run the
    // operator started: a run that pauses (the operator's Pause, an M0, a manual tool change)
    // waits for Resume or Reset, and a locked program panel would leave it waiting for ever.
    ControlState& programPanel = p_.window[ctl::kProgramPanel];
    const bool programPanelWasEnabled = programPanel.enabled;
    programPanel.enabled = true;
    p_.runControl.startOrResume();
    programPanel.enabled = programPanelWasEnabled;
    switch (p_.runControl.lastStart()) {
        case StartResult::Completed:
            return std::nullopt;
        case StartResult::Stopped:
            return "The program was stopped";
        case StartResult::NotStarted:
        case StartResult::Resumed:
            break;
    }
    return "The program was not started";
}

void CommandLineBatch::showBanner(const std::string& text) {
    ControlState& notice = p_.window[ctl::kNotice];
    notice.caption = text;
    notice.visible = true;
    p_.ui.repaintMainWindow();
}

void CommandLineBatch::hideBanner() {
    p_.window[ctl::kNotice].visible = false;
    p_.ui.repaintMainWindow();
}

void CommandLineBatch::waitWithEvents(double seconds) {
    (void)superviseUntil(p_.clock, p_.ui, {.limitSeconds = seconds}, [] { return false; });
}

}  // namespace vantor
