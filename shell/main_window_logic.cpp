#include "shell/main_window_logic.h"

#include <algorithm>

#include "core/number_format.h"

namespace vantor {

namespace {

constexpr int kFirstCheckCountTicks = 10;
constexpr int kPositionErrorBit = 0x20;

bool axisPresent(const MachineConfig& c, int axis) {
    return c.axisScale[static_cast<std::size_t>(axis)] != 0;
}

}  // namespace

void MainWindowLogic::sta(std::string_view text) {
    const AppIdentity& id = p_.identity;
    p_.mainWindow.caption = id.title + " v" + std::to_string(id.majorVersion) + "." +
                            std::to_string(id.minorVersion) + "    (BUILD# " +
                            std::to_string(id.revision) + ")" + std::string(20, ' ') +
                            std::string(text);
}

void MainWindowLogic::setSpeedScroll(int index, double value) {
    ControlState& bar = p_.mainWindow[indexed("HScroll1", index)];
    auto entry = [&](int position) -> double {
        if (index == 3) return p_.shell.jogStepTable[static_cast<std::size_t>(position)];
        return p_.shell.speedTable[static_cast<std::size_t>(position - 1)];
    };
    int position = bar.min;
    while (position < bar.max && entry(position) < value)
        ++position;
    bar.value = position;
    bar.visible = true;
    p_.mainWindow[indexed("Label5", index)].caption = speedLabelText(index, value);
}

void MainWindowLogic::applyConfigToMainWindow() {
    MachineConfig& c = p_.config();
    p_.configStore.rebuildAxisTables();
    if (!p_.shell.speedTable.empty()) {
        setSpeedScroll(0, c.jogSpeed);
        setSpeedScroll(1, c.cutSpeed[0]);
        setSpeedScroll(2, c.cutSpeed[2]);
        setSpeedScroll(3, c.defaultJogStep);
    }
    const AxisTables& axes = p_.configStore.axes;
    const std::string first(1, axes.axisLetters[0]);
    const std::string second(1, axes.axisLetters[1]);
    p_.mainWindow["Label1_1"].caption = first + (axes.axisSigns[0] < 0 ? "+" : "-");
    p_.mainWindow["Label1_2"].caption = first + (axes.axisSigns[0] > 0 ? "+" : "-");
    p_.mainWindow["Label1_3"].caption = second + (axes.axisSigns[1] < 0 ? "+" : "-");
    p_.mainWindow["Label1_4"].caption = second + (axes.axisSigns[1] > 0 ? "+" : "-");
    selectJogMode(c.defaultJogContinuous);
}

void MainWindowLogic::selectJogMode(bool continuousMode) {
    ControlState& continuousOption = p_.mainWindow["Option3_0"];
    ControlState& stepOption = p_.mainWindow["Option3_1"];
    continuousOption.checked = continuousMode;
    continuousOption.bold = continuousMode;
    stepOption.checked = !continuousMode;
    stepOption.bold = !continuousMode;
}

bool MainWindowLogic::continuous() const {
    return p_.mainWindow["Option3_0"].checked;
}

void MainWindowLogic::onActivate() {
    ControlState& feed = p_.mainWindow["HScroll2"];
    feed.max = 59;
    feed.min = 255;
    feed.value = 89;
    feed.largeChange = 10;
    feed.smallChange = 2;

    const std::string label = p_.config().auxOutputLabel.text();
    const bool usable = !label.empty() && p_.config().auxOutputLabel.bytes[0] != '\0';
    p_.mainWindow["label6_1"].caption = usable ? label : "Coolant";

    // Jog button glyphs, drawn by the window: A left, B right, C up, D down, G stop, E and F the
    // turning arrows of a rotary A axis.
    const char* glyphs[] = {"G", "C", "D", "A", "B", "C", "D", "C", "D"};
    for (int button = 0; button < 9; ++button)
        p_.mainWindow[indexed("command2", button)].caption = glyphs[button];
    if (p_.config().rotaryAxis[3]) {
        p_.mainWindow["command2_7"].caption = "E";
        p_.mainWindow["command2_8"].caption = "F";
    }
    p_.dialogs.refocusMainWindow();
}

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
    sta("");
    p_.mainWindow.applyProportionalLayout(scaleWidthTwips, scaleHeightTwips);
    return action;
}

