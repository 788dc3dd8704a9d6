/*
 * Drives the card's switched outputs and reads its digital inputs for the motion code, always
 * through the environment's board, so every output change rewrites a shadow byte and in demo mode
 * every read gives 0. Starting and stopping the spindle ties the spindle bit to the door lock, the
 * safety slide, serial toolchanger commands and a configured spin-up or spin-down pause. The speed
 * goes out as one of four codes chosen by the spindle configuration. Switch and probe inputs are
 * read many times and voted, so one noisy read does not decide them.
 */
#include "motion/machine_io.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vantor {

namespace {

// The longest the shield is polled for closed and locked before the spindle starts anyway or the
// check fails.
constexpr double kShieldWaitSeconds = 0.75;
constexpr double kSlideExtendWaitSeconds = 0.8;
constexpr double kSlideRetractWaitSeconds = 0.4;
constexpr double kSlideSettleSeconds = 0.5;
constexpr std::uint8_t kNoToolInput = 0x01;        // tool inputs bit 0: no tool in the chuck
constexpr std::uint8_t kSafetySlideOutput = 0x08;  // tool outputs bit 3
// A home switch counts as made only when all of these reads agree.
constexpr int kHomeSwitchReads = 1000;
// The probe is decided by a majority of these reads.
constexpr int kProbeReads = 100;

// Mirrors the byte, bit 0 to bit 7 and so on: 0x80 gives 0x01 and 0x03 gives 0xC0.
std::uint8_t reversedBits(std::uint8_t v) {
    std::uint8_t r = 0;
    for (int bit = 0; bit < 8; ++bit)
        if ((v & (1u << bit)) != 0) r = static_cast<std::uint8_t>(r | (0x80u >> bit));
    return r;
}

}  // namespace

// A pulse: momentary and constant enable go on together, after 70 ms the momentary bit drops while
// constant stays, then 100 ms pass before the caller continues.
void MachineIo::enableAmplifiers() {
    ControllerBoard& b = env_.board;
    b.setControlBits(reg::kEnableMomentary | reg::kEnableConstant, true);
    env_.pause(0.07);
    b.setControlBits(reg::kEnableMomentary, false);
    env_.pause(0.1);
}

void MachineIo::releaseBrake() {
    env_.board.setControlBits(reg::kBrakeRelease, true);
    env_.pause(0.05);
}

void MachineIo::engageBrake() {
    // Demo mode returns before the shadow changes, so the shadow keeps its release bit.
    if (env_.board.demoMode()) return;
    env_.board.setControlBits(reg::kBrakeRelease, false);
    env_.pause(0.1);
}

void MachineIo::controlOutputsOff() {
    if (env_.board.demoMode()) return;
    // Every control output goes off in one write, followed by 0.2 s to settle.
    env_.board.setControlOutputs(0);
    env_.pause(0.2);
}

bool MachineIo::spindleIsOn() const {
    // Read from the shadow byte, not the register, so it also answers in demo mode.
    return (env_.board.controlOutputs() & reg::kSpindle) != 0;
}

void MachineIo::sendSerial(const std::string& command) {
    env_.serial.sendToToolchanger(command);
}

void MachineIo::spindleOff(bool noDelay) {
    // Taken before the bit is cleared, so the spin-down pause only follows a spindle that was
    // actually running.
    const bool wasOn = spindleIsOn();
    env_.board.setControlBits(reg::kSpindle, false);
    const MachineConfig& c = env_.config();
    if (c.serialToolchanger) sendSerial("spindleoff;");
    if (c.useDoorInterlock) env_.board.setControlBits(reg::kLockSolenoid, false);
    // Toolchanger machines, a caller that asks for no delay and a spindle that was already off all
    // skip the spin-down pause.
    if (c.toolchangerPresent || noDelay || !wasOn) return;
    env_.pause(c.spindle.delay);  // spin-down
}

