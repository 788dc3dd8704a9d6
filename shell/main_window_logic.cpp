/*
 * Routes the main window's events to the right code: key presses, timer ticks by name, buttons,
 * resizing and activation. MainWindowLogic holds references to the window model, shell state,
 * configuration, machine and subsystems (MainWindowParts); most button handlers only forward to
 * those subsystems. The window is brought back in step with the configuration through
 * applyConfigToMainWindow after a file is chosen, an edit, a preprocess that was not ignored and
 * an applied setup. The position timer refreshes the axis readouts, the power state and remote
 * start, and the first-check timer enables the panels after its countdown.
 */
#include "shell/main_window_logic.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "core/main_window_controls.h"
#include "core/number_format.h"
#include "execution/current_program.h"
#include "execution/run_time_display.h"
#include "execution/spindle_scroller.h"
#include "platform/supervised_wait.h"
#include "setup/setup_dialog.h"
#include "setup/setup_password.h"
#include "shell/command_line_batch.h"
#include "shell/joystick_timer.h"
#include "shell/main_window_caption.h"

namespace vantor {

namespace {

// firstCheckTick turns its own timer off on the eleventh tick, when the count first exceeds this.
constexpr int kFirstCheckCountTicks = 10;
// The status bit firstCheckTick tests on each present axis's chip; if it is set, a controller
// error is reported.
constexpr int kPositionErrorBit = 0x20;

// An axis with a zero scale counts as absent: it gets no position readout and no status check.
bool axisPresent(const MachineConfig& c, int axis) {
    return c.axisScale[static_cast<std::size_t>(axis)] != 0;
}

}  // namespace

// Arrows, plus, minus, comma and period give jog buttons 1 to 8; every other key gives button 0,
// meaning no jog key. Main-keyboard plus and minus share one JogKey but keep their own buttons, 5
// and 6.
JogKeyPress jogKeyPressOf(const KeyPress& k) {
    switch (k.key) {
        case Key::Left:
            return {JogKey::Left, 3};
        case Key::Up:
            return {JogKey::Up, 1};
        case Key::Right:
            return {JogKey::Right, 4};
        case Key::Down:
            return {JogKey::Down, 2};
        case Key::Plus:
            return {k.keypad ? JogKey::KeypadPlus : JogKey::MainPlusMinus, 5};
        case Key::Minus:
            return {k.keypad ? JogKey::KeypadMinus : JogKey::MainPlusMinus, 6};
        case Key::Comma:
            return {JogKey::Comma, 7};
        case Key::Period:
            return {JogKey::Period, 8};
        default:
            return {};
    }
}

// An empty status shows "DEMO MODE" once demo mode was entered; any other text is shown as given.
void MainWindowLogic::sta(std::string_view text) {
    const bool demo = text.empty() && p_.shell.demoModeEntered;
    p_.mainWindow.caption = mainWindowCaption(p_.identity, demo ? kDemoModeStatus : text);
}

// Searches up from bar.min for the first position whose table entry reaches `value`, stopping at
// bar.max. Bars 0 to 2 read speedTable at position - 1, so their positions start at 1; bar 3 reads
// jogStepTable at the position itself. Example: speedTable {10, 20, 40}, min 1, max 3, value 25
// goes 1 to 2 to 3. The label shows the requested value, not the table entry.
void MainWindowLogic::setSpeedScroll(int index, double value) {
    ControlState& bar = p_.mainWindow[ctl::kSpeedBars[index]];
    auto entry = [&](int position) -> double {
        if (index == 3) return p_.shell.jogStepTable[static_cast<std::size_t>(position)];
        return p_.shell.speedTable[static_cast<std::size_t>(position - 1)];
    };
    int position = bar.min;
    while (position < bar.max && entry(position) < value)
        ++position;
    bar.value = position;
    bar.visible = true;
    p_.mainWindow[ctl::kSpeedValues[index]].caption = speedLabelText(index, value);
}

void MainWindowLogic::applyConfigToMainWindow() {
    MachineConfig& c = config();
    // The axis tables are rebuilt first because the jog captions below read their letters and
    // signs.
    p_.configStore.rebuildAxisTables();
    // setSpeedScroll indexes speedTable, so the bars are left alone while it is empty.
    if (!p_.shell.speedTable.empty()) {
        setSpeedScroll(0, c.jogSpeed);
        setSpeedScroll(1, c.cutSpeed[0]);
        setSpeedScroll(2, c.cutSpeed[2]);
        setSpeedScroll(3, c.defaultJogStep);
    }
    const AxisTables& axes = p_.configStore.axes;
    const std::string first(1, axes.axisLetters[0]);
    const std::string second(1, axes.axisLetters[1]);
    MainWindowModel& w = p_.mainWindow;
    // Each direction pair follows the axis sign. Example: letter X with sign -1 gives button 1
    // "X+" and button 2 "X-"; a positive sign swaps them.
    w[ctl::kJogCaptions[1]].caption = first + (axes.axisSigns[0] < 0 ? "+" : "-");
    w[ctl::kJogCaptions[2]].caption = first + (axes.axisSigns[0] > 0 ? "+" : "-");
    w[ctl::kJogCaptions[3]].caption = second + (axes.axisSigns[1] < 0 ? "+" : "-");
    w[ctl::kJogCaptions[4]].caption = second + (axes.axisSigns[1] > 0 ? "+" : "-");
    // Each call sets the jog mode back to the configured default, also after opening a file or
    // editing.
    selectJogMode(c.defaultJogContinuous);
    // The Tool button is shown where there is a toolchanger to work.
    w[ctl::kToolButton].visible = c.toolchangerPresent;
}

// Keeps the two options exclusive; the checked one is also drawn bold.
void MainWindowLogic::selectJogMode(bool continuousMode) {
    ControlState& continuousOption = p_.mainWindow[ctl::kJogModeOptions[0]];
    ControlState& stepOption = p_.mainWindow[ctl::kJogModeOptions[1]];
    continuousOption.checked = continuousMode;
    continuousOption.bold = continuousMode;
    stepOption.checked = !continuousMode;
    stepOption.bold = !continuousMode;
}

// The jog mode has no store of its own: it is read back from the continuous option's check.
bool MainWindowLogic::continuous() const {
    return p_.mainWindow[ctl::kJogModeOptions[0]].checked;
}

void MainWindowLogic::onActivate() {
    ControlState& feed = p_.mainWindow[ctl::kFeedOverrideBar];
    feed.max = 59;
    feed.min = 255;
    feed.value = 89;
    feed.largeChange = 10;
    feed.smallChange = 2;

    // The auxiliary output's label replaces "Coolant" only when its text is non-empty and its
    // first stored byte is not zero.
    const std::string label = config().auxOutputLabel.text();
    const bool usable = !label.empty() && config().auxOutputLabel.bytes[0] != '\0';
    p_.mainWindow[ctl::kSpindleCoolantCaptions[1]].caption = usable ? label : "Coolant";

    // Jog button glyphs, drawn by the window: A left, B right, C up, D down, G stop, E and F the
    // turning arrows of a rotary A axis.
    const char* glyphs[] = {"G", "C", "D", "A", "B", "C", "D", "C", "D"};
    for (int button = 0; button < 9; ++button)
        p_.mainWindow[ctl::kJogButtons[button]].caption = glyphs[button];
    // With a rotary fourth axis (index 3), buttons 7 and 8 show the turning arrows instead of up
    // and down.
    if (config().rotaryAxis[3]) {
        p_.mainWindow[ctl::kJogButtons[7]].caption = "E";
        p_.mainWindow[ctl::kJogButtons[8]].caption = "F";
    }
    p_.dialogs.refocusMainWindow();
}

// A minimised window gets no layout: the action asks the caller to restore it and size it to the
// minimum size.
ResizeAction MainWindowLogic::onResize(double scaleWidthTwips, double scaleHeightTwips,
                                       bool minimized) {
    ResizeAction action;
    if (minimized) {
        action.restoreNormal = true;
        action.setSize = true;
        action.widthTwips = kMainMinimumWidth;
        action.heightTwips = kMainMinimumHeight;
        return action;
    }
    // An empty status refreshes the caption, keeping "DEMO MODE" once it was entered.
    sta("");
    p_.mainWindow.applyProportionalLayout(scaleWidthTwips, scaleHeightTwips);
    return action;
}

// The clamp bounds are ordered with std::min and std::max, so a bar whose min is above its max
// also works. Example: min 255, max 59, value 89, delta -2 gives clamp(87, 59, 255) = 87.
void MainWindowLogic::moveBar(int index, int delta) {
    ControlState& bar = p_.mainWindow[ctl::kSpeedBars[index]];
    bar.value =
        std::clamp(bar.value + delta, std::min(bar.min, bar.max), std::max(bar.min, bar.max));
}

void MainWindowLogic::onKeyDown(const KeyPress& k) {
    // A jog key is heard while a jog runs too (the jog panel is locked then): another jog key
    // ends that jog.
    if (const JogKeyPress jog = jogKeyPressOf(k); jog.button != 0) {
        p_.manualPanel.jogKeyDown(jog.key, jog.button);
        return;
    }
    // While the jog panel is locked, every key that is not a jog key is dropped.
    if (!p_.mainWindow[ctl::kJogPanel].enabled) return;
    switch (k.key) {
        // Without Ctrl, F5 and F6 move the jog speed bar by two small changes; with smallChange 2
        // that is 4 positions.
        case Key::F5:
            if (k.ctrl) {
                setSpeedScroll(0, config().jogPresetLow);
            } else {
                moveBar(0, -2 * p_.mainWindow[ctl::kSpeedBars[0]].smallChange);
            }
            return;
        case Key::F6:
            if (k.ctrl) {
                setSpeedScroll(0, config().jogPresetHigh);
            } else {
                moveBar(0, 2 * p_.mainWindow[ctl::kSpeedBars[0]].smallChange);
            }
            return;
        // In continuous mode, F7 and F8 only switch to step mode; in step mode they move the jog
        // step bar one small change down (F7) or up (F8).
        case Key::F7:
        case Key::F8:
            if (continuous()) {
                selectJogMode(false);
            } else {
                moveBar(
                    3, (k.key == Key::F7 ? -1 : 1) * p_.mainWindow[ctl::kSpeedBars[3]].smallChange);
            }
            return;
        case Key::F9:
            selectJogMode(true);
            return;
        case Key::Letter:
            // The letter tests are independent, and their modifier rules differ: U and G refuse
            // Ctrl, Z refuses Shift, and all of them but X refuse Alt.
            if (k.letter == 'X' && k.alt) p_.shell.closeRequested = true;
            // U opens the setup dialog; a stored password guards it as it guards the button.
            if (k.letter == 'U' && !k.alt && !k.ctrl) openSetupBehindPassword();
            if (k.letter == 'F' && !k.alt) fileopen();
            if (k.letter == 'V' && !k.alt) previewProgram();
            if (k.letter == 'G' && !k.alt && !k.ctrl) p_.manualPanel.gotoButton();
            // H passes false and Z passes true as the first argument; Ctrl sends either key to
            // homeZeroAll instead of the single-axis button.
            if (k.letter == 'H' && !k.alt) {
                if (k.ctrl) {
                    p_.manualPanel.homeZeroAll(false);
                } else {
                    p_.manualPanel.homeZeroButton(false, true);
                }
            }
            if (k.letter == 'Z' && !k.alt && !k.shift) {
                if (k.ctrl) {
                    p_.manualPanel.homeZeroAll(true);
                } else {
                    p_.manualPanel.homeZeroButton(true, true);
                }
            }
            return;
        default:
            return;  // everything else is swallowed
    }
}

void MainWindowLogic::fileopen() {
    p_.dialogs.refocusMainWindow();
    p_.fileSelection.chooseProgram();
    // The run time estimate is taken for whatever program path is current after the dialog,
    // whether or not a new one was chosen.
    showRunTimeEstimate(p_.mainWindow, p_.log, currentProgramPath(p_.run));
    applyConfigToMainWindow();
}

void MainWindowLogic::editProgram() {
    const std::string path = currentProgramPath(p_.run);
    p_.log.logEvent("edit " + path);
    std::error_code error;
    // The error_code overload makes a failed file check count as false instead of throwing; an
    // empty or missing path opens nothing, but both log lines are still written.
    if (!path.empty() && std::filesystem::is_regular_file(path, error)) {
        const Outcome started = p_.editor.openFile(path);
        if (started.failed())
            p_.dialogs.showOperatorMessage(
                "The editor could not be started:\r\n" + started.reason(), MessageLevel::Notice);
    }
    p_.dialogs.refocusMainWindow();
    applyConfigToMainWindow();
    p_.log.logEvent("edit finished " + path);
}

void MainWindowLogic::preprocess() {
    // The window is refreshed unless the preprocessor reports the command as Ignored.
    if (p_.preprocessCommand.preprocess() != PreprocessResult::Ignored) applyConfigToMainWindow();
}

// These run handlers pass straight to the run control.
void MainWindowLogic::startButton() {
    p_.runControl.startOrResume();
}

void MainWindowLogic::pauseButton() {
    p_.runControl.pauseButton();
}

void MainWindowLogic::sidePauseButton() {
    p_.runControl.sidePauseButton();
}

void MainWindowLogic::stopButtonDown() {
    p_.runControl.stopButtonDown();
}

void MainWindowLogic::skipButton() {
    p_.runControl.skipButton();
}

void MainWindowLogic::feedOverrideChanged(int value) {
    p_.runControl.feedOverrideChanged(value);
}

void MainWindowLogic::onSpindleDoubleClick() {
    openSpindleScroller(p_.mainWindow, p_.configStore, p_.log, p_.io, p_.ui);
}

void MainWindowLogic::previewProgram() {
    p_.fileSelection.previewProgram();
}

void MainWindowLogic::traceButton() {
    p_.scanner.traceButton();
}

void MainWindowLogic::scanButton() {
    p_.scanner.scanButton();
}

void MainWindowLogic::sideStopButton() {
    p_.scanner.stopButton();
}

void MainWindowLogic::viewButton(int index) {
    ScanView& view = p_.scanView;
    // Indices other than 0, 1, 2, 11 and 12 do nothing.
    switch (index) {
        case 0:
            view.topView();
            break;
        case 1:
            view.zoomIn();
            break;
        case 2:
            view.isoView();
            break;
        case 11:
            // At rest the picture shows the last trace or scan again; while a program runs or
            // waits in a pause, its toolpath.
            if (p_.run.phase == RunPhase::Idle) view.showScanPoints();
            view.redraw();
            break;
        case 12:
            view.zoomOut();
            break;
        default:
            break;
    }
}

void MainWindowLogic::fileButton() {
    p_.dialogs.refocusMainWindow();
    // Points are saved only when a save dialog object is attached; otherwise only the refocus
    // happens.
    if (p_.scanWindows != nullptr) p_.pointsSave.save(*p_.scanWindows);
    p_.dialogs.refocusMainWindow();
}

void MainWindowLogic::onPresetHintDoubleClick(int functionKey) {
    if (functionKey == 5) setSpeedScroll(0, config().jogPresetLow);
    if (functionKey == 6) setSpeedScroll(0, config().jogPresetHigh);
}

void MainWindowLogic::onPresetHintMouseUp(int functionKey, bool shift, bool ctrl) {
    // Storing needs Shift and Ctrl together on the F5 or F6 hint; any other release does nothing.
    if (!shift || !ctrl || (functionKey != 5 && functionKey != 6)) return;
    // The value stored is the leading number of the jog speed label, narrowed to float.
    const float jogSpeed =
        static_cast<float>(leadingNumber(p_.mainWindow[ctl::kSpeedValues[0]].caption));
    // Only the preset changes on disk: whatever else is being edited in memory is dropped.
    p_.configStore.loadConfig();
    (functionKey == 5 ? config().jogPresetLow : config().jogPresetHigh) = jogSpeed;
    p_.configStore.saveConfig();
}

void MainWindowLogic::tellLogFailureWhenQuiet() {
    ShellState& shell = p_.shell;
    // Shown at most once: after the flag is set, later failures are never reported.
    if (shell.logFailureToShow.empty() || shell.logFailureShown) return;
    // Waits while a program is not idle or the interface is handling pending events; the message
    // comes on a later quiet tick.
    if (p_.run.phase != RunPhase::Idle || p_.ui.handlingPendingEvents()) return;
    shell.logFailureShown = true;
    // std::exchange takes the reason and leaves the pending text empty.
    const std::string reason = std::exchange(shell.logFailureToShow, {});
    p_.ui.systemMessageBox({.title = p_.identity.title,
                            .text = "The event log cannot be written: " + reason +
                                    ".\r\nEntries are lost until this is mended.",
                            .icon = SystemIcon::Warning});
}

void MainWindowLogic::onSetupButton() {
    Clock& clock = p_.clock;
    AsyncInputState& input = p_.input;
    (void)pollUntil(clock, 1.0, [&input] { return !input.leftButtonHeld(); });
    openSetupBehindPassword();
}

void MainWindowLogic::openSetupBehindPassword() {
    if (!setupPasswordAccepted(config(), p_.masterPassword, p_.ui)) return;
    p_.log.logEvent("setup");
    setupwindow();
}

void MainWindowLogic::setupwindow() {
    p_.dialogs.refocusMainWindow();
    p_.mainWindow.busyPointer = true;
    // The units and scales are copied before the dialog so the outcome can tell whether the dialog
    // changed them.
    const bool metricBefore = config().metricUnits;
    const auto scalesBefore = config().axisScale;
    SetupDialog dialog(p_.setup);
    dialog.load(p_.mainWindow.scaleWidth(), p_.mainWindow.scaleHeight());
    dialog.activate();
    p_.mainWindow.busyPointer = false;
    p_.ui.showModalWindow(dialog);
    const bool scalesChanged = config().axisScale != scalesBefore;
    switch (dialog.outcome()) {
        case SetupOutcome::Applied:
            // A scale the operator applied without the restart turns every count into another
            // distance: the references, limits and origin taken with the old one no longer
            // hold. The machine must be homed again before anything relies on them.
            if (scalesChanged) {
                p_.manual.releaseTravelLimits();
                p_.dialogs.showOperatorMessage(kScalesChangedHomeAgain, MessageLevel::Notice);
            }
            applyConfigToMainWindow();
            break;
        case SetupOutcome::EndForRestart:
        case SetupOutcome::EndForUnitSwitch:
            // Both restart outcomes end the program; the unit change is reported only if the
            // scales or the metric setting actually changed.
            if (scalesChanged || config().metricUnits != metricBefore)
                p_.shutdown.machineUnitsChanged();
            p_.shell.closeRequested = true;
            break;
        case SetupOutcome::Open:
        case SetupOutcome::Cancelled:
            break;
    }
    p_.dialogs.refocusMainWindow();
}

void MainWindowLogic::positionTimerTick() {
    // The log failure check runs before the demo test, so it also works in demo mode.
    tellLogFailureWhenQuiet();
    if (p_.board.demoMode()) return;
    // A chip that stopped answering while the machine stood still is reported here, once: the
    // report re-initialises the controller or leaves demo mode behind.
    if (p_.chips.anyNotAnswering()) {
        p_.motion.reportControllerError();
        return;
    }
    const MachineConfig& c = config();
    // Metric readouts show three decimals, inch readouts four.
    const char* format = c.metricUnits ? "###0.000" : "###0.0000";
    for (int axis = 0; axis < 4; ++axis) {
        if (!axisPresent(c, axis)) continue;
        double value = p_.chips.desiredPosition(axis) -
                       p_.coordinates.workOrigin[static_cast<std::size_t>(axis)];
        // The work position is stored by axis before any X/Y swap; only the displayed rows are
        // swapped.
        p_.mainWindow.toolPosition.work[static_cast<std::size_t>(axis)] = value;
        int row = axis;
        // With swapXY, X is shown negated in row 1 and Y in row 0. Example: X at 2.5 in inches
        // shows -2.5000 in row 1.
        if (c.swapXY && axis < 2) {
            row = 1 - axis;
            if (axis == 0) value = -value;
        }
        const std::string text = formatPicture(value, format);
        ControlState& label = p_.mainWindow[ctl::kPositionValues[row]];
        if (label.caption != text) label.caption = text;
    }
    // The revision goes up on every tick that reaches here, so readers can tell a new sample from
    // an old one.
    ++p_.mainWindow.toolPosition.revision;
    if (p_.run.statusFlashing) {
        ControlState& status = p_.mainWindow[ctl::kStatusLine2];
        // Alternates red and white on each tick; any other colour becomes red first.
        status.foreground = status.foreground == kRed ? kWhite : kRed;
    }
    const bool powered = p_.io.controllerPowered();
    if (!powered) {
        // Power that comes back must not start what was running: the spindle, and the
        // program's coolant and outputs that the card's outputs would still hold.
        p_.io.spindleOff(true);
        if (p_.io.programOutputsOn()) p_.io.programOutputsOff();
    }
    showControllerState(powered);
    // The remote start input resumes a paused run, or starts the chosen program.
    if (p_.run.phase != RunPhase::Running && p_.io.remoteStartPressed()) {
        // A paused run resumes by clearing pauseRequested; a stopped one starts only while the
        // program panel is enabled.
        if (p_.run.phase == RunPhase::Paused) {
            p_.run.pauseRequested = false;
        } else if (p_.mainWindow[ctl::kProgramPanel].enabled) {
            p_.runControl.startOrResume();
        }
    }
}

void MainWindowLogic::showControllerState(bool powered) {
    ControlState& line = p_.mainWindow[ctl::kStatusLine1];
    // The line is written only when the power state crosses over, and it is cleared only if it
    // still holds the disabled text, so other status text survives.
    if (!powered && line.caption != kControllerDisabledStatus) {
        line.caption = kControllerDisabledStatus;
        line.foreground = kRed;
    } else if (powered && line.caption == kControllerDisabledStatus) {
        line.caption.clear();
        line.foreground = kBlack;
    }
}

void MainWindowLogic::firstCheckTick() {
    ++p_.shell.firstCheckTicks;
    if (p_.shell.firstCheckTicks > kFirstCheckCountTicks) {
        p_.mainWindow.timer(timers::kFirstCheck).enabled = false;
        // The panels stay disabled while the command-line timer still runs.
        if (!p_.mainWindow.timer(timers::kCommandLine).enabled) {
            p_.mainWindow.setPanelsEnabled(true);
            p_.dialogs.refocusMainWindow();
        }
    }
    if (p_.board.demoMode()) return;
    // Checked on every tick, also before the countdown ends; the first present axis with the bit
    // set gives one report and ends the tick.
    for (int axis = 0; axis < 4; ++axis) {
        if (!axisPresent(config(), axis)) continue;
        if ((p_.chips.readStatus(axis) & kPositionErrorBit) != 0) {
            p_.motion.reportControllerError();
            return;
        }
    }
}

void MainWindowLogic::commandLineTick() {
    // A new batch is built on each tick, so anything that must last across ticks lives in the
    // objects it references.
    CommandLineBatch batch({p_.mainWindow, p_.shell, p_.board, p_.motion, p_.manual, p_.run,
                            p_.dialogs, p_.ui, p_.clock, p_.preprocessCommand, p_.runControl,
                            *this});
    batch.tick();
}

// Each name is compared with every timer; a name that matches none runs nothing.
void MainWindowLogic::tick(std::string_view timerName) {
    if (timerName == timers::kPositionUpdate) positionTimerTick();
    if (timerName == timers::kFirstCheck) firstCheckTick();
    if (timerName == timers::kCommandLine) commandLineTick();
    if (timerName == timers::kHomeZeroTrigger) p_.manualPanel.homeZeroTimerTick();
    if (timerName == timers::kGotoTrigger) p_.manualPanel.gotoTimerTick();
    if (timerName == timers::kJoystick)
        joystickTimerTick(p_.mainWindow, p_.joystick, p_.manualPanel);
}

}  // namespace vantor
