#include "toolchanger/tool_operations.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "core/main_window_controls.h"
#include "core/number_format.h"
#include "platform/supervised_wait.h"
#include "toolchanger/touch_tool_pick.h"

namespace vantor {

namespace {
constexpr double kTouchSettleSeconds = 0.2;
constexpr double kBackOffDistance = 8;
}  // namespace

void ToolOperations::onToolButton() {
    MotionEnvironment& env = p_.env;
    if (!p_.mainWindow[ctl::kJogPanel].enabled) return;
    const MachineConfig& c = config();
    if (c.toolchangerPresent) {
        if (c.serialToolchanger && !env.serial.toolchangerLinkUp())
            env.serial.openToolchangerLink();
        if (!p_.motion.allAxesHomed()) {
            env.dialogs.showOperatorMessage(toolopmsg::kHomeFirst, MessageLevel::Notice);
            return;
        }
    }
    if (p_.motion.ensureControllerEnabled() != EnableCheck::Enabled) return;
    // Released within the hold time is a click; still held after it, a long press.
    const bool released =
        pollUntil(env.clock, kToolButtonHoldSeconds, [&] { return !env.input.leftButtonHeld(); });
    env.run.stopRequested = false;
    if (!released) {
        askToolAndChange();
        return;
    }
    env.dialogs.refocusMainWindow();
    if (p_.io.spindleIsOn()) {
        env.dialogs.showOperatorMessage(toolopmsg::kSpindleActive, MessageLevel::Notice);
        return;
    }
    AdvancedTool dialog;
    dialog.load(c.toolchangerPresent, env.run.phase == RunPhase::Paused, p_.mainWindow.scaleWidth(),
                p_.mainWindow.scaleHeight());
    env.ui.showModalWindow(dialog);
    runOperation(dialog.answer());
}

void ToolOperations::askToolAndChange() {
    MotionEnvironment& env = p_.env;
    const int current = p_.tools.currentTool();
    const std::string answer =
        env.dialogs.askNumber({.prompt = std::string(toolmsg::kIdentifyPrompt),
                               .initialText = std::to_string(current),
                               .tag = "9",
                               .title = std::string(toolmsg::kSelectToolTitle),
                               .placement = kBesideToolButton});
    if (answer.empty()) return;
    const double number = leadingNumber(answer);
    if (number == current) return;
    if (number != std::floor(number)) {
        env.dialogs.showOperatorMessage(
            "Tool #" + numberInText(number) + std::string(toolmsg::kOutOfRange),
            MessageLevel::Notice);
        return;
    }
    // A number beyond the table is refused by the change itself, with its message; a change
    // that failed has told the operator and asked which tool is in the chuck.
    (void)p_.changer.changeTool(static_cast<int>(std::clamp(number, -1.0, 1000.0)), false);
}

void ToolOperations::runOperation(ToolOperation operation) {
    MotionEnvironment& env = p_.env;
    switch (operation) {
        case ToolOperation::TouchOff:
        case ToolOperation::LearnToolLengths:
            if (!config().touchTestPassed) {
                env.log.logErrorBlock("MUST PERFORM TOUCHPAD TEST");
                env.dialogs.showMarkedMessage(toolopmsg::kTouchpadTestFirst, MessageLevel::Notice);
                return;
            }
            if (operation == ToolOperation::TouchOff)
                touchOffAsked();
            else
                learnToolLengths();
            return;
        case ToolOperation::LearnStandLocation:
            learnToolStandLocation();
            return;
        case ToolOperation::IdentifyTool:
            p_.changer.identifyToolInChuck();
            return;
        case ToolOperation::ChuckControl:
            chuckControl();
            return;
        case ToolOperation::ToolChange:
            askToolAndChange();
            return;
        case ToolOperation::Cancel:
            return;
    }
}

void ToolOperations::chuckControl() {
    p_.changer.showChuckDialog(kChuckControlTitle, "");
}

void ToolOperations::touchOffAsked() {
    const MachineConfig& c = config();
    int axis = 2;
    if (c.axisScale[3] != 0 && !c.rotaryAxis[3]) {
        std::string answer = p_.env.ui.textEntry({.title = "Axis selection",
                                                  .prompt = "Touch off which axis? (Z or A)",
                                                  .secret = false,
                                                  .initialText = "Z"});
        for (char& ch : answer)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (answer == "A")
            axis = 3;
        else if (answer != "Z")
            return;
    }
    touchOff(axis);
}

double ToolOperations::touchOff(int axis) {
    return touch(axis).value_or(0);
}

std::optional<double> ToolOperations::touch(int a) {
    MotionEnvironment& env = p_.env;
    if (env.board.demoMode() || !env.axisPresent(a)) return std::nullopt;
    const MachineConfig& c = config();
    const auto i = static_cast<std::size_t>(a);
    RunState& run = env.run;
    p_.motion.setMotionPriority(true);
    const double startPosition = p_.chips.desiredPosition(a);
    run.stopButtonPressed = false;

    if (!p_.io.touchpadTouched()) {
        p_.motion.moveAxis(a, 10 * c.homeAccel[i], c.homeSpeed[i] / 60 / 15, 0);
        std::uint8_t status = 0;
        const WaitEnd end = superviseUntil(
            env.clock, env.ui,
            {.stop = [&] { return run.stopButtonPressed || p_.motion.stopGesture(); },
             // A jam never completes the approach: report it and touch nothing.
             .fault =
                 [&] {
                     status = p_.chips.readStatus(a);
                     return (status & lm629::kFaultMask) != 0 || p_.chips.notAnswering(a);
                 }},
            [&] { return (status & lm629::kTrajectoryComplete) != 0 || p_.io.touchpadTouched(); });
        if (end == WaitEnd::Faulted) p_.motion.reportControllerError();
        if (end != WaitEnd::Reached) run.stopButtonPressed = true;
        p_.chips.stopAxis(a, false);
        // A fault here has been reported; the back-off below finds whether the pad opens.
        (void)p_.motion.waitMotionDone(a);
        env.pause(kTouchSettleSeconds);
        if (!run.stopButtonPressed && !p_.io.touchpadTouched()) {
            // The approach ran its whole way without meeting the pad (the tool is not over it,
            // or the pad is not connected): a back-off would find it open at once and take
            // wherever the axis stopped for the surface.
            env.dialogs.showOperatorMessage(toolopmsg::kPadNotTouched, MessageLevel::Notice);
            p_.motion.setMotionPriority(false);
            return std::nullopt;
        }
    }

    std::optional<double> result;
    if (!p_.io.homeSwitchActive(a) && !run.stopButtonPressed) {
        p_.motion.moveAxisRelative(a, c.homeAccel[i], c.homeSpeed[i] / 60 / 10, kBackOffDistance);
        enum class BackOff { Open, Fault, Stopped, StillClosed };
        // The pad opened between two passes: its edge is taken halfway between the positions
        // read before each of them. A short creep: nothing else is handled meanwhile.
        double before = p_.chips.realPosition(a);
        double edge = before;
        bool opened = false;
        const WaitEnd backOff = superviseUntil(
            env.clock, env.ui,
            {.stop = [this] { return p_.motion.stopGesture(); },
             .fault = [&] { return (p_.chips.readStatus(a) & lm629::kFaultMask) != 0; },
             .events = WaitEvents::None},
            [&] {
                const double here = p_.chips.realPosition(a);
                edge = (before + here) / 2;
                before = here;
                if (!p_.io.touchpadTouched()) return opened = true;
                // The whole back-off ran with the pad closed: a pad that never opens.
                return (p_.chips.readStatus(a) & lm629::kTrajectoryComplete) != 0;
            });
        const BackOff end = backOff == WaitEnd::Faulted   ? BackOff::Fault
                            : backOff == WaitEnd::Stopped ? BackOff::Stopped
                            : opened                      ? BackOff::Open
                                                          : BackOff::StillClosed;
        if (end == BackOff::Fault) {
            p_.chips.stopAxis(a, true);
            p_.motion.reportControllerError();
            p_.motion.setMotionPriority(false);
            return std::nullopt;
        }
        if (end == BackOff::Open) {
            // Where the tip left the pad, less the pad: the tip's zero on the work surface.
            env.coordinates.workOrigin[i] = edge - c.touchPadThickness;
            result = env.coordinates.workOrigin[i];
        }
        p_.chips.stopAxis(a, false);
        const bool stoppedOff = p_.motion.waitMotionDone(a);
        if (end == BackOff::StillClosed)
            env.dialogs.showOperatorMessage(toolopmsg::kPadStaysClosed, MessageLevel::Notice);
        // The touch's last move: its wait reports a fault, and the new zero stands either way.
        if (end == BackOff::Open && stoppedOff)
            (void)p_.motion.moveAxisAndWait(a, c.rapidAccel[i], c.homeSpeed[i] / 60, startPosition);
    }
    p_.motion.setMotionPriority(false);
    return result;
}

void ToolOperations::learnToolLengths() {
    MotionEnvironment& env = p_.env;
    TouchToolPick pick;
    pick.load(config());
    env.ui.showModalWindow(pick);
    const std::vector<int> tools = pick.ticked();
    if (tools.empty()) return;
    env.configStore.loadConfig();
    const std::array<double, 3> at{p_.chips.desiredPosition(0), p_.chips.desiredPosition(1),
                                   p_.chips.desiredPosition(2)};
    const int toolAtStart = p_.tools.currentTool();
    for (int tool : tools) {
        // A change that failed has had the operator say what is in the chuck: no length is
        // learned with an unknown tool, and the chuck is left as the operator declared it.
        if (p_.changer.changeTool(tool, false).failed()) {
            env.configStore.saveConfig();
            return;
        }
        const MachineConfig& c = config();
        // Back over the pad, then down to where the learning began; a move stopped by the
        // operator or a fault leaves the tool where it is: the next touch would probe
        // somewhere else than over the pad. A longer tool descends at rapid towards the pad:
        // Escape and the Stop button end these moves as they end the tool change's.
        p_.motion.stopCheckDuringMove = true;
        bool back = p_.motion.moveXYZAndWait(c.rapidAccel[0], c.rapidSpeed[1] / 60, at[0], at[1],
                                             p_.chips.desiredPosition(2));
        if (back) back = p_.motion.moveAxisAndWait(2, c.rapidAccel[2], c.rapidSpeed[2] / 60, at[2]);
        p_.motion.stopCheckDuringMove = false;
        // A touch-off stopped by the operator, or one that found no pad (it has said so), sets
        // nothing: the tool keeps the length it had, and the learning ends where it stopped.
        const std::optional<double> length = back ? touch(2) : std::nullopt;
        if (!length) {
            env.configStore.saveConfig();
            return;
        }
        config().tools[static_cast<std::size_t>(tool)].lengthOffset = static_cast<float>(*length);
    }
    env.configStore.saveConfig();
    // The last step: a change that failed has asked the operator which tool is in the chuck.
    (void)p_.changer.changeTool(toolAtStart, false);
}

void ToolOperations::learnToolStandLocation() {
    MotionEnvironment& env = p_.env;
    const std::string answer =
        env.dialogs.askNumber({.prompt = std::string(toolopmsg::kStandPrompt),
                               .tag = "9",
                               .title = std::string(toolmsg::kSelectToolTitle)});
    const double number = leadingNumber(answer);
    if (answer.empty() || number == 0) return;
    if (number != std::floor(number) || number < 1 || number > 100) {
        // Only a stand of the table can be stored.
        env.dialogs.showOperatorMessage(
            "Tool #" + numberInText(number) + std::string(toolmsg::kOutOfRange),
            MessageLevel::Notice);
        return;
    }
    const int tool = static_cast<int>(number);
    env.configStore.loadConfig();
    ToolEntry& entry = config().tools[static_cast<std::size_t>(tool)];
    for (int axis = 0; axis < 4; ++axis) {
        const auto i = static_cast<std::size_t>(axis);
        const double relative = p_.chips.desiredPosition(axis) - env.coordinates.homeReference[i];
        entry.standPosition[i] =
            static_cast<float>(leadingNumber(formatPicture(relative, "0.0###")));
    }
    entry.autoChange = true;
    env.configStore.saveConfig();
    const MessageAnswer eject = env.dialogs.showOperatorMessage(
        "Tool Stand " + numberInText(number) +
            " location saved.\r\nDo you want to eject this tool now?",
        MessageLevel::Question);
    p_.tools.switchToolLength(tool);
    // A failed eject has asked the operator which tool is in the chuck.
    if (eject == MessageAnswer::Yes) (void)p_.changer.changeTool(0, true);
}

}  // namespace vantor
