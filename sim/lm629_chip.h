#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim/pid_filter.h"
#include "sim/sim_time.h"
#include "sim/trajectory_generator.h"

namespace vantor::sim {

class StateRecord;

// How long the chip stays busy after taking a byte from the host.
struct ChipTiming {
    SimTime commandBusy = 8 * kMicrosecond;
    SimTime dataBusy = 4 * kMicrosecond;
    SimTime resetBusy = 1500 * kMicrosecond;
};

// One LM629-compatible motion chip: the host side (command register, status byte, data
// register, high byte first) and the servo side (trajectory generator and PID filter, one step
// per servo sample against the axis' encoder count).
//
// Protocol rules the chip enforces, each raising the command-error flag:
//  - a byte written while the chip is busy is dropped;
//  - an unknown command code, a data byte no command asked for, a read with nothing to read;
//  - a new command while the previous one still waits for data words (that one is dropped);
//  - a trajectory with a velocity or acceleration above 2^30 - 1 (not loaded).
//
// Positions: the actual position is the encoder count less the count at the last reset or
// define-home. While the motor is off the desired position follows the actual position, so
// switching the motor on again (any STT) holds the axis where it stands.
class Lm629Chip {
  public:
    explicit Lm629Chip(ChipTiming timing = {});

    // Host side. `now` is the simulated time of the bus cycle.
    std::uint8_t readStatus(SimTime now) const {
        if (!answering_) return 0xFF;
        std::uint8_t status = flags_;
        if (now < busyUntil_) status |= kBusyFlag;
        if (!motorOn_) status |= kMotorOffFlag;
        return status;
    }
    std::uint8_t readData(SimTime now);
    void writeCommand(std::uint8_t code, SimTime now);
    void writeData(std::uint8_t byte, SimTime now);
    bool busy(SimTime now) const { return !answering_ || now < busyUntil_; }

    // Servo side: one sample with the encoder's count now; returns the 12-bit motor command that
    // drives the amplifier until the next sample.
    int sample(std::int64_t encoderCount);
    int motorCommand() const { return motorCommand_; }

    // The encoder's index pulse comes once every `counts` (0: the encoder has none).
    void setIndexSpacing(std::int64_t counts) { indexSpacing_ = counts; }
    // The encoder count the chip sees between samples (set when the card is built or restored).
    void setEncoder(std::int64_t encoderCount) { encoder_ = encoderCount; }

    // What the chip holds, for tests and the simulator's state report.
    std::int64_t desiredPosition() const { return trajectory_.positionCounts(); }
    std::int64_t actualPosition() const { return encoder_ - zero_; }
    bool motorOn() const { return motorOn_; }
    bool trajectoryActive() const { return trajectory_.active(); }
    const FilterGains& gains() const { return filter_.gains(); }
    std::uint16_t errorLimit() const { return errorLimit_; }

    // A chip that stops answering reads 0xFF on every register (busy, as an open bus reads) and
    // ignores what is written; its servo loop carries on with what it had.
    void setAnswering(bool answering) { answering_ = answering; }
    bool answering() const { return answering_; }

    // The card lost and regained power: the chip comes up as after RESET.
    void powerOn();

    void save(StateRecord& record, const std::string& prefix) const;
    void restore(const StateRecord& record, const std::string& prefix);

  private:
    enum class Pending { None, Write, Read };

    void execute(std::uint8_t code);
    void executeWrite();
    void loadTrajectory();
    void loadFilter();
    void startTrajectory();
    void switchMotorOff();
    void reset();
    void queueRead(std::int64_t value, int words);
    void raiseCommandError() { flags_ |= kCommandErrorFlag; }
    std::uint16_t word(std::size_t index) const;
    std::int32_t longWord(std::size_t index) const;
    std::uint16_t signalsRegister() const;
    void checkBreakpoint(std::int64_t before, std::int64_t after);
    void wrapIfNeeded();

    static constexpr std::uint8_t kBusyFlag = 0x01;
    static constexpr std::uint8_t kCommandErrorFlag = 0x02;
    static constexpr std::uint8_t kMotorOffFlag = 0x80;

    ChipTiming timing_;
    bool answering_ = true;
    SimTime busyUntil_ = 0;

    // Protocol state.
    Pending pending_ = Pending::None;
    std::uint8_t command_ = 0;
    std::size_t wordsExpected_ = 0;
    std::array<std::uint8_t, 16> inBytes_{};
    std::size_t inCount_ = 0;
    std::array<std::uint8_t, 4> outBytes_{};
    std::size_t outCount_ = 0;
    std::size_t outNext_ = 0;

    // Registers.
    std::uint8_t flags_ = 0;  // event flags, bits 1..6 of the status byte
    std::uint16_t interruptMask_ = 0;
    std::uint16_t errorLimit_ = 0x7FFF;
    bool stopOnError_ = true;
    bool breakpointArmed_ = false;
    std::int64_t breakpoint_ = 0;
    bool indexArmed_ = false;
    std::int64_t indexPosition_ = 0;
    bool twelveBitOutput_ = true;
    bool filterUpdated_ = false;

    // The trajectory and filter buffers that STT and UDF make take effect.
    std::uint16_t trajectoryControl_ = 0;
    std::int64_t bufferedAcceleration_ = 0;
    std::int64_t bufferedVelocity_ = 0;
    std::int64_t bufferedPosition_ = 0;
    FilterGains bufferedGains_;

    // Servo.
    TrajectoryGenerator trajectory_;
    PidFilter filter_;
    bool motorOn_ = false;
    int motorCommand_ = 0;
    std::int64_t encoder_ = 0;
    std::int64_t zero_ = 0;  // encoder count of actual position 0
    std::int64_t indexSpacing_ = 0;
    std::int64_t lastActual_ = 0;
    std::int64_t realVelocity_ = 0;  // counts per sample
};

}  // namespace vantor::sim