void MainWindowLogic::pressJogButton(int button) {
    if (p_.shell.keyJogRunning) return;  // one key jog at a time; key repeats are dropped
    p_.shell.keyJogRunning = true;
    if (p_.hooks.jogButtonPressed) p_.hooks.jogButtonPressed(button);
    p_.shell.keyJogRunning = false;
    p_.dialogs.refocusMainWindow();
}

void MainWindowLogic::moveBar(int index, int delta) {
    ControlState& bar = p_.mainWindow[indexed("HScroll1", index)];
    const int moved =
        std::clamp(bar.value + delta, std::min(bar.min, bar.max), std::max(bar.min, bar.max));
    if (moved == bar.value) return;
    bar.value = moved;
    if (p_.hooks.speedBarChanged) p_.hooks.speedBarChanged(index);
}

void MainWindowLogic::onKeyDown(const KeyPress& k) {
    if (!p_.mainWindow["Picture1"].enabled) return;
    auto call = [](const std::function<void()>& hook) {
        if (hook) hook();
    };
    switch (k.key) {
        case Key::Left:
            pressJogButton(3);
            return;
        case Key::Up:
            pressJogButton(1);
            return;
        case Key::Right:
            pressJogButton(4);
            return;
        case Key::Down:
            pressJogButton(2);
            return;
        case Key::Plus:
            pressJogButton(5);
            return;
        case Key::Minus:
            pressJogButton(6);
            return;
        case Key::Comma:
            pressJogButton(7);
            return;
        case Key::Period:
            pressJogButton(8);
            return;
        case Key::F5:
            if (k.ctrl) {
                setSpeedScroll(0, p_.config().jogPresetLow);
            } else {
                moveBar(0, -2 * p_.mainWindow["HScroll1_0"].smallChange);
            }
            return;
        case Key::F6:
            if (k.ctrl) {
                setSpeedScroll(0, p_.config().jogPresetHigh);
            } else {
                moveBar(0, 2 * p_.mainWindow["HScroll1_0"].smallChange);
            }
            return;
        case Key::F7:
        case Key::F8:
            if (continuous()) {
                selectJogMode(false);
            } else {
                moveBar(3, (k.key == Key::F7 ? -1 : 1) * p_.mainWindow["HScroll1_3"].smallChange);
            }
            return;
        case Key::F9:
            selectJogMode(true);
            return;
        case Key::Letter:
            break;
        default:
            return;  // F1..F4 and everything else are swallowed
    }
    switch (k.letter) {
        case 'F':
            p_.dialogs.refocusMainWindow();
            call(p_.hooks.fileopen);
            return;
        case 'G':
            call(p_.hooks.gotoButton);
            return;
        case 'H':
            if (!k.ctrl) {
                call(p_.hooks.homeButton);
            } else if (p_.hooks.controllerEnabled && p_.hooks.controllerEnabled()) {
                p_.dialogs.refocusMainWindow();
                call(p_.hooks.homeAll);
            }
            return;
        case 'Z':
            if (k.shift) return;
            if (!k.ctrl) {
                call(p_.hooks.zeroButton);
            } else if (p_.hooks.controllerEnabled && p_.hooks.controllerEnabled()) {
                call(p_.hooks.zeroAll);
            }
            return;
        case 'U':
            call(p_.hooks.setupwindow);
            return;
        case 'V':
            call(p_.hooks.preview);
            return;
        case 'X':
            if (k.alt) p_.shell.closeRequested = true;
            return;
        default:
            return;
    }
}

void MainWindowLogic::onPresetHintDoubleClick(int functionKey) {
    if (functionKey == 5) setSpeedScroll(0, p_.config().jogPresetLow);
    if (functionKey == 6) setSpeedScroll(0, p_.config().jogPresetHigh);
}

