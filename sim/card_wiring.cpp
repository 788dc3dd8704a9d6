/*
 * Connects the simulated card's registers to the virtual machine. Each read builds its input byte
 * fresh from the machine's sensors; switch and status inputs mostly set their bit in the "not
 * active" or "not ready" sense. Each write stores the byte, then passes its bits to the machine's
 * actuators. Coolant and spindle speed depend on more than one register, so the last control, tool
 * and analog bytes are kept, and applyCoolant and applySpindleSpeed recompute from all of them
 * after every write. The free functions turn output bytes into rpm for each speed-control form.
 */
#include "sim/card_wiring.h"

#include <algorithm>

#include "platform/card_registers.h"
#include "sim/virtual_machine.h"

namespace vantor::sim {

namespace {

// Mirrors the byte: bit 0 becomes bit 7, bit 1 becomes bit 6, and so on. For example, 0x01 gives
// 0x80 and 0x03 gives 0xC0.
std::uint8_t reversedBits(std::uint8_t value) {
    std::uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (value & (1u << bit)) out |= static_cast<std::uint8_t>(0x80u >> bit);
    return out;
}

std::uint8_t bitIf(bool condition, std::uint8_t bit) {
    return condition ? bit : 0;
}

}  // namespace

// The analog output is an 8-bit DAC fed bit-reversed; the inverter spans its speed range over
// codes 128 to 250.
double analogSpeedRpm(std::uint8_t registerValue, double minRpm, double maxRpm) {
    // Register 0x01 reverses to code 128, so the fraction is 0 and the result is minRpm. A code of
    // 189 gives (189 - 128) / 122 = 0.5, the middle of the range.
    const double code = reversedBits(registerValue);
    // Codes below 128 clamp to the minimum and codes above 250 clamp to the maximum.
    const double fraction = std::clamp((code - 128.0) / 122.0, 0.0, 1.0);
    return minRpm + fraction * (maxRpm - minRpm);
}

// Codes 1 (slowest) to 7 (fastest) on the three speed lines, in sixths of the range; code 0
// (no line set) runs at the minimum.
double digitalSpeedRpm(std::uint8_t toolOutputs, double minRpm, double maxRpm) {
    // The speed lines are bits 5 to 7 of the tool outputs. With 0xE0 the code is 7, giving min +
    // 6/6 of the range, which is maxRpm. Code 4 gives min + 3/6. Codes 0 and 1 both give minRpm.
    const int code = (toolOutputs >> 5) & 7;
    return minRpm + std::max(code - 1, 0) * (maxRpm - minRpm) / 6.0;
}

// Seven bits from 0 (minimum) to 127 (maximum) on the riser card.
double riserSpeedRpm(std::uint8_t toolOutputs, double minRpm, double maxRpm) {
    // Bits 1 to 7 carry the value and bit 0 is ignored, so 0xFE gives 127, which is maxRpm.
    const int value = (toolOutputs >> 1) & 0x7F;
    return minRpm + value * (maxRpm - minRpm) / 127.0;
}

std::uint8_t CardWiring::readHomeInputs() {
    const MachineDescription& m = machine_.description();
    std::uint8_t value = 0;
    // Chip n's home bit is 1 << n in the low nibble, and its overtravel bit is 0x10 << n in the
    // high nibble. Each bit is set while its switch is not active.
    for (int chip = 0; chip < 4; ++chip) {
        value |= bitIf(!machine_.homeSwitchActive(chip), static_cast<std::uint8_t>(1u << chip));
        value |= bitIf(!machine_.overtravelActive(chip), static_cast<std::uint8_t>(0x10u << chip));
    }
    // What else hangs on the fourth encoder's inputs takes them over.
    if (m.touchpadWiring == TouchpadWiring::Encoder4) {
        // A touchpad on encoder 4 replaces the home bit with the opposite sense: the bit is set
        // while the pad is touched.
        value = static_cast<std::uint8_t>((value & ~reg::kHome4) |
                                          bitIf(machine_.touchpadTouching(), reg::kHome4));
    }
    // This runs after the touchpad step, so a remote box in mode 2 or 4 wins both fourth-chip
    // bits. Mode 2 sets the home bit while stop is pressed, and mode 4 sets it while stop is
    // released. The overtravel bit is set while start is pressed.
    if (m.remoteBoxMode == 2 || m.remoteBoxMode == 4) {
        const bool stop = machine_.remoteStopPressed();
        const bool stopBit =
            m.remoteBoxMode == 2 ? stop : !stop;  // square buttons close, round open
        value = static_cast<std::uint8_t>((value & ~(reg::kHome4 | reg::kOvertravel4)) |
                                          bitIf(stopBit, reg::kHome4) |
                                          bitIf(machine_.remoteStartPressed(), reg::kOvertravel4));
    }
    return value;
}

std::uint8_t CardWiring::readMachineInputs() {
    const MachineDescription& m = machine_.description();
    // The probe bit is set while the probe is not touching.
    std::uint8_t value = bitIf(!machine_.probeTouching(), reg::kProbeOpen);
    if (m.touchpadWiring == TouchpadWiring::Accessory)
        value |= bitIf(machine_.touchpadTouching(), reg::kAccessoryTouchpad);
    // Modes 1 and 3 use the accessory lines instead. Mode 1 sets the stop bit while stop is
    // released, and mode 3 sets it while stop is pressed. Any other mode leaves these bits clear.
    if (m.remoteBoxMode == 1 || m.remoteBoxMode == 3) {
        const bool stop = machine_.remoteStopPressed();
        value |= bitIf(m.remoteBoxMode == 1 ? !stop : stop, reg::kAccessoryStop);
        value |= bitIf(machine_.remoteStartPressed(), reg::kAccessoryStart);
    }
    return value;
}

std::uint8_t CardWiring::readControllerInputs(SimTime now) {
    // The touchpad jack bit does not follow a contact. It is set whenever any touchpad wiring is
    // configured.
    return bitIf(!machine_.amplifiersEnabled(), reg::kPowerDisabled) |
           bitIf(!machine_.doorClosed(), reg::kDoorNotClosed) |
           bitIf(!machine_.doorLocked(now), reg::kDoorNotLocked) |
           bitIf(machine_.spindleStopped(now), reg::kInverterStopped) |
           bitIf(!machine_.brakeEngaged(), reg::kBrakeReleased) |
           bitIf(machine_.description().touchpadWiring != TouchpadWiring::None, reg::kTouchpadJack);
}

std::uint8_t CardWiring::readToolInputs(SimTime now) {
    const ChuckModel& chuck = machine_.chuck();
    // The cover-open bit exists only on HSK toolchangers, and is set while the safety slide is
    // extended.
    const bool coverOpen = machine_.description().toolchanger.hsk && chuck.slideExtended(now);
    return bitIf(chuck.toolInChuck() == 0, reg::kNoTool) |
           bitIf(!chuck.drawbarDown(), reg::kDrawbarNotDown) |
           bitIf(!chuck.drawbarUp(), reg::kDrawbarNotUp) |
           bitIf(machine_.spindleStopped(now), reg::kSpindleStopped) |
           bitIf(coverOpen, reg::kToolCoverOpen);
}

void CardWiring::writeAnalogSpeed(std::uint8_t value, SimTime now) {
    // The byte is kept so that later tool-output writes still compute analog speed from it.
    analogSpeed_ = value;
    applySpindleSpeed(now);
}

void CardWiring::writeControlOutputs(std::uint8_t value, SimTime now) {
    control_ = value;
    // One control byte drives every actuator it covers at once, so clearing a bit here releases
    // that output.
    machine_.setEnableOutputs(value & reg::kEnableMomentary, value & reg::kEnableConstant);
    machine_.setBrakeRelease(value & reg::kBrakeRelease);
    machine_.setSpindleRunning(Driver::Card, value & reg::kSpindle, now);
    machine_.setDoorLock(value & reg::kLockSolenoid, now);
    applyCoolant();
}

void CardWiring::writeToolOutputs(std::uint8_t value, SimTime now) {
    tool_ = value;
    const MachineDescription& m = machine_.description();
    // Chuck outputs reach the chuck only when it is card-driven. Otherwise the bits are stored but
    // move nothing.
    if (m.toolchanger.drive == ChuckDrive::Card) {
        machine_.chuck().setConeCleaner(value & reg::kConeCleaner);
        machine_.chuck().commandOpen(value & reg::kChuckOpen, now);
        machine_.chuck().commandSlide(value & reg::kSafetySlide, now);
    }
    applyCoolant();
    // The tool byte also carries the digital and riser speed lines, so speed is recomputed after a
    // tool write.
    applySpindleSpeed(now);
}

void CardWiring::applyCoolant() {
    // Coolant stays on while either register asks for it. Clearing one bit does not stop coolant
    // that the other register still holds on.
    machine_.setCoolant(Driver::Card, (tool_ & reg::kCoolant) || (control_ & reg::kKrCoolant));
}

void CardWiring::applySpindleSpeed(SimTime now) {
    const SpindleDescription& s = machine_.description().spindle;
    // The fixed rpm stands for the None form and is the starting value before the switch.
    double rpm = s.fixedRpm;
    switch (s.speedControl) {
        case SpeedControl::Analog:
            rpm = analogSpeedRpm(analogSpeed_, s.minRpm, s.maxRpm);
            break;
        case SpeedControl::Digital:
            rpm = digitalSpeedRpm(tool_, s.minRpm, s.maxRpm);
            break;
        case SpeedControl::Riser:
            rpm = riserSpeedRpm(tool_, s.minRpm, s.maxRpm);
            break;
        case SpeedControl::None:
            break;
        case SpeedControl::Serial:
            // Returning early keeps card writes from overriding the speed that the serial
            // toolchanger set.
            return;  // the serial toolchanger sets the speed; the card's lines are not wired
    }
    machine_.setSpindleRpm(rpm, now);
}

}  // namespace vantor::sim