bool MachineIo::waitShieldClosedAndLocked() {
    // Both door inputs must read 0 on the same read for the shield to count as closed and locked.
    const int mask = reg::kDoorNotClosed | reg::kDoorNotLocked;
    return pollUntil(env_.clock, kShieldWaitSeconds,
                     [&] { return (env_.board.readRegister(reg::kControl) & mask) == 0; });
}

void MachineIo::spindleOn(bool noDelay) {
    const bool wasOn = spindleIsOn();
    const MachineConfig& c = env_.config();
    // The slide is extended without waiting for the tool sensor.
    if (c.toolchangerPresent) extendSafetySlide(true);
    if (c.useDoorInterlock) {
        env_.board.setControlBits(reg::kLockSolenoid, true);
        // Switches on after the limit even when it is not.
        (void)waitShieldClosedAndLocked();
    }
    env_.board.setControlBits(reg::kSpindle, true);
    if (c.serialToolchanger) sendSerial("spindleon;");
    // A spindle that was already running, or a caller asking for no delay, gets no spin-up pause.
    if (noDelay || wasOn) return;
    env_.pause(c.spindle.delay);  // spin-up
}

std::uint8_t MachineIo::analogSpeedByte(double rpm, double minRpm, double maxRpm) {
    // f is the speed's share of the range, so 122 * f + 128 spans 128 to 250: f = 0 gives 128
    // (0x80), mirrored to 0x01; f = 1 gives 250, mirrored to 0x5F.
    const double f = (rpm - minRpm) / (maxRpm - minRpm);
    return reversedBits(static_cast<std::uint8_t>(std::trunc(122 * f + 128)));
}

std::uint8_t MachineIo::digitalSpeedBits(double rpm, double minRpm, double maxRpm) {
    // Rounds to one of seven levels carried in bits 5 to 7: for a range of 0 to 6000, 3000 rpm
    // gives step 1000, level 6 * 3500 / 6000 + 1 = 4.5, then 32 * 4.5 = 144, and masking leaves
    // 128 (level 4); the range ends give levels 1 and 7.
    const double step = (maxRpm - minRpm) / 6;
    const double level = 6 * (rpm + step / 2 - minRpm) / (maxRpm - minRpm) + 1;
    return static_cast<std::uint8_t>(static_cast<int>(std::nearbyint(32 * level)) & 0xE0);
}

std::uint8_t MachineIo::riserSpeedBits(double rpm, double minRpm, double maxRpm) {
    const double f = (rpm - minRpm) / (maxRpm - minRpm);
    // Gives even values from 0 to 254, leaving bit 0 free for the caller to keep.
    return static_cast<std::uint8_t>(2 * static_cast<int>(std::trunc(127 * f)));
}

