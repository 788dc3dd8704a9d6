/*
 * Drives one motion chip per axis through two card ports: a status and command port, and the data
 * port beside it. Every command and data byte waits first for the chip's busy bit to clear. Words
 * go as their low 16 bits, high byte first, and longs go as four bytes, high byte first.
 * Positions, velocities and accelerations are converted between user units and chip values with
 * the configured axis scale, then loaded as trajectories, filter gains and error limits. A ready
 * wait that times out marks its chip in silent_, which later waits consult until
 * initializeController clears it. initializeController resets or rearms each present axis and
 * drops to demo mode when one does not answer.
 */
#include "motion/motion_chips.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantor {

namespace {

// A speed in user units times axisScale times this gives the chip value: scale 1000 and velocity 5
// give 5 x 1000 x 22.347776 = 111738.88, which loadTrajectory rounds up to 111739.
constexpr double kVelocityUnit = 22.347776;           // 65536 x 0.000341 s
// Same for accelerations: scale 1000 and acceleration 10 give 76.206, which loadTrajectory sends
// as 77.
constexpr double kAccelerationUnit = 0.007620591616;  // 65536 x 0.000341^2
constexpr double kLimitedWaitSeconds = 2.0;
constexpr double kShortWaitSeconds = 0.05;
constexpr double kResetAnswerSeconds = 2.0;
constexpr double kRearmReadySeconds = 3.0;
constexpr double kSettleSeconds = 2.0;
constexpr std::int32_t kParkedBreakpoint = 0x3FFFFFFF;

// Converted values beyond what a chip register holds are held at its ends.
std::int32_t toChip(double value) {
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    // With NaN the clamp would hand NaN to the cast, so it maps to 0 instead; infinities land on
    // the clamp ends.
    if (std::isnan(value)) return 0;
    return static_cast<std::int32_t>(std::clamp(value, low, high));
}

std::int32_t roundedToEven(double value) {
    return toChip(std::nearbyint(value));
}
// Rounds toward +infinity, so any positive fraction gives at least 1: 0.2 gives 1, and -0.7 gives
// 0.
std::int32_t roundedUp(double value) {
    return toChip(std::ceil(value));
}

}  // namespace

// Example: -2 gives FF FF FF FE, and joinLong turns the same bytes back into -2.
std::array<std::uint8_t, 4> splitLong(std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
            static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)};
}

// Inverse of splitLong: b[0] is the most significant byte, and the assembled unsigned value is
// read back as two's complement.
std::int32_t joinLong(const std::array<std::uint8_t, 4>& b) {
    const std::uint32_t u =
        std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    return static_cast<std::int32_t>(u);
}

// True when any of the four axes was marked silent by a timed-out ready wait since the last
// initializeController.
bool MotionChips::anyNotAnswering() const {
    for (bool s : silent_)
        if (s) return true;
    return false;
}

// axis & 3 keeps the index inside silent_'s four entries. An already silent chip gets no wait at
// all unless the wait is limited. Unlimited waits last kSilentChipSeconds; limited ones last 2 s,
// or 0.05 s with chipWaitShort. Only a timed-out unlimited wait marks the chip silent, so the
// bounded waits used while resetting or quietening chips never do.
bool MotionChips::waitChipReady(int axis) {
    const auto a = static_cast<std::size_t>(axis & 3);
    if (silent_[a] && !chipWaitLimited) return false;
    const double limit = !chipWaitLimited ? kSilentChipSeconds
                         : chipWaitShort  ? kShortWaitSeconds
                                          : kLimitedWaitSeconds;
    const bool ready = pollUntil(env_.clock, limit, [&] {
        return (env_.board.readPort(statusPort(axis)) & lm629::kBusy) == 0;
    });
    if (!ready && !chipWaitLimited) silent_[a] = true;
    return ready;
}

void MotionChips::writeCommand(int axis, std::uint8_t code) {
    (void)waitChipReady(axis);
    env_.board.writePort(statusPort(axis), code);
}

void MotionChips::writeByte(int axis, std::uint8_t byte) {
    (void)waitChipReady(axis);
    env_.board.writePort(dataPort(axis), byte);
}

