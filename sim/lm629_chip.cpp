/*
 * Emulates one LM629 motion chip as the card's byte ports see it. writeCommand starts a command.
 * writeData gathers its data words, high byte first, and executeWrite applies them; read commands
 * queue bytes that readData hands out one at a time. busyUntil_ holds the chip's busy window, and
 * any access inside it raises a command error. sample is called once per sample period with the
 * encoder count and runs index capture, the trajectory step, wrap-around, the breakpoint, the
 * position-error check and the filter; save and restore move the lasting registers through a
 * StateRecord under a key prefix.
 */
#include "sim/lm629_chip.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "platform/lm629_codes.h"
#include "sim/state_record.h"

namespace vantor::sim {

using namespace lm629;

namespace {

// Data words a write command takes before its first word tells the rest.
std::size_t wordsOfWriteCommand(std::uint8_t code) {
    // Zero means the command runs as soon as its code arrives, which covers the read commands and
    // unknown codes. LFIL and LTRJ start at one word, and writeData raises the count once their
    // control word is in.
    switch (code) {
        case kLoadErrorForStop:
        case kLoadErrorForInterrupt:
        case kMaskInterrupts:
        case kResetInterrupts:
        case kLoadFilter:
        case kLoadTrajectory:
            return 1;
        case kBreakpointAbsolute:
        case kBreakpointRelative:
            return 2;
        default:
            return 0;
    }
}

// A value too large for a 16-bit read saturates instead of wrapping: a real velocity of 40000
// counts reads as 32767.
std::int64_t clampToWord(std::int64_t value) {
    return std::clamp<std::int64_t>(value, -32768, 32767);
}

}  // namespace

Lm629Chip::Lm629Chip(ChipTiming timing) : timing_(timing) {
    reset();
}

// Reading during the busy window, with no read pending, or past the last queued byte raises a
// command error and yields 0. Each good byte opens a new data busy window, and the last one ends
// the read.
std::uint8_t Lm629Chip::readData(SimTime now) {
    if (!answering_) return 0xFF;
    if (now < busyUntil_ || pending_ != Pending::Read || outNext_ >= outCount_) {
        raiseCommandError();
        return 0;
    }
    const std::uint8_t byte = outBytes_[outNext_++];
    if (outNext_ == outCount_) pending_ = Pending::None;
    busyUntil_ = now + timing_.dataBusy;
    return byte;
}

// A new command throws away unread reply bytes and any partly written data. The reset command
// holds the chip busy for longer than the others.
void Lm629Chip::writeCommand(std::uint8_t code, SimTime now) {
    if (!answering_) return;
    if (now < busyUntil_) {
        raiseCommandError();  // the chip drops a byte that arrives while it is busy
        return;
    }
    if (pending_ == Pending::Write) raiseCommandError();  // the previous command lacks its data
    pending_ = Pending::None;
    inCount_ = 0;
    outCount_ = outNext_ = 0;
    command_ = code;
    busyUntil_ = now + (code == kReset ? timing_.resetBusy : timing_.commandBusy);

    wordsExpected_ = wordsOfWriteCommand(code);
    if (wordsExpected_ > 0) {
        pending_ = Pending::Write;
        return;
    }
    execute(code);
}

void Lm629Chip::writeData(std::uint8_t byte, SimTime now) {
    if (!answering_) return;
    if (now < busyUntil_ || pending_ != Pending::Write) {
        raiseCommandError();
        return;
    }
    busyUntil_ = now + timing_.dataBusy;
    inBytes_[inCount_++] = byte;
    // Two bytes complete the control word. For LFIL each of its low four bits adds a word: 0x000A
    // gives 1 + 2 = 3 words, or 6 bytes. For LTRJ each loaded quantity adds two words:
    // acceleration and velocity give 1 + 4 = 5 words.
    if (inCount_ == 2) {
        // The first word of LFIL and LTRJ says which words follow.
        const std::uint16_t control = word(0);
        if (command_ == kLoadFilter) wordsExpected_ = 1 + std::popcount(control & 0x000Fu);
        if (command_ == kLoadTrajectory) {
            const unsigned loaded = (control & kTrajAccelerationLoaded ? 1u : 0u) +
                                    (control & kTrajVelocityLoaded ? 1u : 0u) +
                                    (control & kTrajPositionLoaded ? 1u : 0u);
            wordsExpected_ = 1 + 2 * loaded;
        }
    }
    // An LFIL whose control word loads nothing is complete after its first two bytes.
    if (inCount_ == 2 * wordsExpected_) {
        pending_ = Pending::None;
        executeWrite();
    }
}

// Bytes 0x12 then 0x34 make the word 0x1234.
std::uint16_t Lm629Chip::word(std::size_t index) const {
    return static_cast<std::uint16_t>((inBytes_[2 * index] << 8) | inBytes_[2 * index + 1]);
}

// The high word comes first and the 32 bits are read as signed, so 0xFFFF followed by 0xFFFE gives
// -2.
std::int32_t Lm629Chip::longWord(std::size_t index) const {
    const std::uint32_t high = word(index);
    const std::uint32_t low = word(index + 1);
    return static_cast<std::int32_t>((high << 16) | low);
}

// Only the low 16 or 32 bits of the value are sent, most significant byte first: -1 as one word
// becomes 0xFF, 0xFF.
void Lm629Chip::queueRead(std::int64_t value, int words) {
    const auto bits = static_cast<std::uint32_t>(value);
    outCount_ = static_cast<std::size_t>(2 * words);
    for (std::size_t i = 0; i < outCount_; ++i)
        outBytes_[i] = static_cast<std::uint8_t>(bits >> (8 * (outCount_ - 1 - i)));
    outNext_ = 0;
    pending_ = Pending::Read;
}

void Lm629Chip::execute(std::uint8_t code) {
    switch (code) {
        case kReset:
            reset();
            return;
        case kStartTrajectory:
            startTrajectory();
            return;
        case kDefineHome:
            // Setting zero_ to the encoder makes the actual position read 0, and resting the
            // trajectory at 0 keeps the position error from jumping.
            zero_ = encoder_;
            lastActual_ = 0;
            trajectory_.restAt(0);
            return;
        case kSetIndexPosition:
            indexArmed_ = true;
            return;
        case kUpdateFilter:
            // Gains loaded by LFIL act only from here, and filterUpdated_ reports that in the
            // signals register until the next LFIL.
            filter_.setGains(bufferedGains_);
            filterUpdated_ = true;
            return;
        case kPort8:
            twelveBitOutput_ = false;
            return;
        case kPort12:
            twelveBitOutput_ = true;
            return;
        case kReadDesiredVelocity:
            queueRead(trajectory_.velocity(), 2);
            return;
        case kReadDesiredPosition:
            queueRead(desiredPosition(), 2);
            return;
        case kReadIndexPosition:
            queueRead(indexPosition_, 2);
            return;
        case kReadRealPosition:
            queueRead(actualPosition(), 2);
            return;
        case kReadRealVelocity:
            queueRead(clampToWord(realVelocity_), 1);
            return;
        case kReadSignals:
            queueRead(signalsRegister(), 1);
            return;
        case kReadIntegrationSum:
            queueRead(clampToWord(filter_.integrationSum()), 1);
            return;
        default:
            raiseCommandError();
            return;
    }
}

void Lm629Chip::executeWrite() {
    switch (command_) {
        case kLoadErrorForStop:
        case kLoadErrorForInterrupt:
            errorLimit_ = word(0);
            // Both commands set the same limit; only the stop-on-error choice tells them apart.
            stopOnError_ = command_ == kLoadErrorForStop;
            return;
        case kMaskInterrupts:
            interruptMask_ = word(0);
            return;
        case kResetInterrupts:
            // Each 0 bit among the event flags resets that flag.
            flags_ &= static_cast<std::uint8_t>(word(0) | ~kEventFlags);
            return;
        case kBreakpointAbsolute:
            breakpoint_ = longWord(0);
            breakpointArmed_ = true;
            return;
        case kBreakpointRelative:
            // The relative breakpoint is taken from the desired position at the time the data
            // arrives, not when the axis later moves.
            breakpoint_ = desiredPosition() + longWord(0);
            breakpointArmed_ = true;
            return;
        case kLoadFilter:
            loadFilter();
            return;
        case kLoadTrajectory:
            loadTrajectory();
            return;
        default:
            return;
    }
}

// The control word's high byte is the derivative interval. The following words fill kp, ki, kd and
// il in that order, only for the bits that are set; the other gains keep their buffered values.
void Lm629Chip::loadFilter() {
    const std::uint16_t control = word(0);
    FilterGains gains = bufferedGains_;
    gains.derivativeInterval = static_cast<std::uint8_t>(control >> 8);
    std::size_t next = 1;
    if (control & kFilterKpLoaded) gains.kp = word(next++);
    if (control & kFilterKiLoaded) gains.ki = word(next++);
    if (control & kFilterKdLoaded) gains.kd = word(next++);
    if (control & kFilterIlLoaded) gains.il = word(next++);
    bufferedGains_ = gains;
    filterUpdated_ = false;
}

// Acceleration and velocity are read as unsigned 32 bits and may add to the buffered value; the
// position is signed. An out-of-range result raises a command error and leaves every buffered
// value, and the stored control word, unchanged.
void Lm629Chip::loadTrajectory() {
    const std::uint16_t control = word(0);
    std::size_t next = 1;
    std::int64_t acceleration = bufferedAcceleration_;
    std::int64_t velocity = bufferedVelocity_;
    std::int64_t position = bufferedPosition_;
    if (control & kTrajAccelerationLoaded) {
        const std::int64_t value = static_cast<std::uint32_t>(longWord(next));
        acceleration = (control & kTrajAccelerationRelative) ? acceleration + value : value;
        next += 2;
    }
    if (control & kTrajVelocityLoaded) {
        const std::int64_t value = static_cast<std::uint32_t>(longWord(next));
        velocity = (control & kTrajVelocityRelative) ? velocity + value : value;
        next += 2;
    }
    if (control & kTrajPositionLoaded) {
        position = longWord(next);
        next += 2;
    }
    if (acceleration > kMaxAcceleration || velocity > kMaxVelocity) {
        raiseCommandError();
        return;
    }
    trajectoryControl_ = control;
    bufferedAcceleration_ = acceleration;
    bufferedVelocity_ = velocity;
    bufferedPosition_ = position;
}

// STT acts on the control word of the last accepted LTRJ. Motor-off takes precedence over both
// stop bits, and the stop bits over a new profile.
void Lm629Chip::startTrajectory() {
    const std::uint16_t control = trajectoryControl_;
    if (control & kTrajMotorOff) {
        switchMotorOff();
        return;
    }
    if (!motorOn_) {
        // The motor comes back on holding where the axis stands.
        motorOn_ = true;
        filter_.reset();
        trajectory_.restAt(actualPosition());
    }
    if (control & kTrajStopAbruptly) {
        trajectory_.stopAbruptly();
        flags_ |= kTrajectoryComplete;
        return;
    }
    if (control & kTrajStopSmoothly) {
        if (trajectory_.active())
            trajectory_.stopSmoothly();
        else
            flags_ |= kTrajectoryComplete;
        return;
    }
    TrajectoryGenerator::Profile profile;
    profile.acceleration = bufferedAcceleration_;
    profile.velocity = bufferedVelocity_;
    profile.velocityMode = (control & kTrajVelocityMode) != 0;
    profile.forward = (control & kTrajForward) != 0;
    // A relative target is added to the desired position when the trajectory starts, not when it
    // was loaded.
    profile.targetCounts = (control & kTrajPositionRelative) ? desiredPosition() + bufferedPosition_
                                                             : bufferedPosition_;
    trajectory_.start(profile);
}

// Resting the trajectory at the actual position means that a later start finds no position error.
void Lm629Chip::switchMotorOff() {
    motorOn_ = false;
    motorCommand_ = 0;
    filter_.reset();
    trajectory_.restAt(actualPosition());
}

// zero_ takes the encoder's count before switchMotorOff runs, so the trajectory comes to rest at
// actual position 0. Only the trajectory-complete flag is left set.
void Lm629Chip::reset() {
    pending_ = Pending::None;
    inCount_ = outCount_ = outNext_ = 0;
    flags_ = kTrajectoryComplete;
    interruptMask_ = 0;
    errorLimit_ = 0x7FFF;
    stopOnError_ = true;
    breakpointArmed_ = false;
    indexArmed_ = false;
    indexPosition_ = 0;
    twelveBitOutput_ = true;
    filterUpdated_ = false;
    trajectoryControl_ = 0;
    bufferedAcceleration_ = bufferedVelocity_ = bufferedPosition_ = 0;
    bufferedGains_ = FilterGains{};
    filter_.setGains(FilterGains{});
    trajectory_.restore(TrajectoryGenerator::Rest{});
    zero_ = encoder_;
    lastActual_ = 0;
    realVelocity_ = 0;
    switchMotorOff();
}

// Unlike reset, power-on also ends any busy window, so the chip answers at once.
void Lm629Chip::powerOn() {
    reset();
    busyUntil_ = 0;
}

int Lm629Chip::sample(std::int64_t encoderCount) {
    const std::int64_t previousEncoder = encoder_;
    encoder_ = encoderCount;
    const std::int64_t actual = actualPosition();
    // realVelocity_ is in counts per sample, taken from the actual position.
    realVelocity_ = actual - lastActual_;
    lastActual_ = actual;

    // indexOf is floor division, so negative counts fall in the right interval: with spacing 1000,
    // -1 and -1000 give -1 and -1001 gives -2. Moving from 999 to 1001, or back, places the pulse
    // at 1000. The capture is relative to zero_, and it disarms after a single pulse.
    if (indexArmed_ && indexSpacing_ > 0) {
        const auto indexOf = [this](std::int64_t count) {
            return count >= 0 ? count / indexSpacing_ : -((-count - 1) / indexSpacing_) - 1;
        };
        const std::int64_t before = indexOf(previousEncoder);
        const std::int64_t after = indexOf(encoderCount);
        if (before != after) {
            const std::int64_t pulse = std::max(before, after) * indexSpacing_;
            indexPosition_ = pulse - zero_;
            flags_ |= kIndexPulse;
            indexArmed_ = false;
        }
    }

    // With the motor off the desired position follows the axis and the output stays at 0.
    if (!motorOn_) {
        trajectory_.restAt(actual);
        motorCommand_ = 0;
        return motorCommand_;
    }

    // The breakpoint is checked against the desired position before and after this step.
    const std::int64_t before = trajectory_.positionCounts();
    if (trajectory_.step()) flags_ |= kTrajectoryComplete;
    wrapIfNeeded();
    checkBreakpoint(before, trajectory_.positionCounts());

    const std::int64_t error = trajectory_.positionCounts() - actualPosition();
    // Only an error strictly above the limit counts. Without stop-on-error the flag is raised and
    // the filter keeps driving.
    if (std::abs(error) > errorLimit_) {
        flags_ |= kExcessPositionError;
        if (stopOnError_) {
            switchMotorOff();
            return motorCommand_;
        }
    }
    motorCommand_ = filter_.update(error);
    return motorCommand_;
}

// The desired position is kept within [-kPositionRange, kPositionRange). The same shift goes to
// lastActual_, so the next real velocity does not jump.
void Lm629Chip::wrapIfNeeded() {
    const std::int64_t desired = trajectory_.positionCounts();
    if (desired >= -kPositionRange && desired < kPositionRange) return;
    // Both position registers roll over together, so the position error stays what it was.
    const std::int64_t shift = desired >= kPositionRange ? -2 * kPositionRange : 2 * kPositionRange;
    trajectory_.shift(shift);
    zero_ -= shift;
    lastActual_ += shift;
    flags_ |= kWrapAround;
}

void Lm629Chip::checkBreakpoint(std::int64_t before, std::int64_t after) {
    // The half-open test means that landing exactly on the breakpoint counts once: for a
    // breakpoint at 110, the step 100→110 sets the flag and the step 110→120 does not. The
    // breakpoint stays armed after that.
    if (!breakpointArmed_ || before == after) return;
    const bool crossed = before < after ? (before < breakpoint_ && breakpoint_ <= after)
                                        : (after <= breakpoint_ && breakpoint_ < before);
    if (crossed) flags_ |= kBreakpointReached;
}

std::uint16_t Lm629Chip::signalsRegister() const {
    std::uint16_t signals = static_cast<std::uint16_t>(flags_ & kEventFlags);
    if (!motorOn_) signals |= 0x0080;
    if (!twelveBitOutput_) signals |= 0x0100;
    if (stopOnError_) signals |= 0x0200;
    if (motorOn_ && !trajectory_.active()) signals |= 0x0400;  // on target
    if (trajectory_.velocityMode()) signals |= 0x0800;
    if (trajectory_.velocity() >= 0) signals |= 0x1000;
    if (filterUpdated_) signals |= kSignalFilterUpdated;
    if (bufferedAcceleration_ != trajectory_.acceleration()) signals |= 0x4000;
    // Bit 15 is set when any event flag that interruptMask_ lets through is set.
    if ((flags_ & interruptMask_ & kEventFlags) != 0) signals |= 0x8000;
    if (indexArmed_) signals |= 0x0001;
    return signals;
}

void Lm629Chip::save(StateRecord& record, const std::string& prefix) const {
    // Only the trajectory's rest state is kept, so a move still in progress is not saved.
    const TrajectoryGenerator::Rest rest = trajectory_.rest();
    record.put(prefix + "zero", zero_);
    record.put(prefix + "position", rest.position);
    record.put(prefix + "acceleration", rest.acceleration);
    record.put(prefix + "velocity", rest.velocityLimit);
    record.put(prefix + "motor_on", motorOn_);
    record.put(prefix + "flags", std::int64_t{flags_});
    record.put(prefix + "error_limit", std::int64_t{errorLimit_});
    record.put(prefix + "stop_on_error", stopOnError_);
    record.put(prefix + "breakpoint_armed", breakpointArmed_);
    record.put(prefix + "breakpoint", breakpoint_);
    const FilterGains& g = filter_.gains();
    record.put(prefix + "kp", std::int64_t{g.kp});
    record.put(prefix + "ki", std::int64_t{g.ki});
    record.put(prefix + "kd", std::int64_t{g.kd});
    record.put(prefix + "il", std::int64_t{g.il});
    record.put(prefix + "derivative_interval", std::int64_t{g.derivativeInterval});
    record.put(prefix + "buffered_acceleration", bufferedAcceleration_);
    record.put(prefix + "buffered_velocity", bufferedVelocity_);
    record.put(prefix + "buffered_position", bufferedPosition_);
    record.put(prefix + "trajectory_control", std::int64_t{trajectoryControl_});
}

void Lm629Chip::restore(const StateRecord& record, const std::string& prefix) {
    // Only what the chip's registers can hold: positions within their 32 bits (the desired
    // position within the range it wraps at), speeds and accelerations within what LTRJ takes,
    // 16-bit gains and limits.
    constexpr std::int64_t kWord = 0xFFFF;
    constexpr std::int64_t kLong = std::int64_t{1} << 31;
    const auto value = [&](const char* key, std::int64_t low, std::int64_t high) {
        return record.integer(prefix + key, low, high);
    };
    // Reset comes first, so nothing the record lacks survives from before. Each value goes through
    // record.integer with the stated bounds.
    reset();
    const std::int64_t zero = value("zero", -(std::int64_t{1} << 62), std::int64_t{1} << 62);
    // The zero offset is checked against the encoder's present count, because the actual position
    // is their difference.
    if (encoder_ - zero < -kLong || encoder_ - zero >= kLong)
        throw record.error(prefix + "zero",
                           "the actual position would lie beyond the chip's 32 bits (the "
                           "encoder stands at " +
                               std::to_string(encoder_) + ")");
    zero_ = zero;
    TrajectoryGenerator::Rest rest;
    // The desired position in the generator's fixed point (counts x 65536): within the range
    // it wraps at, or following an actual position of up to 32 bits while the motor is off.
    constexpr std::int64_t kFixedLimit = kLong * 65536;
    rest.position = value("position", -kFixedLimit, kFixedLimit - 1);
    rest.acceleration = value("acceleration", 0, kMaxAcceleration);
    rest.velocityLimit = value("velocity", 0, kMaxVelocity);
    trajectory_.restore(rest);
    motorOn_ = record.flag(prefix + "motor_on");
    // Only the event flags are restored. The status bits are derived again from the other fields.
    flags_ = static_cast<std::uint8_t>(value("flags", 0, 0xFF) & kEventFlags);
    errorLimit_ = static_cast<std::uint16_t>(value("error_limit", 0, kWord));
    stopOnError_ = record.flag(prefix + "stop_on_error");
    breakpointArmed_ = record.flag(prefix + "breakpoint_armed");
    // SBPR adds a 32-bit offset to the desired position.
    breakpoint_ = value("breakpoint", -kPositionRange - kLong, kPositionRange + kLong);
    FilterGains g;
    g.kp = static_cast<std::uint16_t>(value("kp", 0, kWord));
    g.ki = static_cast<std::uint16_t>(value("ki", 0, kWord));
    g.kd = static_cast<std::uint16_t>(value("kd", 0, kWord));
    g.il = static_cast<std::uint16_t>(value("il", 0, kWord));
    g.derivativeInterval = static_cast<std::uint8_t>(value("derivative_interval", 0, 0xFF));
    filter_.setGains(g);
    bufferedGains_ = g;
    bufferedAcceleration_ = value("buffered_acceleration", 0, kMaxAcceleration);
    bufferedVelocity_ = value("buffered_velocity", 0, kMaxVelocity);
    bufferedPosition_ = value("buffered_position", -kLong, kLong - 1);
    trajectoryControl_ = static_cast<std::uint16_t>(value("trajectory_control", 0, kWord));
    // Setting lastActual_ here keeps the first sample after a restore from showing a jump in
    // velocity.
    lastActual_ = actualPosition();
}

}  // namespace vantor::sim