void MainWindowLogic::onPresetHintMouseUp(int functionKey, bool shift, bool ctrl) {
    if (!shift || !ctrl || (functionKey != 5 && functionKey != 6)) return;
    const float jogSpeed = static_cast<float>(leadingNumber(p_.mainWindow["Label5_0"].caption));
    // Only the preset changes on disk: whatever else is being edited in memory is dropped.
    p_.configStore.loadConfig();
    (functionKey == 5 ? p_.config().jogPresetLow : p_.config().jogPresetHigh) = jogSpeed;
    p_.configStore.saveConfig();
}

void MainWindowLogic::positionTimerTick() {
    if (p_.board.demoMode) return;
    // A chip that stopped answering while the machine stood still is reported here, once: the
    // report re-initialises the controller or leaves demo mode behind.
    if (p_.hooks.controllerNotAnswering && p_.hooks.controllerNotAnswering()) {
        if (p_.hooks.reportControllerError) p_.hooks.reportControllerError();
        return;
    }
    const MachineConfig& c = p_.config();
    const char* format = c.metricUnits ? "###0.000" : "###0.0000";
    if (p_.hooks.desiredPosition) {
        for (int axis = 0; axis < 4; ++axis) {
            if (!axisPresent(c, axis)) continue;
            double value = p_.hooks.desiredPosition(axis) -
                           (p_.hooks.workOrigin ? p_.hooks.workOrigin(axis) : 0.0);
            int row = axis;
            if (c.swapXY && axis < 2) {
                row = 1 - axis;
                if (axis == 0) value = -value;
            }
            const std::string text = formatPicture(value, format);
            ControlState& label = p_.mainWindow[indexed("posdisp", row)];
            if (label.caption != text) label.caption = text;
        }
    }
    if (p_.run.statusFlashing) {
        ControlState& status = p_.mainWindow["status2"];
        status.foreground = status.foreground == kRed ? kWhite : kRed;
    }
    if (p_.hooks.powerDisabled && p_.hooks.powerDisabled() && p_.hooks.spindleOffNow)
        p_.hooks.spindleOffNow();
    if (p_.hooks.remoteStartPressed && p_.hooks.remoteStartPressed()) {
        const std::string& tag = p_.mainWindow["Command3"].tag;
        if ((tag == "START" || tag.empty()) && p_.mainWindow["Picture5"].enabled) {
            if (p_.hooks.pressStart) p_.hooks.pressStart();
        } else if (tag == "RESUME") {
            p_.run.pauseRequested = false;
        }
    }
}

void MainWindowLogic::firstCheckTick() {
    ++p_.shell.firstCheckTicks;
    if (p_.shell.firstCheckTicks > kFirstCheckCountTicks) {
        p_.mainWindow.timer("FirstCheckTimer").enabled = false;
        if (!p_.mainWindow.timer("commandline").enabled) {
            p_.mainWindow.setPanelsEnabled(true);
            p_.dialogs.refocusMainWindow();
        }
    }
    if (p_.board.demoMode || !p_.hooks.readChipStatus) return;
    for (int axis = 0; axis < 4; ++axis) {
        if (!axisPresent(p_.config(), axis)) continue;
        if ((p_.hooks.readChipStatus(axis) & kPositionErrorBit) != 0) {
            if (p_.hooks.reportControllerError) p_.hooks.reportControllerError();
            return;
        }
    }
}

void MainWindowLogic::commandLineTick() {
    if (p_.mainWindow.timer("FirstCheckTimer").enabled) return;
    p_.mainWindow.timer("commandline").enabled = false;
    if (!p_.board.demoMode && p_.hooks.runBatchCommands) p_.hooks.runBatchCommands();
    p_.mainWindow.setPanelsEnabled(true);
    p_.dialogs.refocusMainWindow();
    if (p_.shell.commandLine.exitRequested) {
        const double until = p_.platform.clock.monotonicSeconds() + 0.5;
        while (p_.platform.clock.monotonicSeconds() < until)
            p_.platform.ui.handlePendingEvents();
        p_.shell.closeRequested = true;
    }
}

void MainWindowLogic::tick(std::string_view timerName) {
    if (timerName == "PositionUpdateTimer") positionTimerTick();
    if (timerName == "FirstCheckTimer") firstCheckTick();
    if (timerName == "commandline") commandLineTick();
}

}  // namespace vantor