// Only the low 16 bits go, high byte first: 0x002A sends 0x00 then 0x2A, and 3000 sends 0x0B then
// 0xB8.
void MotionChips::writeWord(int axis, std::int32_t value) {
    const auto bytes = splitLong(value);
    writeByte(axis, bytes[2]);
    writeByte(axis, bytes[3]);
}

void MotionChips::writeLong(int axis, std::int32_t value) {
    for (std::uint8_t byte : splitLong(value))
        writeByte(axis, byte);
}

// Sends the read command, then takes four data bytes, each after its own ready wait, most
// significant first.
std::int32_t MotionChips::readLong(int axis, std::uint8_t command) {
    writeCommand(axis, command);
    std::array<std::uint8_t, 4> bytes{};
    for (std::uint8_t& byte : bytes) {
        (void)waitChipReady(axis);
        byte = static_cast<std::uint8_t>(env_.board.readPort(dataPort(axis)));
    }
    return joinLong(bytes);
}

// Reads the status port directly with no ready wait, so it answers even while the chip is busy.
std::uint8_t MotionChips::readStatus(int axis) {
    return static_cast<std::uint8_t>(env_.board.readPort(statusPort(axis)));
}

// Reads the chip's two-byte signals word, high byte first, and tests its filter-updated bit. Demo
// mode and absent axes return false without touching the card.
bool MotionChips::chipWasReset(int axis) {
    if (env_.board.demoMode() || !env_.axisPresent(axis)) return false;
    writeCommand(axis, lm629::kReadSignals);
    std::array<std::uint8_t, 2> bytes{};
    for (std::uint8_t& byte : bytes) {
        (void)waitChipReady(axis);
        byte = static_cast<std::uint8_t>(env_.board.readPort(dataPort(axis)));
    }
    const auto signals = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    return (signals & lm629::kSignalFilterUpdated) == 0;
}

std::int32_t MotionChips::readRealPositionCounts(int axis) {
    return readLong(axis, lm629::kReadRealPosition);
}

std::int32_t MotionChips::readDesiredPositionCounts(int axis) {
    return readLong(axis, lm629::kReadDesiredPosition);
}

// Counts divided by the axis scale: 5000 counts at scale 1000 give 5.0. Absent axes (scale 0)
// return 0 before the division. Unlike desiredPosition, this has no demo-mode check.
double MotionChips::realPosition(int axis) {
    if (!env_.axisPresent(axis)) return 0;
    return readRealPositionCounts(axis) /
           static_cast<double>(env_.config().axisScale[static_cast<std::size_t>(axis)]);
}

double MotionChips::desiredPosition(int axis) {
    if (env_.board.demoMode() || !env_.axisPresent(axis)) return 0;
    return readDesiredPositionCounts(axis) /
           static_cast<double>(env_.config().axisScale[static_cast<std::size_t>(axis)]);
}

// Chip velocity units per user velocity unit; it is negative for a negative scale, which callers
// strip with fabs.
double MotionChips::velocityFactor(int axis) const {
    return env_.config().axisScale[static_cast<std::size_t>(axis)] * kVelocityUnit;
}

double MotionChips::accelerationFactor(int axis) const {
    return env_.config().axisScale[static_cast<std::size_t>(axis)] * kAccelerationUnit;
}

// Converted values round up, so a tiny nonzero rate still reaches the chip as 1. fabs on the
// factors keeps the rates positive for a negative scale, while the target position keeps the
// scale's sign.
bool MotionChips::loadTrajectory(int axis, double acceleration, double velocity, double position) {
    if (env_.board.demoMode() || !env_.axisPresent(axis)) return false;
    const std::int32_t chipAcceleration =
        roundedUp(acceleration * std::fabs(accelerationFactor(axis)));
    const std::int32_t chipVelocity = roundedUp(velocity * std::fabs(velocityFactor(axis)));
    // The chip never gets an acceleration above its velocity value: with scale 1000, acceleration
    // 10 and velocity 5 this is min(77, 111739) = 77.
    const std::int32_t sentAcceleration = std::min(chipAcceleration, chipVelocity);
    // A velocity that converts to 0, with an acceleration that is not negative, returns false
    // before anything is written.
    if (sentAcceleration == 0 && chipVelocity == 0) return false;

    // Events and breakpoints are cleared before the new trajectory is loaded.
    clearChipEvents(axis);
    writeCommand(axis, lm629::kLoadTrajectory);
    // Tests the unconverted acceleration: a zero acceleration sends the control word without an
    // acceleration value.
    if (acceleration != 0) {
        writeWord(axis, 0x002A);
        writeLong(axis, sentAcceleration);
    } else {
        writeWord(axis, 0x000A);  // the last acceleration stays
    }
    writeLong(axis, chipVelocity);
    // Absolute target in counts, rounded to even with the signed scale: position 2.5 at scale 1
    // gives 2.
    writeLong(axis,
              roundedToEven(env_.config().axisScale[static_cast<std::size_t>(axis)] * position));
    return true;
}

