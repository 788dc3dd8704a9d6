/*
 * Implements the simulated card: register reads and writes, the point stream, the program's clock,
 * serial exchanges and state saving all pass through here. Each bus access first charges its cost
 * to the time base and then steps chips and machine forward in whole servo samples up to the
 * present, so every value read reflects simulated time. Register offsets below the timer's first
 * counter address the four chips in pairs, status or command on the even offset and data on the
 * odd one; the others reach the timer and the wiring. setupChips must run before doPoints drives
 * any axis, and powerCycle clears that setup again.
 */
#include "sim/simulated_card.h"

#include <cstdio>
#include <iomanip>
#include <limits>
#include <sstream>

#include "platform/card_registers.h"
#include "platform/lm629_codes.h"
#include "sim/state_record.h"

namespace vantor::sim {

namespace {

// Written into every saved record; restore rejects a record carrying any other value.
constexpr int kStateVersion = 1;
// How long dopts waits for a chip to take a byte before it leaves that axis for this tick.
constexpr SimTime kStreamReadyLimit = 200 * kMicrosecond;

std::array<Lm629Chip, 4> makeChips(ChipTiming timing) {
    return {Lm629Chip(timing), Lm629Chip(timing), Lm629Chip(timing), Lm629Chip(timing)};
}

}  // namespace

SimulatedCard::SimulatedCard(MachineDescription description, std::shared_ptr<Timebase> timebase,
                             ChipTiming chipTiming)
    : timebase_(std::move(timebase)),
      machine_(std::move(description)),
      serial_(machine_),
      wiring_(machine_),
      chips_(makeChips(chipTiming)) {
    // Null when the time base is not a VirtualTimebase; busCycle then goes through the general
    // Timebase calls.
    virtualTimebase_ = dynamic_cast<VirtualTimebase*>(timebase_.get());
    now_ = timebase_->now();
    // The first servo sample falls one full period after the card is built.
    nextSample_ = now_ + kServoSamplePeriod;
    for (int i = 0; i < 4; ++i) {
        const auto& axis = machine_.description().axes[static_cast<std::size_t>(i)];
        // An axis the machine description leaves empty gets an index spacing of 0.
        chip(i).setIndexSpacing(axis ? axis->indexEvery : 0);
        chip(i).setEncoder(machine_.encoderCount(i));
        chip(i).powerOn();
    }
    // Outputs start at 0, as after powerCycle.
    applyOutputs(0, 0, 0);
}

// Each pass serves the chips, then moves the machine to that sample's time, so nextSample_ always
// ends past t. Example: nextSample_ at 341 µs and t at 1000 µs run the samples at 341 and 682 µs
// and leave nextSample_ at 1023 µs.
void SimulatedCard::runSamplesUntil(SimTime t) {
    while (nextSample_ <= t) {
        serveSample();
        machine_.update(nextSample_);
        nextSample_ += kServoSamplePeriod;
    }
}

// Every chip samples its encoder before any axis moves, so all four commands come from the same
// instant and are applied together.
void SimulatedCard::serveSample() {
    std::array<int, 4> commands{};
    for (int i = 0; i < 4; ++i)
        commands[static_cast<std::size_t>(i)] = chip(i).sample(machine_.encoderCount(i));
    machine_.stepAxes(commands);
}

// Example: offset 5 is below the timer, so it reads the data port of chip 2 (5 / 2), and offset 4
// reads chip 2's status.
std::uint8_t SimulatedCard::readRegister(int offset) {
    busCycle();
    // An offset outside the register block still costs a bus cycle and reads as 0.
    if (offset < 0 || offset >= reg::kRegisterCount) return 0;
    if (offset < reg::kTimerCounter0) {
        Lm629Chip& c = chip(offset / 2);
        return offset % 2 == 0 ? c.readStatus(now_) : c.readData(now_);
    }
    switch (offset) {
        case reg::kHomeInputs:
            return wiring_.readHomeInputs();
        case reg::kMachineInputs:
            return wiring_.readMachineInputs();
        case reg::kControl:
            return wiring_.readControllerInputs(now_);
        case reg::kTool:
            return wiring_.readToolInputs(now_);
        default:
            return 0;  // the timer's registers are write-only
    }
}

// Mirrors readRegister: the bus cycle comes first, so a write lands at the up-to-date time, and
// offsets outside the block are ignored.
void SimulatedCard::writeRegister(int offset, std::uint8_t value) {
    busCycle();
    if (offset < 0 || offset >= reg::kRegisterCount) return;
    if (offset < reg::kTimerCounter0) {
        Lm629Chip& c = chip(offset / 2);
        if (offset % 2 == 0)
            c.writeCommand(value, now_);
        else
            c.writeData(value, now_);
        return;
    }
    switch (offset) {
        case reg::kTimerCounter0:
        case reg::kTimerCounter1:
        case reg::kTimerCounter2:
            timer_.writeCounter(offset - reg::kTimerCounter0, value, now_);
            return;
        case reg::kTimerControl:
            timer_.writeControl(value);
            return;
        // Writing the home inputs' offset sets the analog speed output; the inputs themselves are
        // read-only.
        case reg::kHomeInputs:
            wiring_.writeAnalogSpeed(value, now_);
            return;
        case reg::kControl:
            wiring_.writeControlOutputs(value, now_);
            return;
        case reg::kTool:
            wiring_.writeToolOutputs(value, now_);
            return;
        default:
            return;  // register 13 has no outputs
    }
}

// Rebuilds the stream mask from nothing, so an axis left out of a later call stops being driven.
void SimulatedCard::setupChips(int axisMask, const std::array<int, 4>& chipOffsets,
                               int timerOffset) {
    (void)timerOffset;  // the card has one timer; the program names it at offset 8
    streamMask_ = 0;
    for (std::size_t axis = 0; axis < 4; ++axis) {
        const int offset = chipOffsets[axis];
        // A chip offset counts only when it is even and within 0..6, the even register of one of
        // the four chips; example: offset 4 maps the axis to chip 2, while 3 or 8 leaves the axis
        // out of the stream.
        if ((axisMask & (1 << axis)) == 0 || offset < 0 || offset > 6 || offset % 2 != 0) continue;
        streamMask_ |= 1 << axis;
        streamChips_[axis] = offset / 2;
    }
}

// Spends bus cycles, each of which advances simulated time, until the chip is no longer busy. It
// gives up with false once more than kStreamReadyLimit has passed since the call began.
bool SimulatedCard::waitChipReady(Lm629Chip& c) {
    const SimTime start = now_;
    while (c.busy(now_)) {
        if (now_ - start > kStreamReadyLimit) return false;
        busCycle();
    }
    return true;
}

// Synchronises to the interval timer first, so points go out at the timer's rate and not as fast
// as the caller can call.
std::int32_t SimulatedCard::doPoints(const std::array<std::int32_t, 4>& targets) {
    const SimTime tick = timer_.nextTickAfter(timebase_->now());
    timebase_->waitUntilTick(tick);
    advanceTo(timebase_->now());

    // What the library does on the bus: LTRJ with only a new absolute position for every
    // masked axis (velocity and acceleration stay as the program loaded them), then STT to each,
    // so that the axes start within a few microseconds of each other.
    std::array<bool, 4> loaded{};
    for (std::size_t axis = 0; axis < 4; ++axis) {
        if ((streamMask_ & (1 << axis)) == 0) continue;
        const int index = streamChips_[axis];
        const auto position = static_cast<std::uint32_t>(targets[axis]);
        // The value is cast to unsigned and sent big-endian after the two control bytes; example:
        // a target of -1 is sent as 0xFF 0xFF 0xFF 0xFF.
        const std::array<std::uint8_t, 6> data{
            0x00,
            static_cast<std::uint8_t>(lm629::kTrajPositionLoaded),
            static_cast<std::uint8_t>(position >> 24),
            static_cast<std::uint8_t>(position >> 16),
            static_cast<std::uint8_t>(position >> 8),
            static_cast<std::uint8_t>(position)};
        // A chip that stays busy loses its axis for this tick: nothing is written to it and it
        // gets no start command.
        if (!waitChipReady(chip(index))) continue;
        writeRegister(2 * index, lm629::kLoadTrajectory);
        bool complete = true;
        for (std::uint8_t byte : data) {
            if (!waitChipReady(chip(index))) {
                complete = false;
                break;
            }
            writeRegister(2 * index + 1, byte);
        }
        // Indexed by chip, not by axis, so the start loop below can walk the chips directly.
        loaded[static_cast<std::size_t>(index)] = complete;
    }
    // A start command goes only to chips whose whole load went through, and only if they become
    // ready again in time.
    for (int index = 0; index < 4; ++index)
        if (loaded[static_cast<std::size_t>(index)] && waitChipReady(chip(index)))
            writeRegister(2 * index, lm629::kStartTrajectory);

    // Only the chips the stream drives report: the program aborts the block on a fault bit of
    // any byte, and a chip it does not drive (an absent axis reads "motor off") is no fault.
    std::uint32_t statuses = 0;
    // Statuses are read after the starts, so they show each chip's state once its new trajectory
    // has begun.
    for (std::size_t axis = 0; axis < 4; ++axis) {
        if ((streamMask_ & (1 << axis)) == 0) continue;
        const int index = streamChips_[axis];
        statuses |= static_cast<std::uint32_t>(readRegister(2 * index)) << (8 * index);
    }
    // When chip 3's status has its top bit set, the returned value is negative.
    return static_cast<std::int32_t>(statuses);
}

// Charges the cost of a clock read before advancing, so a program that polls the clock in a loop
// still sees simulated time move.
double SimulatedCard::monotonicSeconds() {
    timebase_->chargeClockRead();
    advanceTo(timebase_->now());
    return toSeconds(now_);
}

// Measured from the card's own present, now_, rather than from a fresh reading of the time base.
void SimulatedCard::runFor(double seconds) {
    timebase_->waitUntil(now_ + fromSeconds(seconds));
    advanceTo(timebase_->now());
}

void SimulatedCard::applyOutputs(std::uint8_t analog, std::uint8_t control, std::uint8_t tool) {
    wiring_.writeAnalogSpeed(analog, now_);
    wiring_.writeControlOutputs(control, now_);
    wiring_.writeToolOutputs(tool, now_);
}

std::string SimulatedCard::serialExchange(int port, std::string_view received) {
    catchUp();
    // catchUp has run only whole samples; this moves the machine to now_ itself, between samples.
    machine_.update(now_);  // a drawbar that arrived since the last servo sample has arrived
    SerialFirmware* device = serial_.onPort(port);
    // A port with no device gets an empty reply.
    return device != nullptr ? device->exchange(received, now_) : std::string();
}

// Each chip's encoder is reloaded from the machine's present count before powerOn, so a chip comes
// up matching where its axis actually stands.
void SimulatedCard::powerCycle() {
    for (int i = 0; i < 4; ++i) {
        chip(i).setAnswering(true);
        chip(i).setEncoder(machine_.encoderCount(i));
        chip(i).powerOn();
    }
    timer_ = IntervalTimer{};
    // doPoints drives nothing again until setupChips is called.
    streamMask_ = 0;
    applyOutputs(0, 0, 0);
}

void SimulatedCard::hostLost() {
    // The analog speed output keeps its value; only the control and tool outputs go to 0.
    applyOutputs(wiring_.analogSpeed(), 0, 0);
    machine_.dropEnable();
}

// Reads everything at now_ and does not advance time, so the caller should run catchUp first for
// an up-to-date picture.
CardSnapshot SimulatedCard::snapshot() {
    CardSnapshot s;
    s.seconds = toSeconds(now_);
    s.power = machine_.controllerPowered();
    s.amplifiersEnabled = machine_.amplifiersEnabled();
    s.brakeEngaged = machine_.brakeEngaged();
    s.controlOutputs = wiring_.controlOutputs();
    s.toolOutputs = wiring_.toolOutputs();
    s.analogSpeed = wiring_.analogSpeed();
    s.spindleRunning = machine_.spindleRunning();
    s.spindleRpm = machine_.spindleRpm(now_);
    s.coolant = machine_.coolantOn();
    s.doorClosed = machine_.doorClosed();
    s.doorLocked = machine_.doorLocked(now_);
    s.toolInChuck = machine_.chuck().toolInChuck();
    s.toolSticks = machine_.chuck().toolSticks();
    s.drawbarDown = machine_.chuck().drawbarDown();
    s.drawbarUp = machine_.chuck().drawbarUp();
    s.probeTouching = machine_.probeTouching();
    s.probeStuckClosed = machine_.probeStuckClosed();
    s.touchpadTouching = machine_.touchpadTouching();
    s.spindleNose = machine_.spindleNose();
    const CarouselModel& carousel = machine_.carousel();
    s.carouselPresent = carousel.present();
    s.carouselSteps = carousel.position(now_);
    s.carouselPocket = carousel.pocketAtStation(now_);
    s.carouselJammed = carousel.jammed();
    if (ToolchangerFirmware* t = serial_.toolchanger())
        s.serialDevices.push_back("COM" + std::to_string(t->comPort()) + " toolchanger" +
                                  (t->carouselHomed() ? " carousel-homed" : ""));
    if (IoControllerFirmware* io = serial_.ioController()) {
        std::string outputs;
        for (int n = 1; n <= IoControllerFirmware::kOutputs; ++n)
            outputs += io->output(n) ? '1' : '0';
        s.serialDevices.push_back("COM" + std::to_string(io->comPort()) +
                                  " io-controller outputs " + outputs);
    }
    for (int i = 0; i < 4; ++i) {
        AxisSnapshot& a = s.axes[static_cast<std::size_t>(i)];
        const Lm629Chip& c = chip(i);
        const auto& axis = machine_.description().axes[static_cast<std::size_t>(i)];
        a.present = machine_.hasAxis(i);
        a.position = machine_.axisPosition(i);
        a.encoder = machine_.encoderCount(i);
        a.desired = c.desiredPosition();
        a.actual = c.actualPosition();
        a.status = c.readStatus(now_);
        a.motorOn = c.motorOn();
        a.torque = machine_.axisHasTorque(i);
        a.homeSwitch = axis && axis->homeSwitch.active(a.position);
        a.jammed = machine_.axisJammed(i);
        a.amplifierFault = machine_.amplifierFault(i);
        a.cablePulled = machine_.cablePulled(i);
        a.chipAnswering = c.answering();
        a.switchFault = machine_.homeSwitchFault(i);
    }
    s.events = machine_.events();
    return s;
}

// Only counters 0 and 1 are saved, and restore reloads exactly those two.
void SimulatedCard::save(StateRecord& record) const {
    record.put("version", std::int64_t{kStateVersion});
    for (int i = 0; i < 4; ++i)
        chips_[static_cast<std::size_t>(i)].save(record, "chip" + std::to_string(i) + ".");
    record.put("outputs.analog", std::int64_t{wiring_.analogSpeed()});
    record.put("outputs.control", std::int64_t{wiring_.controlOutputs()});
    record.put("outputs.tool", std::int64_t{wiring_.toolOutputs()});
    record.put("timer.counter0", std::int64_t{timer_.count(0)});
    record.put("timer.counter1", std::int64_t{timer_.count(1)});
    machine_.save(record);
}

// The machine is restored first, so each chip gets its axis's encoder count before its own saved
// registers are loaded.
void SimulatedCard::restore(const StateRecord& record) {
    try {
        if (record.integer("version", 0, std::numeric_limits<std::int64_t>::max()) != kStateVersion)
            throw record.error("version", "saved by another version of the simulator");
        machine_.restore(record);
        for (int i = 0; i < 4; ++i) {
            chip(i).setEncoder(machine_.encoderCount(i));
            chip(i).restore(record, "chip" + std::to_string(i) + ".");
        }
        const auto byte = [&record](const char* key) {
            return static_cast<std::uint8_t>(record.integer(key, 0, 0xFF));
        };
        applyOutputs(byte("outputs.analog"), byte("outputs.control"), byte("outputs.tool"));
        for (int counter = 0; counter < 2; ++counter) {
            const std::int64_t count =
                record.integer("timer.counter" + std::to_string(counter), 0, 0xFFFF);
            // For each counter, a control word is written first, then the saved count as its low
            // byte followed by its high byte.
            timer_.writeControl(static_cast<std::uint8_t>((counter << 6) | 0x36));
            timer_.writeCounter(counter, static_cast<std::uint8_t>(count), now_);
            timer_.writeCounter(counter, static_cast<std::uint8_t>(count >> 8), now_);
        }
    } catch (const StateRecordError&) {
        VirtualMachine fresh(machine_.description());
        machine_ = std::move(fresh);
        powerCycle();
        throw;
    }
}

// Stream precision stays in effect until it is changed: the spindle RPM prints with 0 decimals,
// the spindle nose with 4, and the axis lines with 5. Integer values are not affected by it.
std::string describe(const CardSnapshot& s) {
    std::ostringstream out;
    out << std::fixed;
    const auto yes = [](bool b) { return b ? "yes" : "no"; };
    const auto hex = [](std::uint8_t byte) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", byte);
        return std::string(text);
    };
    out << std::setprecision(6) << "time = " << s.seconds << '\n';
    out << "power = " << yes(s.power) << '\n';
    out << "amplifiers_enabled = " << yes(s.amplifiersEnabled) << '\n';
    out << "brake_engaged = " << yes(s.brakeEngaged) << '\n';
    out << "control_outputs = " << hex(s.controlOutputs) << '\n';
    out << "tool_outputs = " << hex(s.toolOutputs) << '\n';
    out << "analog_speed = " << hex(s.analogSpeed) << '\n';
    out << "spindle = " << yes(s.spindleRunning) << '\n';
    out << std::setprecision(0) << "spindle_rpm = " << s.spindleRpm << '\n';
    out << "coolant = " << yes(s.coolant) << '\n';
    out << "door_closed = " << yes(s.doorClosed) << '\n';
    out << "door_locked = " << yes(s.doorLocked) << '\n';
    out << "tool_in_chuck = " << s.toolInChuck << (s.toolSticks ? " sticks" : "") << '\n';
    // When both drawbar flags are set, "down" wins; when neither is set, the drawbar is shown as
    // moving.
    out << "drawbar = " << (s.drawbarDown ? "down" : s.drawbarUp ? "up" : "moving") << '\n';
    out << "probe_touching = " << yes(s.probeTouching) << '\n';
    out << "probe_stuck_closed = " << yes(s.probeStuckClosed) << '\n';
    out << "touchpad_touching = " << yes(s.touchpadTouching) << '\n';
    out << std::setprecision(4) << "spindle_nose = " << s.spindleNose.x << ' ' << s.spindleNose.y
        << ' ' << s.spindleNose.z << '\n';
    for (std::size_t i = 0; i < s.axes.size(); ++i) {
        const AxisSnapshot& a = s.axes[i];
        out << "axis" << i << " = " << (a.present ? "motor" : "none") << std::setprecision(5)
            << " position " << a.position << " encoder " << a.encoder << " desired " << a.desired
            << " actual " << a.actual << " status " << hex(a.status)
            << (a.motorOn ? "" : " motor-off") << (a.torque ? " torque" : "")
            << (a.homeSwitch ? " home-switch" : "") << (a.jammed ? " jammed" : "")
            << (a.amplifierFault ? " amplifier-fault" : "")
            << (a.cablePulled ? " cable-pulled" : "") << (a.chipAnswering ? "" : " chip-dead")
            << '\n';
    }
    // The carousel line is printed only when the machine has a carousel.
    if (s.carouselPresent)
        out << "carousel = steps " << s.carouselSteps << " pocket " << s.carouselPocket
            << (s.carouselJammed ? " jammed" : "") << '\n';
    for (const std::string& device : s.serialDevices)
        out << "serial = " << device << '\n';
    for (const std::string& event : s.events)
        out << "event = " << event << '\n';
    return out.str();
}

}  // namespace vantor::sim
