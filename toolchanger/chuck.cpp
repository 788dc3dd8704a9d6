/*
 * Drives the toolchanger's chuck, drawbar, safety slide, cone cleaner and tool cover. The board
 * path sets bits on the motion board's tool port and the serial path sends text commands to the
 * toolchanger, chosen by serial(). Sensor waits go through waitFor, which supervises the wait with
 * a stop check and a fault check. On failure waitFor sets run.stopRequested and shows a notice.
 * closeChuck loops until the drawbar and tool sensor agree, ends the program, or retries after
 * reopening. On a demo card without the serial link the drawbar and spindle waits succeed at once.
 */
#include "toolchanger/chuck.h"

#include <string>

#include "platform/supervised_wait.h"

namespace vantor {

namespace {

constexpr double kOpenSettleSeconds = 0.25;
constexpr double kEmptyCloseSettleSeconds = 0.5;
constexpr double kRetryReopenSeconds = 2;
constexpr double kDialogOpenSlideSeconds = 0.5;

}  // namespace

// The tool port's input byte. The reg masks each pick one sensor bit out of it.
std::uint8_t Chuck::toolInputs() {
    return static_cast<std::uint8_t>(env_.board.readPort(env_.board.toolPort()));
}

bool Chuck::drawbarNotDown() {
    return (toolInputs() & reg::kDrawbarNotDown) != 0;
}

bool Chuck::drawbarNotUp() {
    return (toolInputs() & reg::kDrawbarNotUp) != 0;
}

// True only when the condition was reached. A stop adds the operator note to the message; a
// timeout or fault shows the failure text alone.
bool Chuck::waitFor(double limit, std::string_view failure, const std::function<bool()>& reached) {
    // The window stays alive while the machine is waited for.
    const WaitEnd end = superviseUntil(
        env_.clock, env_.ui,
        {.stop = [this] { return env_.run.stopButtonPressed || motion_.stopGesture(); },
         // A serial toolchanger that does not answer confirms nothing: its questions read "no"
         // for every position, so the wait fails at once instead of trusting them.
         .fault = [this] { return serial() && !env_.serial.toolchangerAnswering(); },
         .limitSeconds = limit},
        reached);
    if (end == WaitEnd::Reached) return true;
    env_.run.stopRequested = true;
    env_.dialogs.showOperatorMessage(
        std::string(failure) + (end == WaitEnd::Stopped ? "  Stopped by the operator." : ""),
        MessageLevel::Notice);
    return false;
}

bool Chuck::waitSpindleStopped() {
    // A demo card reads 0 everywhere: there is no spindle to wait for.
    if (env_.board.demoMode() && !serial()) return true;
    // The serial path asks the toolchanger; the board path reads the spindle-stopped bit.
    return waitFor(kSpindleStopWaitLimitSeconds, "The spindle did not stop.", [this] {
        if (serial()) return !env_.serial.queryToolchanger("spindlestopped;", 'n');
        return (toolInputs() & reg::kSpindleStopped) != 0;
    });
}

// A non-HSK chuck also retracts the safety slide. Both paths start the cone cleaner with the
// opening. The board path ORs into the present outputs, so other output bits keep their state.
void Chuck::commandOpen() {
    if (serial()) {
        if (!hsk()) env_.serial.sendToToolchanger("safetyretract;");
        env_.serial.sendToToolchanger("chuckopen;");
        env_.serial.sendToToolchanger("cleanon;");
        return;
    }
    std::uint8_t out = env_.board.toolOutputs() | reg::kConeCleaner | reg::kChuckOpen;
    if (!hsk()) out = static_cast<std::uint8_t>(out & ~reg::kSafetySlide);
    env_.board.setToolOutputs(out);
}

bool Chuck::openChuck() {
    commandOpen();
    env_.events.showStatus(kOpeningChuckStatus);
    // The drawbar-not-down input is cleared once the chuck is open, so the board path waits for
    // that bit to clear.
    const bool down = env_.board.demoMode() && !serial()
                          ? true
                          : waitFor(kDrawbarWaitLimitSeconds, "The chuck did not open.", [this] {
                                if (serial())
                                    return !env_.serial.queryToolchanger("drawbarnotdown;", 'y');
                                return !drawbarNotDown();
                            });
    env_.events.showStatus("");
    if (!down) {
        // The chuck output stays as it is (the operator sees where the drawbar stands); the
        // cone air has nothing to clean.
        if (serial())
            env_.serial.sendToToolchanger("cleanoff;");
        else
            env_.board.setToolBits(reg::kConeCleaner, false);
        return false;
    }
    // The settle pause is doubled for HSK: 0.25 s + 0.25 s = 0.5 s.
    env_.pause(kOpenSettleSeconds);
    if (hsk()) env_.pause(kOpenSettleSeconds);
    return true;
}

// The board path clears the chuck and cleaner bits only, leaving the safety slide as it was.
void Chuck::commandClose() {
    if (serial()) {
        env_.serial.sendToToolchanger("cleanoff;");
        env_.serial.sendToToolchanger("chuckclose;");
        return;
    }
    env_.board.setToolBits(reg::kConeCleaner | reg::kChuckOpen, false);
}

bool Chuck::waitDrawbarUp(std::string_view status) {
    env_.events.showStatus(status);
    const bool up = env_.board.demoMode() && !serial()
                        ? true
                        : waitFor(kDrawbarWaitLimitSeconds, "The chuck did not close.", [this] {
                              if (serial())
                                  return !env_.serial.queryToolchanger("drawbarnotup;", 'y');
                              return !drawbarNotUp();
                          });
    env_.events.showStatus("");
    return up;
}

void Chuck::endProgram() {
    env_.run.stopRequested = true;
    env_.events.requestExit(ExitReason::ChuckNotConfirmed);
}

bool Chuck::closeChuck(bool expectTool) {
    const MachineConfig& c = env_.config();
    for (;;) {
        commandClose();
        bool confirmed = waitDrawbarUp(kClosingChuckStatus);
        if (confirmed) {
            // Once the drawbar is up, a non-HSK chuck extends the safety slide before the tool
            // sensor is checked.
            if (!hsk()) {
                if (serial())
                    env_.serial.sendToToolchanger("safetyextend;");
                else
                    env_.board.setToolBits(reg::kSafetySlide, true);
            }
            if (!expectTool) env_.pause(kEmptyCloseSettleSeconds);
            // Unless the sensor is ignored, the tool sensor must match expectTool within
            // kToolSensorCheckSeconds. An empty close first waits 0.5 s.
            confirmed = pollUntil(env_.clock, kToolSensorCheckSeconds, [&] {
                return c.ignoreToolSensor || toolPresent() == expectTool;
            });
        }
        if (confirmed) {
            // After an empty close, a non-HSK chuck retracts the slide again.
            if (!expectTool && !hsk()) {
                if (serial())
                    env_.serial.sendToToolchanger("safetyretract;");
                else
                    env_.board.setToolBits(reg::kSafetySlide, false);
            }
            return true;
        }
        const std::string& title = env_.dialogs.identity().title;
        // Expecting no tool but still sensing one, or a drawbar that never rose, ends the program
        // with no retry offered.
        if (!expectTool) {
            env_.log.logErrorBlock(kEjectFailure);
            env_.ui.systemMessageBox(
                {.title = title, .text = std::string(kEjectFailure), .icon = SystemIcon::Critical});
            endProgram();
            return false;
        }
        env_.log.logErrorBlock(kLoadFailureRetry);
        const SystemAnswer answer =
            env_.ui.systemMessageBox({.title = title,
                                      .text = std::string(kLoadFailureRetry),
                                      .icon = SystemIcon::Warning,
                                      .buttons = SystemButtons::YesNo,
                                      .defaultAnswer = SystemAnswer::No});
        // No is the default. Anything but Yes ends the program and returns false; Yes reopens the
        // chuck, waits 2 s and loops back to close again.
        if (answer != SystemAnswer::Yes) {
            endProgram();
            return false;
        }
        // The operator chose to go on: the failed wait's stop no longer holds, so the moves
        // after a successful retry run supervised (a stop request switches supervision off).
        env_.run.stopRequested = false;
        commandOpen();
        env_.pause(kRetryReopenSeconds);
    }
}

bool Chuck::openToolCover() {
    // Only an HSK chuck has a cover. The serial path returns true without checking the cover
    // sensor, and a demo card does not wait either.
    if (!hsk()) return true;
    if (serial()) {
        env_.serial.sendToToolchanger("safetyextend;");
        return true;
    }
    env_.board.setToolBits(reg::kSafetySlide, true);
    if (env_.board.demoMode()) return true;
    return waitFor(kToolCoverWaitLimitSeconds, "The tool cover did not open.",
                   [this] { return (toolInputs() & reg::kToolCoverOpen) != 0; });
}

void Chuck::closeToolCover() {
    if (!hsk()) return;
    if (serial()) {
        env_.serial.sendToToolchanger("safetyretract;");
        return;
    }
    env_.board.setToolBits(reg::kSafetySlide, false);
}

void Chuck::dialogOpen() {
    // The path is chosen by whether the serial link is up, not by serial(). The serial path always
    // retracts the slide and waits 0.5 s before opening. The board path opens the chuck with the
    // cleaner off.
    if (env_.serial.toolchangerLinkUp()) {
        env_.serial.sendToToolchanger("safetyretract;");
        env_.pause(kDialogOpenSlideSeconds);
        env_.serial.sendToToolchanger("chuckopen;");
        return;
    }
    std::uint8_t out = env_.board.toolOutputs() | reg::kChuckOpen;
    if (!hsk()) out = static_cast<std::uint8_t>(out & ~reg::kSafetySlide);
    env_.board.setToolOutputs(static_cast<std::uint8_t>(out & ~reg::kConeCleaner));
}

void Chuck::dialogClose() {
    if (env_.serial.toolchangerLinkUp()) {
        env_.serial.sendToToolchanger("chuckclose;");
        return;
    }
    // Chuck and cleaner are switched off; a non-HSK chuck also has its safety slide cleared.
    std::uint8_t out = env_.board.toolOutputs() & ~reg::kChuckOpen & ~reg::kConeCleaner;
    if (!hsk()) out = static_cast<std::uint8_t>(out & ~reg::kSafetySlide);
    env_.board.setToolOutputs(static_cast<std::uint8_t>(out));
}

}  // namespace vantor