// Unlike loadTrajectory, this resets only the interrupt flags, rounds every value to even rather
// than up, and always sends the acceleration without capping it. It also starts nothing.
void MotionChips::loadRelativeTrajectory(int axis, double acceleration, double velocity,
                                         double distance) {
    if (env_.board.demoMode() || !env_.axisPresent(axis)) return;
    writeCommand(axis, lm629::kResetInterrupts);
    writeWord(axis, 0x0000);
    writeCommand(axis, lm629::kLoadTrajectory);
    writeWord(axis, 0x002B);
    writeLong(axis, roundedToEven(acceleration * std::fabs(accelerationFactor(axis))));
    writeLong(axis, roundedToEven(velocity * std::fabs(velocityFactor(axis))));
    writeLong(axis,
              roundedToEven(env_.config().axisScale[static_cast<std::size_t>(axis)] * distance));
}

// Skipped in demo mode and for absent axes, which also covers the start that stopAxis and moveAxis
// issue through it.
void MotionChips::startMotion(int axis) {
    if (env_.board.demoMode() || !env_.axisPresent(axis)) return;
    writeCommand(axis, lm629::kStartTrajectory);
}

// No demo-mode or presence check here: the control word and the start command are always written.
void MotionChips::motorOff(int axis) {
    writeCommand(axis, lm629::kLoadTrajectory);
    writeWord(axis, 0x0100);
    writeCommand(axis, lm629::kStartTrajectory);
}

// abrupt picks one of the two control words. The start goes through startMotion, so in demo mode
// or for an absent axis only the control word is written.
void MotionChips::stopAxis(int axis, bool abrupt) {
    writeCommand(axis, lm629::kLoadTrajectory);
    writeWord(axis, abrupt ? 0x0200 : 0x0400);
    startMotion(axis);
}

// Uses the gains stored for this axis in the configuration.
void MotionChips::loadFilter(int axis) {
    const ServoGains& g = env_.config().servoGains[static_cast<std::size_t>(axis)];
    loadFilter(axis, g.kp, g.ki, g.kd, g.il);
}

// Each gain is rounded to even and sent as a 16-bit word, so kp 30.5 goes as 30 (0x00 0x1E). Only
// demo mode is checked, so absent axes are written too.
void MotionChips::loadFilter(int axis, double kp, double ki, double kd, double il) {
    if (env_.board.demoMode()) return;
    writeCommand(axis, lm629::kLoadFilter);
    writeWord(axis, 0x000F);  // derivative every sample; kp, ki, kd and il follow
    for (double gain : {kp, ki, kd, il})
        writeWord(axis, roundedToEven(gain));
    writeCommand(axis, lm629::kUpdateFilter);
}

// Skipped only in demo mode; absent axes still get the write.
void MotionChips::loadStopErrorLimit(int axis, int counts) {
    if (env_.board.demoMode()) return;
    writeCommand(axis, lm629::kLoadErrorForStop);
    writeWord(axis, counts);
}

// Repeats the whole sequence for up to kSettleSeconds (2 s), until the status reads 0x00 or 0x80
// or the ready waits have marked the chip silent. Each pass masks all interrupts, parks both
// breakpoints at kParkedBreakpoint and resets every flag.
void MotionChips::clearChipEvents(int axis) {
    // A chip that keeps a flag up is left to the supervision rather than waited on forever.
    (void)pollUntil(
        env_.clock, kSettleSeconds,
        [&] {
            writeCommand(axis, lm629::kMaskInterrupts);
            writeWord(axis, 0x0000);
            // Parked breakpoints keep the breakpoint flag from rising during normal work.
            writeCommand(axis, lm629::kBreakpointAbsolute);
            writeLong(axis, kParkedBreakpoint);
            writeCommand(axis, lm629::kBreakpointRelative);
            writeLong(axis, kParkedBreakpoint);
            writeCommand(axis, lm629::kResetInterrupts);
            writeWord(axis, 0x0000);
            // Five ready waits come before the status is read, so the read follows the chip
            // through the commands just sent.
            for (int i = 0; i < 5; ++i)
                (void)waitChipReady(axis);
            const std::uint8_t status = readStatus(axis);
            return status == 0x00 || status == 0x80 || notAnswering(axis);
        },
        0.0);
}