void MachineIo::setSpindleSpeed(double rpm, bool noWait) {
    // Demo mode and 999999 change nothing; 0 switches the spindle off through the normal stop
    // path.
    if (env_.board.demoMode() || rpm == kSpindleNoChange) return;
    if (rpm == 0) {
        spindleOff(false);
        return;
    }
    const MachineConfig& c = env_.config();
    const double minRpm = c.spindle.minRpm;
    const double maxRpm = c.spindle.maxRpm;
    ControllerBoard& b = env_.board;
    if (c.serialToolchanger) {
        // The device takes the value as it comes (no clamp to its range); only a number that
        // cannot be an integer at all is kept from the conversion.
        const double span = maxRpm - minRpm;
        // The speed is scaled to 0..90 of the range and sent offset by 10: with a range of 0 to
        // 9000, 4500 rpm sends "spindlerpm,55;".
        const double scaled = span != 0 ? std::trunc(90 * (rpm - minRpm) / span) : 0;
        const int value =
            10 + (std::isfinite(scaled) ? static_cast<int>(std::clamp(scaled, -1e9, 1e9)) : 0);
        sendSerial("spindlerpm," + std::to_string(value) + ";");
        spindleOn(true);
    } else {
        // A machine without a speed range cannot scale a speed: it only switches.
        const bool scalable = maxRpm > minRpm;
        // Taking min and max of the two ends keeps the clamp valid even when the configured range
        // runs backwards.
        const double clamped = std::clamp(rpm, std::min(minRpm, maxRpm), std::max(minRpm, maxRpm));
        switch (scalable ? c.spindle.control : std::uint8_t{kSpindleControlNone}) {
            case kSpindleControlAnalog:
                // The analog code goes out as a whole byte at the home inputs offset.
                b.writeRegister(reg::kHomeInputs, analogSpeedByte(clamped, minRpm, maxRpm));
                break;
            case kSpindleControlDigital3Bit:
                // Only bits 5 to 7 change; bits 0 to 4 of the tool outputs keep their state.
                b.setToolOutputs(static_cast<std::uint8_t>(
                    (b.toolOutputs() & 0x1F) | digitalSpeedBits(clamped, minRpm, maxRpm)));
                break;
            case kSpindleControlAnalogRiser:
                // Bits 1 to 7 carry the speed; bit 0, the coolant output, keeps its state.
                b.setToolOutputs(static_cast<std::uint8_t>(
                    (b.toolOutputs() & 0x01) | riserSpeedBits(clamped, minRpm, maxRpm)));
                break;
            default:
                break;
        }
        spindleOn(true);
    }
    if (noWait) return;
    // The status line shows the wait for the configured delay and is cleared afterwards.
    env_.events.showStatus("Waiting for spindle");
    env_.pause(c.spindle.delay);
    env_.events.showStatus("");
}

void MachineIo::coolantOn() {
    // The serial command goes out only while the toolchanger link is up; the tool output bit 0 and
    // the control register's coolant bit switch in either case.
    if (env_.serial.toolchangerLinkUp()) sendSerial("coolanton;");
    env_.board.setToolBits(0x01, true);
    env_.board.setControlBits(reg::kKrCoolant, true);
}

void MachineIo::coolantOff() {
    if (env_.serial.toolchangerLinkUp()) sendSerial("coolantoff;");
    env_.board.setToolBits(0x01, false);
    env_.board.setControlBits(reg::kKrCoolant, false);
}

namespace {
// The tool outputs a part program switches: coolant (bit 0) and bits 4 to 7.
constexpr std::uint8_t kProgramToolOutputs = 0xF1;
}  // namespace

void MachineIo::programOutputsOff() {
    coolantOff();
    spindleCoolant.programCoolantOn = false;
    ControllerBoard& b = env_.board;
    // coolantOff has already cleared bit 0; this clears bits 4 to 7 and leaves bits 1 to 3, the
    // safety slide among them.
    b.setToolOutputs(static_cast<std::uint8_t>(b.toolOutputs() & ~kProgramToolOutputs));
}

bool MachineIo::programOutputsOn() const {
    // True when any program tool output or the control register's coolant bit is on in the
    // shadows.
    return (env_.board.toolOutputs() & kProgramToolOutputs) != 0 ||
           (env_.board.controlOutputs() & reg::kKrCoolant) != 0;
}

bool MachineIo::homeSwitchActive(int axis) {
    // One high read among the 1000 means the switch is not made.
    for (int read = 0; read < kHomeSwitchReads; ++read)
        if ((env_.board.readRegister(reg::kHomeInputs) & (1 << axis)) != 0) return false;
    return true;
}

bool MachineIo::probeTouched() {
    int high = 0;
    for (int read = 0; read < kProbeReads; ++read)
        if ((env_.board.readRegister(reg::kMachineInputs) & 0x01) != 0) ++high;
    // A tie counts as touched: 50 high reads out of 100 returns true.
    return high <= kProbeReads / 2;
}

bool MachineIo::touchpadTouched() {
    const MachineConfig& c = env_.config();
    // With an A axis configured or the touchpad on the accessory input, bit 5 decides; otherwise
    // the A home switch input is used, touched as soon as one of its reads is high.
    if (c.axisScale[3] != 0 || c.touchpadOnAccessory)
        return (env_.board.readRegister(reg::kMachineInputs) & 0x20) != 0;
    return !homeSwitchActive(3);
}

