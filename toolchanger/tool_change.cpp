/*
 * Carries out a tool change using the motion axes, the chuck and the optional serial carousel.
 * changeTool checks the tool number and its stand, takes over the main window's panels, and hands
 * off to sequence. sequence stops the spindle, confirms the chuck's state, puts the current tool
 * away (to its stand or by hand), and loads the new tool through loadTool; each step reports
 * failure by returning false. Once past the checks, finish undoes the change's state: it restores
 * the panels and the spindle, closes the tool cover and, after a stop, lets the operator say which
 * tool is in the chuck. chuckFlags carries the chuck dialog's answer for the manual steps.
 */
#include "toolchanger/tool_change.h"

#include <cmath>

#include "core/main_window_controls.h"
#include "core/number_format.h"

namespace vantor {

namespace {

// These are the panels disabled during a change; panelsEnabled_ keeps their earlier state at the
// same indices.
constexpr std::array<std::string_view, 6> kPanels{ctl::kJogPanel,         ctl::kSpindleCoolantPanel,
                                                  ctl::kSpeedsPanel,      ctl::kProgramPanel,
                                                  ctl::kJogSettingsPanel, ctl::kFeedOverridePanel};

// Time limits for the carousel to home and to fetch a pocket, and the pauses after a manual close
// and for the tool-sensor check.
constexpr double kCarouselHomeSeconds = 30;
constexpr double kCarouselFetchSeconds = 20;
constexpr double kManualCloseSettleSeconds = 0.5;
constexpr double kManualLoadSensorSeconds = 0.75;

std::string text(double number) {
    return numberInText(number);
}

}  // namespace

// ---- points

ToolChanger::Point ToolChanger::standPoint(int tool) {
    // A stand position is an offset from the machine reference. A carousel tool with no X stand
    // keeps the head's present X: reference X 100, stand X 0 and the head at X 42 give x = 42.
    const ToolEntry& t = entry(tool);
    Point p{reference(0) + t.standPosition[0], reference(1) + t.standPosition[1]};
    if (carouselTool(tool) && t.standPosition[0] == 0) p.x = present(0);
    return p;
}

ToolChanger::Point ToolChanger::exitPoint(int tool) {
    Point p = standPoint(tool);
    // With stand (10, 50), exit distance (0, -40) and clearance (0, -20), the exit point is (10,
    // 10) and the approach point (10, -10); in the carousel case the X offsets are dropped so that
    // X stays put.
    p.y += config().exitDistance[1];
    if (!(carouselTool(tool) && entry(tool).standPosition[0] == 0)) p.x += config().exitDistance[0];
    return p;
}

ToolChanger::Point ToolChanger::approachPoint(int tool) {
    Point p = exitPoint(tool);
    p.y += config().approachClearance[1];
    if (!(carouselTool(tool) && entry(tool).standPosition[0] == 0))
        p.x += config().approachClearance[0];
    return p;
}

double ToolChanger::standHeight(int tool) const {
    return reference(2) + entry(tool).standPosition[2];
}

double ToolChanger::exitHeight(int tool) const {
    return standHeight(tool) + config().exitDistance[2];
}

// ---- moves

// A stop requested during the change (the operator, a failed wait, a device error) ends it
// before its next move: the moves would otherwise run without their fault supervision.
bool ToolChanger::moveXY(Point to, double z) {
    if (p_.env.run.stopRequested) return false;
    const MachineConfig& c = config();
    // XY rapids use the X axis's acceleration and the configured X rapid speed divided by 60.
    return p_.motion.moveXYZAndWait(c.rapidAccel[0], c.rapidSpeed[0] / 60, to.x, to.y, z);
}

bool ToolChanger::moveZ(double z, bool manualLift) {
    if (p_.env.run.stopRequested) return false;
    const MachineConfig& c = config();
    // A manual lift uses Z's own acceleration, and every other Z move uses X's; X and Y stay where
    // they are.
    const double accel = manualLift ? c.rapidAccel[2] : c.rapidAccel[0];
    return p_.motion.moveXYZAndWait(accel, c.rapidSpeed[2] / 60, present(0), present(1), z);
}

// ---- the change

Outcome ToolChanger::changeTool(int newTool, bool atStand) {
    MotionEnvironment& env = p_.env;
    // Demo mode reports success without moving anything or touching the tool table.
    if (env.board.demoMode()) return Outcome::success();
    (void)p_.motion.ensureControllerEnabled();
    if (newTool > 100 || newTool < 0) {
        // No panel was touched yet: the end leaves them as they are.
        env.ui.systemMessageBox(
            {.title = env.dialogs.identity().title,
             .text = "Tool #" + text(newTool) + std::string(toolmsg::kOutOfRange)});
        env.run.stopRequested = true;
        // Cleared so that finish does not restart a spindle this call never stopped; finish still
        // closes the cover and asks which tool is held.
        spindleWasOn_ = false;
        return finish(true);
    }
    const MachineConfig& c = config();
    const ToolEntry& wanted = entry(newTool);
    // An automatic tool needs both X and Y stand positions unless it has a carousel slot; tool 0
    // is exempt.
    if (c.toolchangerPresent && newTool != 0 && wanted.autoChange &&
        (wanted.standPosition[0] == 0 || wanted.standPosition[1] == 0) &&
        wanted.carouselSlot == 0) {
        // The changer cannot fetch a tool it has no stand for. Nothing has moved and the chuck
        // still holds the tool it held, so there is nothing to identify; but a caller that
        // went on would cut with the old tool and its offsets.
        env.dialogs.showOperatorMessage(
            "Tool" + text(newTool) + std::string(toolmsg::kStandNotLearned), MessageLevel::Notice);
        env.run.stopRequested = true;
        // This returns without calling finish, since no panels were taken and there is no identify
        // prompt.
        return Outcome::failure(std::string(toolmsg::kChangeFailed));
    }

    // Set before disablePanels because finish restores the panels only when this flag is on.
    env.run.toolChangeInProgress = true;
    disablePanels();
    p_.motion.stopCheckDuringMove = true;
    spindleWasOn_ = false;
    const bool ok = sequence(newTool, atStand);
    return finish(!ok);
}

bool ToolChanger::sequence(int newTool, bool atStand) {
    MotionEnvironment& env = p_.env;
    const MachineConfig& c = config();
    const int toolAtStart = p_.tools.currentTool();
    // The head is already at the current tool's stand. The tool is released there and the new one
    // loaded, skipping the spindle stop and the empty-chuck check; spindleWasOn_ stays false, so
    // the spindle is not restarted.
    if (atStand) {
        if (!release(toolAtStart)) return false;
        return loadTool(newTool, toolAtStart);
    }
    spindleWasOn_ = p_.io.spindleIsOn();
    if (spindleWasOn_) p_.io.spindleOff(false);

    if (c.toolchangerPresent) {
        if (env.run.stopRequested) return false;
        // A serial changer that does not answer fails the change before any motion.
        if (c.serialToolchanger && !env.serial.toolchangerAnswering()) {
            env.dialogs.showOperatorMessage(toolmsg::kToolchangerSilent, MessageLevel::Notice);
            return false;
        }
        if (!p_.chuck.openToolCover()) return false;
        if (!emptyChuckCheck(newTool)) return false;
    }
    const int current = p_.tools.currentTool();
    // Asking for the tool already held succeeds after the checks, with no motion.
    if (current == newTool) return true;
    // Tool 0 means there is nothing to put away. An automatic tool goes back to its stand; any
    // other tool is unloaded by hand.
    if (c.toolchangerPresent && current != 0) {
        if (!p_.chuck.openToolCover()) return false;
        const bool put = entry(current).autoChange ? returnTool(current) : manualUnload(current);
        if (!put) return false;
    }
    return loadTool(newTool, toolAtStart);
}

bool ToolChanger::emptyChuckCheck(int newTool) {
    MotionEnvironment& env = p_.env;
    const MachineConfig& c = config();
    // This runs only while the table says the chuck is empty and an automatic change is involved.
    // Nothing in the loop changes the current tool, so it ends only through a return.
    while (p_.tools.currentTool() == 0 && (entry(0).autoChange || entry(newTool).autoChange)) {
        if (c.serialToolchanger) {
            env.serial.sendToToolchanger("chuckclose;");
            env.serial.sendToToolchanger("cleanoff;");
        } else {
            env.board.setToolBits(reg::kConeCleaner | reg::kChuckOpen, false);
        }
        if (!p_.chuck.waitDrawbarUp(kOpeningChuckStatus)) return false;
        if (!c.ignoreToolSensor) p_.chuck.extendSafetySlide(false);
        // The empty chuck is confirmed when no tool is sensed, the sensor is ignored, or there is
        // nothing to load. If a tool is sensed while the table says none, the operator is asked:
        // Yes repeats the close and check, any other answer fails the change.
        if (c.ignoreToolSensor || newTool == 0 || !p_.chuck.toolPresent()) {
            p_.chuck.retractSafetySlide();
            return true;
        }
        p_.chuck.retractSafetySlide();
        if (env.dialogs.showOperatorMessage(toolmsg::kToolInSpindle, MessageLevel::Question) !=
            MessageAnswer::Yes)
            return false;
    }
    return true;
}

bool ToolChanger::preApproach(int tool) {
    const MachineConfig& c = config();
    const Point target = approachPoint(tool);
    const Point now{present(0), present(1)};
    const double z = present(2);
    const bool keepX = carouselTool(tool) && entry(tool).standPosition[0] == 0;
    bool moveX = false;
    // One axis moves toward the approach point at the present Z. With an X clearance, X moves
    // first only when the target lies at larger X (for example, target 300 from 100); otherwise Y
    // moves. With only a Y clearance, X moves when the target is not at larger Y. With neither,
    // nothing moves.
    if (c.approachClearance[0] != 0) {
        moveX = target.x > now.x;
    } else if (c.approachClearance[1] != 0) {
        moveX = !(target.y > now.y);
    } else {
        return true;
    }
    if (moveX) {
        if (keepX) return true;
        return moveXY({target.x, now.y}, z);
    }
    return moveXY({now.x, target.y}, z);
}

bool ToolChanger::carouselFailure() {
    MotionEnvironment& env = p_.env;
    env.dialogs.showOperatorMessage(toolmsg::kCarouselFailure, MessageLevel::Error);
    // The controller refuses pockets after a position error until it is homed again.
    env.serial.setCarouselHomed(false);
    // The failure also reaches the flags that the chuck dialog shares.
    chuckFlags.abortRequested = true;
    return false;
}

bool ToolChanger::homeCarouselAndFetch(int tool) {
    SerialLinks& serial = p_.env.serial;
    // Homing happens only while the carousel is not marked homed; a failed homing ends the change
    // through carouselFailure.
    if (!serial.carouselHomed()) {
        serial.sendToToolchanger("home;");
        if (serial.waitToolchangerDone(kCarouselHomeSeconds) == DeviceWaitEnd::Failed)
            return carouselFailure();
        serial.setCarouselHomed(true);
    }
    // The fetch is sent without waiting; callers make the pre-approach move and then wait for it,
    // so the carousel and the head move together.
    serial.sendToToolchanger("gettool," + std::to_string(entry(tool).carouselSlot) + ";");
    return true;
}

bool ToolChanger::returnTool(int tool) {
    if (!moveZ(safeHeight())) return false;
    const bool carousel = carouselTool(tool);
    if (carousel && !homeCarouselAndFetch(tool)) return false;
    if (!preApproach(tool)) return false;
    if (carousel &&
        p_.env.serial.waitToolchangerDone(kCarouselFetchSeconds) == DeviceWaitEnd::Failed)
        return carouselFailure();
    if (!moveXY(approachPoint(tool), safeHeight())) return false;
    // The way in is taken at safe height; the tool goes down to exit height, slides into the stand
    // and drops to stand height only after the spindle has stopped.
    if (!moveXY(exitPoint(tool), safeHeight())) return false;
    p_.env.events.showStatus(toolmsg::kWaitingStatus);
    // The status line shows the wait and is cleared however the wait ends.
    const bool stopped = p_.chuck.waitSpindleStopped();
    p_.env.events.showStatus("");
    if (!stopped) return false;
    if (!moveZ(exitHeight(tool))) return false;
    if (!moveXY(standPoint(tool), exitHeight(tool))) return false;
    if (!moveZ(standHeight(tool))) return false;
    return release(tool);
}

bool ToolChanger::release(int tool) {
    RunState& run = p_.env.run;
    // The chuck opens with the tool seated in the stand, Z lifts clear and leaves it there, and
    // the chuck is closed empty before backing out to the approach point.
    if (run.stopRequested || !p_.chuck.openChuck()) return false;
    if (!moveZ(safeHeight())) return false;
    if (run.stopRequested || !p_.chuck.closeChuck(false)) return false;
    return moveXY(approachPoint(tool), safeHeight());
}

bool ToolChanger::manualUnload(int tool) {
    if (!moveZ(safeHeight(), true)) return false;
    // Without a pause for manual changes, the unload counts as done at safe height.
    if (!config().pauseForManualChange) return true;
    if (!moveXY(standPoint(tool), safeHeight())) return false;
    return manualAtStand(tool, false);
}

bool ToolChanger::manualAtStand(int tool, bool load) {
    MotionEnvironment& env = p_.env;
    const MachineConfig& c = config();
    const std::string number = text(tool);
    // The dialog repeats until OK comes with the sensor agreeing (a tool present after a load,
    // absent after an unload) or the operator aborts. Escape or the corner leaves both flags
    // false, so the dialog is shown again.
    for (;;) {
        p_.chuck.retractSafetySlide();
        // The flags are cleared before each showing, because the dialog sets them only on OK or
        // Cancel.
        chuckFlags = {};
        if (load)
            showChuckDialog("Load Tool " + number,
                            "The toolchanger requires you to manually LOAD tool" + number +
                                ".  Click OK when done.");
        else
            showChuckDialog("Unload Tool " + number,
                            "The toolchanger requires you to manually UNLOAD tool" + number +
                                ".  Click OK when done.");
        if (env.run.stopRequested) return false;
        // The chuck is closed after every showing, whatever the answer was.
        p_.chuck.commandClose();
        env.pause(kManualCloseSettleSeconds);
        p_.chuck.extendSafetySlide(false);
        if (load) {
            // A load polls for up to 0.75 s so that a freshly clamped tool has time to register.
            pollUntil(env.clock, kManualLoadSensorSeconds,
                      [&] { return c.ignoreToolSensor || p_.chuck.toolPresent(); });
        } else if (!c.ignoreToolSensor) {
            env.pause(kManualCloseSettleSeconds);
        }
        if (chuckFlags.abortRequested) {
            const SystemAnswer answer = env.ui.systemMessageBox(
                {.title = "Warning",
                 .text = std::string(load ? toolmsg::kAbortLoad : toolmsg::kAbortUnload),
                 .icon = SystemIcon::Warning,
                 .buttons = SystemButtons::YesNo,
                 .defaultAnswer = SystemAnswer::No});
            // Yes fails the change; No clears the request, and the loop shows the dialog again.
            if (answer == SystemAnswer::Yes) return false;
            chuckFlags.abortRequested = false;
        }
        if (chuckFlags.confirmed && (c.ignoreToolSensor || p_.chuck.toolPresent() == load))
            return true;
    }
}

bool ToolChanger::manualLoad(int newTool) {
    if (!moveZ(safeHeight(), true)) return false;
    if (!config().pauseForManualChange) return true;
    if (!moveXY(standPoint(newTool), safeHeight())) return false;
    return manualAtStand(newTool, true);
}

bool ToolChanger::askManualChange(int newTool, int toolAtStart) {
    MotionEnvironment& env = p_.env;
    // This path is used on machines without a changer. A new tool 0 means the operator only takes
    // out toolAtStart.
    const std::string prompt =
        newTool != 0 ? "Please load tool" + text(newTool) + " now.  Click OK to proceed."
                     : "Please UNLOAD tool" + text(toolAtStart) + " now.  Click OK to proceed.";
    for (;;) {
        if (!config().pauseForManualChange) return true;
        const SystemAnswer answer = env.ui.systemMessageBox({.title = "Load Tool" + text(newTool),
                                                             .text = prompt,
                                                             .icon = SystemIcon::Warning,
                                                             .buttons = SystemButtons::OkCancel});
        // Cancel asks whether to abort; No brings the load prompt back.
        if (answer == SystemAnswer::Ok) return true;
        const SystemAnswer abort =
            env.ui.systemMessageBox({.title = "Warning",
                                     .text = std::string(toolmsg::kAbortQuestion),
                                     .icon = SystemIcon::Warning,
                                     .buttons = SystemButtons::YesNo,
                                     .defaultAnswer = SystemAnswer::No});
        if (abort == SystemAnswer::Yes) return false;
    }
}

bool ToolChanger::loadTool(int newTool, int toolAtStart) {
    MotionEnvironment& env = p_.env;
    const MachineConfig& c = config();
    ToolTable& tools = p_.tools;
    // The old tool's offsets come off and the table shows no tool before anything moves, so any
    // failure from here leaves tool 0 recorded for finish's identify prompt.
    if (tools.currentTool() != 0) {
        tools.removeToolOffsets(tools.currentTool());
        tools.setCurrentTool(0);
    }
    const bool changer = c.toolchangerPresent;
    const auto finishLoad = [&] {
        tools.applyToolOffsets(newTool);
        tools.setCurrentTool(newTool);
        return true;
    };
    // With a changer, tool 0 needs no fetch; it is only recorded.
    if (newTool == 0 && changer) return finishLoad();
    if (changer && !p_.chuck.openToolCover()) return false;

    const bool automatic = entry(newTool).autoChange;
    // A manual tool on a changer machine is loaded through the chuck dialog at its stand.
    if (changer && !automatic) return manualLoad(newTool) && finishLoad();
    if (automatic) {
        if (!moveZ(safeHeight())) return false;
        const bool carousel = newTool != 0 && carouselTool(newTool);
        if (carousel && !homeCarouselAndFetch(newTool)) return false;
        if (changer) {
            if (!preApproach(newTool)) return false;
            if (!moveXY(approachPoint(newTool), safeHeight())) return false;
        }
        if (carousel &&
            env.serial.waitToolchangerDone(kCarouselFetchSeconds) == DeviceWaitEnd::Failed)
            return carouselFailure();
        // Tool 0 stays at the approach point; any other tool is brought over its stand at safe
        // height.
        if (newTool != 0 && !moveXY(standPoint(newTool), safeHeight())) return false;
    }
    // Without a changer the operator swaps the tool, after the automatic moves above when the
    // entry has autoChange.
    if (!changer) return askManualChange(newTool, toolAtStart) && finishLoad();

    // From here the change counts as failed unless the tool is clamped.
    if (env.run.stopRequested || !p_.chuck.openChuck()) return false;
    // After descending and clamping, the head leaves by exit height, exit point, safe height and
    // approach point, the reverse of returnTool's way in.
    if (automatic && !moveZ(standHeight(newTool))) return false;
    if (env.run.stopRequested || !p_.chuck.closeChuck(true)) return false;
    if (!moveZ(exitHeight(newTool))) return false;
    if (!moveXY(exitPoint(newTool), exitHeight(newTool))) return false;
    if (!moveZ(safeHeight())) return false;
    if (!moveXY(approachPoint(newTool), safeHeight())) return false;
    return finishLoad();
}

// ---- the end of every change

void ToolChanger::disablePanels() {
    for (std::size_t i = 0; i < kPanels.size(); ++i) {
        ControlState& panel = p_.mainWindow[kPanels[i]];
        // The earlier state is saved so that restorePanels gives back exactly what was enabled
        // before.
        panelsEnabled_[i] = panel.enabled;
        panel.enabled = false;
    }
}

void ToolChanger::restorePanels() {
    for (std::size_t i = 0; i < kPanels.size(); ++i)
        p_.mainWindow[kPanels[i]].enabled = panelsEnabled_[i];
}

Outcome ToolChanger::finish(bool failed) {
    MotionEnvironment& env = p_.env;
    // The flag is true only for changes that passed changeTool's checks and disabled the panels.
    const bool panelsTaken = env.run.toolChangeInProgress;
    p_.motion.stopCheckDuringMove = false;
    env.run.toolChangeInProgress = false;
    // A failure forces a stop, so the abort message and identify prompt below run.
    if (failed) env.run.stopRequested = true;
    // The spindle is restarted only if this change stopped it, no stop is pending, and it is not
    // already running.
    if (spindleWasOn_ && !env.run.stopRequested && !p_.io.spindleIsOn()) p_.io.spindleOn(false);
    if (panelsTaken) restorePanels();
    p_.chuck.closeToolCover();
    // This runs for a stop from a failure or from the operator alike.
    if (env.run.stopRequested) {
        env.dialogs.showMarkedMessage(toolmsg::kAborted, MessageLevel::Notice);
        identifyToolInChuck();
    }
    return failed ? Outcome::failure(std::string(toolmsg::kChangeFailed)) : Outcome::success();
}

// ---- the operator's say

void ToolChanger::identifyToolInChuck() {
    MotionEnvironment& env = p_.env;
    const std::string answer =
        env.dialogs.askNumber({.prompt = std::string(toolmsg::kIdentifyPrompt),
                               .initialText = std::to_string(p_.tools.currentTool()),
                               .tag = "9",
                               .title = std::string(toolmsg::kSelectToolTitle)});
    // An empty answer keeps the recorded tool.
    if (answer.empty()) return;
    const double number = leadingNumber(answer);
    // A non-integer is refused: 3.5 floors to 3, which differs from 3.5.
    if (number != std::floor(number) || !ToolTable::validTool(static_cast<int>(number))) {
        // The number indexes the tool table: one it does not have is refused, not stored.
        env.dialogs.showOperatorMessage("Tool #" + text(number) + std::string(toolmsg::kOutOfRange),
                                        MessageLevel::Notice);
        return;
    }
    // The number is recorded only after the operator confirms the warning.
    if (env.dialogs.showMarkedMessage(toolmsg::kIdentifyWarning, MessageLevel::Question) ==
        MessageAnswer::Yes)
        p_.tools.setCurrentTool(static_cast<int>(number));
}

void ToolChanger::showChuckDialog(std::string_view title, std::string_view prompt) {
    MotionEnvironment& env = p_.env;
    // The dialog writes into chuckFlags and lives only until the modal window returns.
    ChuckDialog dialog(env, p_.chuck, chuckFlags);
    dialog.load(title, prompt);
    env.ui.showModalWindow(dialog);
}

}  // namespace vantor