void MotionChips::maskAndResetEvents(int axis) {
    writeCommand(axis, lm629::kMaskInterrupts);
    writeWord(axis, 0x0000);
    writeCommand(axis, lm629::kResetInterrupts);
    writeWord(axis, 0x0000);
    for (int i = 0; i < 5; ++i)
        (void)waitChipReady(axis);
}

std::uint8_t MotionChips::resetEvents(int axis, std::uint16_t keep) {
    if (env_.board.demoMode()) return 0;
    writeCommand(axis, lm629::kResetInterrupts);
    writeWord(axis, keep);
    for (int i = 0; i < 5; ++i)
        (void)waitChipReady(axis);
    return readStatus(axis);
}

// Repeats maskAndResetEvents for up to kSettleSeconds, until the status is one of settled or the
// chip is marked silent. The poll's result is ignored, so a chip that never settles is simply
// left.
void MotionChips::resetEventsUntil(int axis, std::initializer_list<std::uint8_t> settled) {
    (void)pollUntil(
        env_.clock, kSettleSeconds,
        [&] {
            maskAndResetEvents(axis);
            const std::uint8_t status = readStatus(axis);
            return std::find(settled.begin(), settled.end(), status) != settled.end() ||
                   notAnswering(axis);
        },
        0.0);
}

// Issues the define-home command six times. Absent axes are skipped, but demo mode is not checked
// here.
void MotionChips::defineHome(int axis) {
    if (!env_.axisPresent(axis)) return;
    for (int i = 0; i < 6; ++i)
        writeCommand(axis, lm629::kDefineHome);
}

void MotionChips::moveAxis(int axis, double acceleration, double velocity, double position) {
    loadTrajectory(axis, acceleration, velocity, position);
    startMotion(axis);
}

// Builds two texts for the same fault: a log block with single line breaks, and a dialog message
// that starts with a "~" line and has blank lines between paragraphs. Axis 0 is reported as the
// whole servo controller; other axes are reported by their 1-based number, so axis 2 reads as AXIS
// 3.
void MotionChips::reportChipNotAnswering(int axis) {
    std::string lines;
    std::string message = "~\r\n";
    if (axis == 0) {
        lines =
            "Error communicating with the servo controller.\r\nMake sure the controller power is "
            "turned on. \r\n"
            "Make sure the PCI card drivers are properly installed.\r\nCheck that all cables are "
            "connected "
            "securely.\r\nInterface will run in demo mode until re-started.";
        message +=
            "Error communicating with the servo controller.\r\n\r\nMake sure the controller power "
            "is turned "
            "on. \r\nMake sure the PCI card drivers are properly installed.\r\nCheck that all "
            "cables are "
            "connected securely.\r\n\r\nInterface will run in demo mode until re-started.";
    } else {
        const std::string n = std::to_string(axis + 1);
        lines = "Error communicating with controller AXIS " + n +
                ".\r\nCheck the scale factors in Setup and make\r\nsure all cables are connected "
                "securely.\r\n"
                "Interface will run in demo mode until re-started.";
        message +=
            "Error communicating with controller AXIS " + n +
            ".\r\n\r\nCheck the scale factors in Setup and make\r\nsure all cables are connected "
            "securely.\r\n\r\nInterface will run in demo mode until re-started.";
    }
    env_.log.logErrorBlock(lines);
    env_.dialogs.showMarkedMessage(message, MessageLevel::Notice);
}

