/*
 * Turns the main window's manual controls into machine requests: the jog buttons and keys, the
 * speed and jog-step bars with their value labels, and the Home, Zero and Goto buttons. Every jog
 * press first sets the stop and goto-cancel flags and drops pending requests, so a queued Home,
 * Zero or Goto never outlives a newer manual action. Home, Zero and Goto are not run from their
 * handlers. The handler stores the request in pendingZero_, pendingTarget_ or pendingGoto_ and
 * enables a timer, and the matching tick runs it only if no jog, run or tool change is active by
 * then. A speed change goes to its label first and, outside form loading, into the config file.
 */
#include "shell/manual_control_panel.h"

#include <algorithm>
#include <utility>

#include "core/main_window_controls.h"
#include "core/number_format.h"

namespace vantor {

namespace {

// One row of the jog table: the word logged after "cjog " or "sjog ", the axis index into
// axisScale and the jog calls, and the sign of the move.
struct JogCall {
    const char* name;
    int axis;
    int direction;
};

// Button 1..8: the log word, the axis and the direction.
constexpr JogCall kJogCalls[9] = {{"", 0, 0},      {"up", 0, -1},    {"down", 0, +1},
                                  {"left", 1, -1}, {"right", 1, +1}, {"z+", 2, +1},
                                  {"z-", 2, -1},   {"a+", 3, +1},    {"a-", 3, -1}};

// Holding Home or Zero down this long without letting go skips the axis chooser and acts on all
// axes.
constexpr double kHoldForAllSeconds = 0.8;

std::string barValueText(int index, double value) {
    if (index == 3) {
        const char* format = value < 0.001  ? "0.0000"
                             : value < 0.01 ? "0.000"
                             : value < 0.1  ? "0.00"
                                            : "0.0";
        return formatPicture(value, format);
    }
    return formatPicture(value, value < 10 ? "#0.00" : value < 100 ? "#0.0" : "#0");
}

}  // namespace

// Read back from the step label's caption, so the step in force is the shown, rounded value rather
// than the table entry.
double ManualControlPanel::jogStep() const {
    return leadingNumber(p_.mainWindow[ctl::kSpeedValues[3]].caption);
}

void ManualControlPanel::pressJogButton(int index, bool leftButton, JogHold* hold) {
    // Indexes kJogCalls, which has nine entries; 0 is the stop button and 1..8 jog.
    if (index < 0 || index > 8) return;
    // These steps run for any mouse button and before the enable check, so every jog press stops a
    // program, cancels a goto and drops a pending Home, Zero or Goto.
    p_.run.stopButtonPressed = true;
    p_.manual.gotoCancelled = true;
    dropPendingRequests();
    if (index == 0) {
        p_.io.spindleOff(true);
        pauseFor(p_.clock, 0.1);
        p_.log.logEvent("jog stop button");
        return;
    }
    // Only the left button with an enabled controller goes on to jog.
    if (p_.motion.ensureControllerEnabled() != EnableCheck::Enabled || !leftButton) return;
    ControlState& button = p_.mainWindow[ctl::kJogButtons[index]];
    button.checked = true;
    const JogCall& call = kJogCalls[index];
    // Option 0 is continuous jog; otherwise one step of jogStep() is moved.
    const bool continuousMode = p_.mainWindow[ctl::kJogModeOptions[0]].checked;
    p_.log.logEvent(std::string(continuousMode ? "cjog " : "sjog ") + call.name);
    // Buttons 1..4 move axes 0 and 1 and always jog; Z and A jog only when their axis scale is
    // nonzero, though the attempt is logged either way.
    if (index < 5 || config().axisScale[static_cast<std::size_t>(call.axis)] != 0) {
        if (continuousMode) {
            p_.manual.continuous_jog(call.axis, call.direction, hold);
        } else {
            p_.manual.step_jog(call.axis, call.direction, jogStep());
        }
    }
    // The button shows pressed only for the length of the jog call.
    button.checked = false;
    p_.dialogs.refocusMainWindow();
}

void ManualControlPanel::releaseJog() {
    if (p_.manual.jogRunning()) p_.manual.endJog();
}

void ManualControlPanel::jogKeyDown(JogKey key, int button) {
    if (p_.shell.keyJogRunning) {
        // Auto-repeat of the key that jogs is ignored; any other jog key ends the jog.
        if (key != runningKey_) releaseJog();
        return;
    }
    if (!p_.mainWindow[ctl::kJogPanel].enabled) return;
    p_.shell.keyJogRunning = true;
    runningKey_ = key;
    // The guard clears the running flag and key however this function is left, including by an
    // exception from pressJogButton.
    struct Done {
        ManualControlPanel& panel;
        ~Done() {
            panel.p_.shell.keyJogRunning = false;
            panel.runningKey_ = JogKey::None;
        }
    } done{*this};
    pressJogButton(button, true);
    p_.dialogs.refocusMainWindow();
}

void ManualControlPanel::jogKeyUp(JogKey key) {
    if (p_.shell.keyJogRunning && key == runningKey_) releaseJog();
}

// The step bar uses its position directly as a 0-based index; the speed bars are 1-based, so
// position 1 gives speedTable[0].
void ManualControlPanel::speedBarChanged(int index, int position) {
    MainWindowModel& w = p_.mainWindow;
    ControlState& bar = w[ctl::kSpeedBars[index]];
    bar.value = position;
    const bool loading = w.formLoading;
    double value = 0;
    // Moving the step bar switches the jog mode from continuous to stepping.
    if (index == 3) {
        if (w[ctl::kJogModeOptions[0]].checked) {
            w[ctl::kJogModeOptions[0]].checked = false;
            w[ctl::kJogModeOptions[0]].bold = false;
            w[ctl::kJogModeOptions[1]].checked = true;
            w[ctl::kJogModeOptions[1]].bold = true;
        }
        const auto& table = p_.shell.jogStepTable;
        // Clamped into the table: position 20 on the 16-entry table reads entry 15.
        value = table[static_cast<std::size_t>(std::clamp(position, 0, int(table.size()) - 1))];
    } else {
        const auto& table = p_.shell.speedTable;
        if (table.empty()) return;
        // With 10 speeds, positions 0 and 1 both give entry 0, and position 12 gives entry 9.
        const int entry = std::clamp(position - 1, 0, static_cast<int>(table.size()) - 1);
        value = table[static_cast<std::size_t>(entry)];
    }
    const std::string shown = barValueText(index, value);
    ControlState& label = w[ctl::kSpeedValues[index]];
    const bool changed = label.caption != shown;
    label.caption = shown;
    // While the form loads, labels are set from the bars, but nothing is logged or written back.
    if (loading) return;
    static constexpr const char* kWords[] = {"jog speed ", "cut speed ", "plunge speed ",
                                             "jog step size "};
    p_.log.logEvent(kWords[index] + shown);
    // Only a speed whose label text actually changed is saved; the step size is never written to
    // the config.
    if (!changed || index == 3) return;
    // Only this value changes on disk: the file is read again first.
    p_.configStore.loadConfig();
    MachineConfig& c = config();
    // Taken from the label text, so the config keeps the rounded value that is shown.
    const auto stored = static_cast<float>(leadingNumber(shown));
    if (index == 0) c.jogSpeed = stored;
    // The cut speed bar sets cut speed slots 0, 1 and 3; the plunge bar sets slot 2 alone.
    if (index == 1) c.cutSpeed[0] = c.cutSpeed[1] = c.cutSpeed[3] = stored;
    if (index == 2) c.cutSpeed[2] = stored;
    p_.configStore.saveConfig();
}

void ManualControlPanel::speedValueDoubleClick(int index) {
    MainWindowModel& w = p_.mainWindow;
    const std::string caption = w[ctl::kSpeedCaptions[index]].caption;
    ControlState& label = w[ctl::kSpeedValues[index]];
    const std::string before = label.caption;
    const std::string typed = p_.dialogs.askNumber({.prompt = "Enter the new " + caption,
                                                    .initialText = before,
                                                    .tag = std::to_string(index),
                                                    .title = caption});
    // An empty answer cancels the entry.
    if (typed.empty()) return;
    const double value = leadingNumber(typed);
    ControlState& bar = w[ctl::kSpeedBars[index]];
    // The bar may run either way, so its ends are ordered before they index the table.
    const int low = std::min(bar.min, bar.max);
    const int high = std::max(bar.min, bar.max);
    // A value outside the table puts the bar on its end step, and that step's value, not the
    // typed one, is then in force (shown, and for a speed stored): a typed 50 must not make a
    // 50-unit jog step, nor a typed 0 a speed of 0.
    if (index == 3) {
        const auto& table = p_.shell.jogStepTable;
        w[ctl::kJogModeOptions[0]].checked = w[ctl::kJogModeOptions[0]].bold = false;
        w[ctl::kJogModeOptions[1]].checked = w[ctl::kJogModeOptions[1]].bold = true;
        if (value > table[static_cast<std::size_t>(high)] ||
            value < table[static_cast<std::size_t>(low)])
            speedBarChanged(index, low);
        return;
    }
    const auto& table = p_.shell.speedTable;
    if (!table.empty()) {
        // A value above the table picks the high end and one below it picks the low end;
        // speedBarChanged then shows that end's value and stores it.
        if (value > table.back() || value < table.front()) {
            speedBarChanged(index, value > table.back() ? high : low);
            return;
        }
    }
    if (label.caption == before) return;
    p_.configStore.loadConfig();
    MachineConfig& c = config();
    const auto stored = static_cast<float>(value);
    if (index == 0) c.jogSpeed = stored;
    if (index == 1) c.cutSpeed[0] = c.cutSpeed[1] = c.cutSpeed[3] = stored;
    if (index == 2) c.cutSpeed[2] = stored;
    p_.configStore.saveConfig();
}

// Returns true, after telling the operator, only while a program is paused; callers then give up.
bool ManualControlPanel::refusedWhilePaused(std::string_view command) {
    if (p_.run.phase != RunPhase::Paused) return false;
    p_.dialogs.showOperatorMessage(std::string(command) +
                                       " is not available while a program is paused.  Reset "
                                       "the program first.",
                                   MessageLevel::Notice);
    return true;
}

void ManualControlPanel::homeZeroButton(bool zero, bool keyboard) {
    if (!p_.mainWindow[ctl::kJogPanel].enabled) return;
    if (refusedWhilePaused(zero ? "Zero" : "Home")) return;
    if (p_.motion.ensureControllerEnabled() != EnableCheck::Enabled) return;
    AsyncInputState& input = p_.input;
    // The keyboard counts as let go at once. With the mouse, the left button is polled for up to
    // kHoldForAllSeconds.
    const bool released = keyboard || pollUntil(p_.clock, kHoldForAllSeconds,
                                                [&input] { return !input.leftButtonHeld(); });
    // Held down the whole time: all axes, with no chooser.
    if (!released) {
        p_.dialogs.refocusMainWindow();
        startHomeZero(zero, AxisChoice::All);
        return;
    }
    const MainWindowModel& w = p_.mainWindow;
    // Ratios of the window's current size to its design size, so the chooser is scaled with the
    // window.
    const double scaleX = w.scaleWidth() / w.designScaleWidth();
    const double scaleY = w.scaleHeight() / w.designScaleHeight();
    HomeZeroChooser chooser(zero ? "ZERO" : "HOME", scaleX, scaleY,
                            DialogPlacement{zero ? 0.86 : 0.81, 0.375});
    p_.ui.showModalWindow(chooser);
    p_.dialogs.refocusMainWindow();
    if (chooser.chosen()) startHomeZero(zero, chooser.target());
}

void ManualControlPanel::homeZeroAll(bool zero) {
    if (refusedWhilePaused(zero ? "Zero" : "Home")) return;
    if (p_.motion.ensureControllerEnabled() != EnableCheck::Enabled) return;
    p_.dialogs.refocusMainWindow();
    startHomeZero(zero, AxisChoice::All);
}

// Only records the request; homeZeroTimerTick runs it when the timer fires.
void ManualControlPanel::startHomeZero(bool zero, AxisChoice target) {
    pendingZero_ = zero;
    pendingTarget_ = target;
    p_.mainWindow.timer(timers::kHomeZeroTrigger).enabled = true;
}

// Disables both triggers and clears both requests, so a tick that still arrives finds nothing to
// run.
void ManualControlPanel::dropPendingRequests() {
    p_.mainWindow.timer(timers::kHomeZeroTrigger).enabled = false;
    p_.mainWindow.timer(timers::kGotoTrigger).enabled = false;
    pendingTarget_ = AxisChoice::Cancel;
    pendingGoto_.reset();
}

bool ManualControlPanel::machineBusy() const {
    return p_.manual.jogRunning() || p_.run.phase != RunPhase::Idle || p_.run.toolChangeInProgress;
}

void ManualControlPanel::homeZeroTimerTick() {
    // Disabled first, so the timer fires once for each request.
    p_.mainWindow.timer(timers::kHomeZeroTrigger).enabled = false;
    if (machineBusy()) {
        dropPendingRequests();
        return;
    }
    // Taken and reset to Cancel in one step, so a stored target serves a single request.
    const AxisChoice target = std::exchange(pendingTarget_, AxisChoice::Cancel);
    if (pendingZero_) {
        p_.manual.zeroRequest(target);
    } else {
        p_.manual.homeRequest(target);
    }
}

void ManualControlPanel::gotoButton() {
    if (!p_.mainWindow[ctl::kJogPanel].enabled) return;
    if (refusedWhilePaused("Goto")) return;
    if (p_.motion.ensureControllerEnabled() != EnableCheck::Enabled) return;
    const MainWindowModel& w = p_.mainWindow;
    std::array<std::string, 4> displayed;
    for (int i = 0; i < 4; ++i)
        displayed[static_cast<std::size_t>(i)] = w[ctl::kPositionValues[i]].caption;
    auto dialog = std::make_unique<GotoDialog>(displayed, w.scaleWidth() / w.designScaleWidth(),
                                               w.scaleHeight() / w.designScaleHeight());
    p_.ui.showModalWindow(*dialog);
    p_.dialogs.refocusMainWindow();
    if (!dialog->goRequested()) return;
    // The dialog is kept until the tick, which reads its fields and then releases it.
    pendingGoto_ = std::move(dialog);
    p_.mainWindow.timer(timers::kGotoTrigger).enabled = true;
}

void ManualControlPanel::gotoTimerTick() {
    p_.mainWindow.timer(timers::kGotoTrigger).enabled = false;
    if (machineBusy()) {
        dropPendingRequests();
        return;
    }
    // Null after dropPendingRequests has run.
    if (!pendingGoto_) return;
    const std::array<std::string, 4> fields = pendingGoto_->fields();
    pendingGoto_.reset();
    p_.manual.gotoFields(fields);
}

}  // namespace vantor