bool MachineIo::controllerPowered() {
    // The power-disabled input must read 0.
    return (env_.board.readRegister(reg::kControl) & reg::kPowerDisabled) == 0;
}

namespace {

struct RemoteWiring {
    int reg;
    bool startHigh;  // start reads bit 7 = 1 (every mode)
    bool stopHigh;   // stop reads bit 3 = 1, else 0
};

std::optional<RemoteWiring> remoteWiring(float mode) {
    // The float mode is truncated, so 2.7 selects wiring 2; any mode other than 1 to 4 leaves both
    // buttons reading as not pressed.
    switch (static_cast<int>(mode)) {
        case 1:
            return RemoteWiring{reg::kMachineInputs, true, false};
        case 2:
            return RemoteWiring{reg::kHomeInputs, true, true};
        case 3:
            return RemoteWiring{reg::kMachineInputs, true, true};
        case 4:
            return RemoteWiring{reg::kHomeInputs, true, false};
        default:
            return std::nullopt;
    }
}

}  // namespace

bool MachineIo::remoteStartPressed() {
    const auto wiring = remoteWiring(env_.config().remoteBoxMode);
    if (!wiring) return false;
    // Start is bit 7 reading 1 in every wiring.
    return (env_.board.readRegister(wiring->reg) & 0x80) != 0;
}

bool MachineIo::remoteStopPressed() {
    const auto wiring = remoteWiring(env_.config().remoteBoxMode);
    if (!wiring) return false;
    const bool bit = (env_.board.readRegister(wiring->reg) & 0x08) != 0;
    // Stop is pressed when bit 3 matches the wiring's level: in mode 1 that is bit 3 reading 0.
    return bit == wiring->stopHigh;
}

ShieldCheck MachineIo::CheckKRDoorInterlock() {
    // The lock is set, the shield polled, the operator told on failure, and the lock released
    // again, so the shield is left unlocked whatever the result.
    env_.board.setControlBits(reg::kLockSolenoid, true);
    const bool closed = waitShieldClosedAndLocked();
    if (!closed)
        env_.ui.systemMessageBox({.title = env_.dialogs.identity().title,
                                  .text = "The safety shield is not fully closed!"});
    env_.board.setControlBits(reg::kLockSolenoid, false);
    return closed ? ShieldCheck::ClosedAndLocked : ShieldCheck::NotClosed;
}

bool MachineIo::toolPresent() {
    // On the serial toolchanger the tool counts as present when the query's answer is 'y'; on the
    // tool port when input bit 0 reads 0.
    if (env_.config().serialToolchanger) return env_.serial.queryToolchanger("toolpresent;", 'y');
    return (env_.board.readPort(env_.board.toolPort()) & kNoToolInput) == 0;
}

void MachineIo::extendSafetySlide(bool noWait) {
    if (env_.config().hskToolchanger) return;  // HSK machines have a tool cover instead
    if (env_.config().serialToolchanger) {
        env_.serial.sendToToolchanger("safetyextend;", kSlideExtendWaitSeconds);
        return;
    }
    env_.board.setToolBits(kSafetySlideOutput, true);
    if (noWait) return;
    // The wait's result is not used: after at most 0.5 s the call returns with or without a tool
    // sensed.
    pollUntil(env_.clock, kSlideSettleSeconds, [this] { return toolPresent(); });
}

void MachineIo::retractSafetySlide() {
    if (env_.config().hskToolchanger) return;
    if (env_.config().serialToolchanger) {
        env_.serial.sendToToolchanger("safetyretract;", kSlideRetractWaitSeconds);
    } else {
        env_.board.setToolBits(kSafetySlideOutput, false);
    }
    // The settle pause follows both paths, after the serial command's own wait as well.
    env_.pause(kSlideSettleSeconds);
}

}  // namespace vantor