// Outside demo mode the chip is reset repeatedly, 0.1 s apart, until its status reads 0x84 or 0xC4
// or 2 s have passed. A chip that never reaches either is reported, demo mode begins and false is
// returned. In demo mode the reset is skipped, the loads below return without writing, and the
// result is true.
bool MotionChips::resetAxisChip(int axis) {
    if (!env_.board.demoMode()) {
        const double start = env_.clock.monotonicSeconds();
        std::uint8_t status = 0;
        do {
            // Only the ready wait before the reset command is bounded (2 s), so it never marks the
            // chip silent; later waits are unbounded again.
            chipWaitLimited = true;
            writeCommand(axis, lm629::kReset);
            chipWaitLimited = false;
            env_.pause(0.1);
            status = readStatus(axis);
        } while (status != 0x84 && status != 0xC4 &&
                 env_.clock.monotonicSeconds() - start < kResetAnswerSeconds);
        if (status != 0x84 && status != 0xC4) {
            reportChipNotAnswering(axis);
            env_.board.enterDemoMode();
            return false;
        }
        // Interrupts are then masked and reset until the status reads 0x80 or 0xC0.
        resetEventsUntil(axis, {0x80, 0xC0});
    }
    loadStopErrorLimit(axis, kStopErrorLimitCounts);
    loadFilter(axis);
    // With scale 1000 this sends acceleration 77, velocity 111739 and target 0.
    moveAxis(axis, 10, 5, 0);  // the servo holds where it stands
    return true;
}

// Used when positions are kept: the chip is not reset, so its counters stay. The busy bit is
// polled directly for up to 3 s without waitChipReady, so silent_ is not touched. A chip that
// stays busy gets an operator message and false, and demo mode is left to the caller.
bool MotionChips::rearmAxisChip(int axis) {
    const bool ready = pollUntil(env_.clock, kRearmReadySeconds,
                                 [&] { return (readStatus(axis) & lm629::kBusy) == 0; });
    if (!ready) {
        env_.dialogs.showOperatorMessage(
            "Error communicating with controller.  Check the cables and make sure the controller "
            "power is on.",
            MessageLevel::Notice);
        return false;
    }
    motorOff(axis);
    // Accepts more settled statuses than resetAxisChip does: 0x00 and 0x40 as well as 0x80 and
    // 0xC0.
    resetEventsUntil(axis, {0x00, 0x40, 0x80, 0xC0});
    loadStopErrorLimit(axis, kStopErrorLimitCounts);
    loadFilter(axis);
    moveAxis(axis, 10, 5, realPosition(axis));  // hold the actual position
    env_.pause(0.01);
    readStatus(axis);
    return true;
}

// The brake goes on and the control register is blanked before any chip is touched. The amplifiers
// are enabled and the brake released only after every present axis has answered. silent_ is
// cleared, so chips marked silent earlier are waited on again.
void MotionChips::initializeController(bool keepPositions, bool skipEnable) {
    io_.engageBrake();
    env_.board.blankControlRegister();
    env_.pause(0.05);
    silent_ = {};
    for (int axis = 0; axis < 4; ++axis) {
        if (!env_.axisPresent(axis)) {
            // A chip without a motor is quietened; there may be no chip at all, so no wait is long.
            chipWaitLimited = chipWaitShort = true;
            writeCommand(axis, lm629::kReset);
            maskAndResetEvents(axis);
            // Both flags go back to false, so present axes get unbounded waits.
            chipWaitLimited = chipWaitShort = false;
            continue;
        }
        // With keepPositions the chip is rearmed and holds its current position; otherwise it is
        // reset and its position counters restart.
        const bool answered = keepPositions ? rearmAxisChip(axis) : resetAxisChip(axis);
        if (!answered) {
            // Demo mode writes nothing more to the card, the exit's outputs off among it: the
            // tool outputs (the chuck in a tool change) go off now, while the card still takes
            // them.
            env_.board.setToolOutputs(0);
            env_.board.enterDemoMode();
            env_.events.notifyDemoModeEntered("axis " + std::to_string(axis + 1) +
                                              " controller not answering");
            env_.events.notifyControllerInitialised();
            // Later axes are not initialised, the amplifiers are not enabled and the brake stays
            // engaged.
            return;
        }
        loadFilter(axis);
        loadStopErrorLimit(axis, kStopErrorLimitCounts);
    }
    // With skipEnable the brake stays engaged and the amplifiers are not enabled.
    if (!skipEnable) {
        io_.enableAmplifiers();
        io_.releaseBrake();
    }
    env_.events.notifyControllerInitialised();
}

}  // namespace vantor
