/*
 * Turns the interpreter's motion calls into the op file, the motion data and the event file during
 * the second pass. Feed moves go through pathBuilder_, planner_ and sampler_ into one continuous
 * block opened by ensureBlock. Any other op first closes that block through writeOp, so each
 * block's size op lands just before the op that ended it. knownAxes_ tracks which axes an op has
 * placed, and totals_ gathers the run-time estimate. The header written at construction is a
 * placeholder that finish overwrites, so finish must be the last call.
 */
#include "preprocessor/program_writer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "preprocessor/preprocess_errors.h"
#include "program_files/event_file.h"
#include "program_files/motion_data.h"
#include "program_files/run_time_estimate.h"

namespace vantor {

namespace {

// Each dwell op waits at most this long, so a longer G4 becomes several.
constexpr double kDwellChunkSeconds = 5;

std::uint8_t presentAxes(const MachineSettings& settings) {
    std::uint8_t mask = 0;
    for (int axis = 0; axis < kAxisCount; ++axis)
        if (settings.axisPresent(axis)) mask |= static_cast<std::uint8_t>(1u << axis);
    return mask;
}

// Seconds of a point-to-point move of `distance` at `speed` with `accel` (a trapezoid).
double moveSeconds(double distance, double speed, double accel) {
    if (distance <= 0 || speed <= 0) return 0;
    if (accel <= 0) return distance / speed;
    const double rampDistance = speed * speed / accel;  // up and down together
    // Example: distance 10, speed 2 and accel 1 give a ramp of 4, so 5 + 2 = 7 s; a distance of 1
    // never reaches full speed and takes 2·√1 = 2 s.
    if (distance >= rampDistance) return distance / speed + speed / accel;
    return 2 * std::sqrt(distance / accel);
}

double moveDistance(const AxisVector& from, const AxisVector& to) {
    const AxisVector delta = to - from;
    const double xyz = norm(xyzOf(delta));
    // Moves of A alone use the A distance.
    return xyz > 0 ? xyz : std::fabs(delta[3]);
}

}  // namespace

ProgramWriter::ProgramWriter(const MachineSettings& settings, std::uint8_t axisMask,
                             ByteSink& opFile, ByteSink& motionData, ByteSink& events)
    : settings_(settings),
      axisMask_(axisMask),
      opFile_(opFile),
      limits_(motionLimitsOf(settings)),
      motionWriter_(motionData, events),
      sampler_(chipAxesOf(settings), axisMask, motionWriter_),
      planner_(sampler_),
      pathBuilder_(limits_, settings.rotaryA, planner_) {
    // Zeros stand in for the header until finish writes the real one at offset 0.
    const std::array<std::uint8_t, kOpFileHeaderSize> placeholder{};
    opFile_.write(placeholder.data(), placeholder.size());
    if (settings_.moveToOriginBeforeRun) {
        NonContinuousMove move;
        move.which = presentAxes(settings_);
        move.vel = rapidSpeedPerSecond();
        writeOp(nonContinuousMoveOp(move));
        // Every present axis now counts as placed, so no block adds its own placing move.
        knownAxes_ = move.which;
    }
}

void ProgramWriter::writeOp(const Op& op) {
    // Any op ends the open block first, so the block's size op comes before it; closeBlock clears
    // blockOpen_ before its own writeOp, which ends the recursion.
    closeBlock();
    opBytes_.clear();
    appendOp(opBytes_, op);
    opFile_.write(opBytes_.data(), opBytes_.size());
    ++totals_.ops;
}

void ProgramWriter::closeBlock() {
    if (!blockOpen_) return;
    blockOpen_ = false;
    // Flushed in pipeline order: path to planner to sampler, so every planned tick reaches the
    // block before its size is read.
    pathBuilder_.finish();
    planner_.finish();
    sampler_.finishBlock();
    totals_.ticks += sampler_.ticksInBlock();
    totals_.motionSeconds += static_cast<double>(sampler_.ticksInBlock()) / kTicksPerSecond;
    const std::uint64_t size = motionWriter_.blockBytes();
    totals_.motionBytes += size;
    // A block that produced no bytes writes no op.
    if (size > 0) {
        writeOp(valueOp(OpContinuousBlock, static_cast<std::int32_t>(size)));
        ++totals_.blocks;
    }
}

void ProgramWriter::ensureBlock(const AxisVector& start, long line) {
    if (blockOpen_) return;
    std::uint8_t required = presentAxes(settings_);
    // A rotary A axis does not need to be placed before a block.
    if (settings_.rotaryA) required &= static_cast<std::uint8_t>(~(1u << kAxisA));
    const auto unknown = static_cast<std::uint8_t>(required & ~knownAxes_);
    // Axes that no earlier op has placed are moved to the block's start first.
    if (unknown != 0) {
        NonContinuousMove move;
        move.which = unknown;
        move.endp = start;
        move.vel = rapidSpeedPerSecond();
        writeOp(nonContinuousMoveOp(move));
        knownAxes_ |= unknown;
    }
    sampler_.beginBlock(start);
    motionWriter_.beginBlock(line);
    blockOpen_ = true;
}

void ProgramWriter::rapid(const AxisVector& from, const AxisVector& to, std::uint8_t namedAxes,
                          long) {
    flushSynchronizedOutputs();
    NonContinuousMove move;
    move.which = namedAxes;
    move.endp = to;
    move.dist = moveDistance(from, to);
    move.vel = rapidSpeedPerSecond();
    writeOp(nonContinuousMoveOp(move));
    knownAxes_ |= namedAxes;
    totals_.rapidSeconds += moveSeconds(move.dist, move.vel, settings_.rapidAccel);
}

void ProgramWriter::machineMove(std::uint8_t namedAxes, const AxisVector& machinePosition,
                                long line) {
    flushSynchronizedOutputs();
    NonContinuousMove move;
    move.which = static_cast<std::uint8_t>(namedAxes | kMachinePositionMove);
    move.endp = machinePosition;
    move.dist = static_cast<double>(line);
    move.vel = rapidSpeedPerSecond();
    writeOp(nonContinuousMoveOp(move));
    // The run loop knows where these axes are from here on: no block places them again. How long
    // the move takes depends on where the work origin lies: the estimate leaves it out.
    knownAxes_ |= namedAxes;
}

void ProgramWriter::feedLine(const AxisVector& from, const AxisVector& to, const FeedStyle& style,
                             long line) {
    // A move too short to move anything is no motion: it opens no block and takes no events.
    if (PathPiece::line(from, to, settings_.rotaryA).length() <= kNegligiblePathLength) return;
    ensureBlock(from, line);
    pathBuilder_.addLine(from, to, style, line, takeSynchronizedEvents());
}

void ProgramWriter::feedArc(const ArcPath& arc, const FeedStyle& style, long line) {
    ensureBlock(arc.start, line);
    pathBuilder_.addArc(arc, style, line, takeSynchronizedEvents());
}

void ProgramWriter::sendSpindleRpm() {
    // Nothing is sent before any S word, or when the same rpm was the last one sent.
    if (!programRpm_ || programRpm_ == sentRpm_) return;
    writeOp(valueOp(OpSpindleRpm, *programRpm_));
    sentRpm_ = programRpm_;
}

void ProgramWriter::spindle(bool on, long) {
    if (on) sendSpindleRpm();
    writeOp(valueOp(OpSpindle, on ? 1 : 0));
    spindleOn_ = on;
}

void ProgramWriter::spindleSpeed(double rpm, long) {
    // The interpreter has held the speed to what the op's 32 bits take.
    programRpm_ = static_cast<std::int32_t>(std::lround(rpm));
    if (spindleOn_) sendSpindleRpm();
}

void ProgramWriter::setOutputBit(int output, bool on) {
    // Output 1 maps to bit 0, which coolant uses.
    const auto bit = static_cast<std::uint8_t>(1u << (output - 1));
    outputs_ = static_cast<std::uint8_t>(on ? (outputs_ | bit) : (outputs_ & ~bit));
}

void ProgramWriter::coolant(bool on, long) {
    setOutputBit(1, on);
    writeOp(valueOp(OpOutputs, outputs_));
}

void ProgramWriter::toolChange(int tool, long) {
    writeOp(valueOp(OpToolChange, tool));
    spindleOn_ = false;  // the change stops the spindle
}

void ProgramWriter::pause(long) {
    writeOp(valueOp(OpMiscPause, 0));
}

void ProgramWriter::dwell(double seconds, long) {
    // Example: 12.5 s becomes chunks of 5, 5 and 2.5, written as 5, 5 and -250: whole seconds as
    // they are, fractions as negative hundredths.
    for (double left = seconds; left > 0; left -= kDwellChunkSeconds) {
        const double chunk = std::min(left, kDwellChunkSeconds);
        const std::int32_t value = chunk == std::floor(chunk)
                                       ? static_cast<std::int32_t>(chunk)
                                       : -static_cast<std::int32_t>(std::lround(chunk * 100));
        // A chunk that rounds to 0 hundredths writes nothing.
        if (value == 0) continue;
        writeOp(valueOp(OpDwell, value));
        totals_.dwellSeconds += dwellSeconds(value);
    }
}

void ProgramWriter::synchronizedOutput(int output, bool on, long line) {
    // Queued until the next motion: a feed attaches them as event lines, while a rapid, a machine
    // move or the program's end writes them as one OpOutputs op.
    synced_.push_back({output, on, line});
}

std::vector<std::string> ProgramWriter::takeSynchronizedEvents() {
    std::vector<std::string> lines;
    for (const SyncedOutput& s : synced_) {
        lines.push_back(formatEventLine(s.on, s.line, s.output));
        setOutputBit(s.output, s.on);
    }
    synced_.clear();
    return lines;
}

void ProgramWriter::flushSynchronizedOutputs() {
    if (synced_.empty()) return;
    for (const SyncedOutput& s : synced_)
        setOutputBit(s.output, s.on);
    synced_.clear();
    writeOp(valueOp(OpOutputs, outputs_));
}

void ProgramWriter::endOfProgram(long line) {
    closeBlock();
    flushSynchronizedOutputs();
    if (spindleOn_) spindle(false, line);
    // Bit 0 is output 1, the coolant bit.
    if (outputs_ & 1u) coolant(false, line);
    writeOp(valueOp(OpEndOfProgram, 0));
}

void ProgramWriter::finish() {
    closeBlock();
    totals_.eventLines = motionWriter_.eventLines();
    OpFileHeader header;
    header.formatByte = 1;
    // The size is clamped to the int32 maximum that the header field holds.
    header.fileSize = static_cast<std::int32_t>(
        std::min<std::uint64_t>(opFile_.size(), std::numeric_limits<std::int32_t>::max()));
    // The planned time is the sampled motion plus the dwells and the estimated rapids; machine
    // moves are left out.
    header.plannedSeconds = totals_.motionSeconds + totals_.dwellSeconds + totals_.rapidSeconds;
    header.axisMask = axisMask_;
    const auto bytes = encodeOpFileHeader(header);
    opFile_.overwriteAt(0, bytes.data(), bytes.size());
}

}  // namespace vantor
