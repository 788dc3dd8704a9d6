/*
 * Turns planned pieces into per-tick count increments for the axes of the mask. beginBlock fixes
 * the starting counts, takePiece samples each piece at tick times measured from the block's start,
 * and finishBlock adds a final partial tick and any ticks still needed for marks. Each tick is
 * kept back until the next one arrives, so the sink sees the block's last tick flagged as such,
 * and the event lines of a tick are sent just before that tick itself.
 */
#include "preprocessor/tick_sampler.h"

#include <cmath>

#include "preprocessor/preprocess_errors.h"
#include "preprocessor/speed_profile.h"
#include "program_files/motion_data.h"

namespace vantor {

namespace {

// Times within this of a tick count as on it (against rounding in the sums of durations).
constexpr double kTimeSlack = 1e-9;

}  // namespace

TickSampler::TickSampler(const std::array<ChipAxis, 4>& chips, std::uint8_t axisMask,
                         TickSink& sink)
    : sink_(sink) {
    // The chips whose mask bit is set are packed in chip order: mask 0b1011 puts chips 0, 1 and 3
    // at indices 0, 1 and 2, with count_ 3.
    for (int chip = 0; chip < 4; ++chip)
        if (axisMask & (1u << chip)) chips_[static_cast<std::size_t>(count_++)] = chips[chip];
}

void TickSampler::beginBlock(const AxisVector& start) {
    for (int i = 0; i < count_; ++i) {
        const ChipAxis& chip = chips_[static_cast<std::size_t>(i)];
        lastCounts_[static_cast<std::size_t>(i)] =
            std::llround(chip.countsPerUnit * start[chip.programAxis]);
    }
    endPosition_ = start;
    blockTime_ = 0;
    ticks_ = 0;
    holding_ = false;
    pendingMarks_.clear();
}

void TickSampler::takePiece(const PlannedPiece& piece, double entrySpeed, double exitSpeed) {
    double start = blockTime_;
    // After a stop the piece's start is rounded up to a whole tick; the slack keeps a start
    // already on a tick, such as 3 ticks summed with rounding to slightly more, from moving to
    // tick 4.
    if (piece.stopBefore) start = std::ceil(start / kTickSeconds - kTimeSlack) * kTickSeconds;
    const SpeedProfile profile(piece.path.length(), entrySpeed, exitSpeed, piece.maxSpeed,
                               piece.profileAccel(entrySpeed, exitSpeed));
    const double end = start + profile.duration();
    bool eventsPlaced = false;
    for (;;) {
        const double t = static_cast<double>(ticks_ + 1) * kTickSeconds;
        // Ticks past the piece's end belong to the next piece, which samples them from its own
        // start time.
        if (t > end + kTimeSlack) break;
        // The piece's marks attach to the first tick strictly after its start, so a tick exactly
        // at the start, which belongs to the previous motion, carries none.
        if (!eventsPlaced && t > start) {
            pendingMarks_.insert(pendingMarks_.end(), piece.events.begin(), piece.events.end());
            eventsPlaced = true;
        }
        emitTick(piece.path.positionAt(profile.distanceAt(t - start)), piece.line);
    }
    // No tick fell inside the piece: its marks go on the next tick, which comes after it.
    if (!eventsPlaced)
        pendingMarks_.insert(pendingMarks_.end(), piece.events.begin(), piece.events.end());
    // The block clock advances to the piece's exact end rather than to its last tick, so the next
    // piece continues without a gap.
    blockTime_ = end;
    endPosition_ = piece.path.end();
    lastLine_ = piece.line;
}

void TickSampler::finishBlock() {
    // When the block ends between ticks, one more tick is sent at the end point, so the counts
    // finish on it.
    if (static_cast<double>(ticks_) * kTickSeconds < blockTime_ - kTimeSlack)
        emitTick(endPosition_, lastLine_);
    // Each extra tick sits at the end point, so its increments are zero and it only carries up to
    // count_ remaining marks.
    while (!pendingMarks_.empty())
        emitTick(endPosition_, lastLine_);
    flushHeld(true);
}

void TickSampler::emitTick(const AxisVector& position, long line) {
    std::array<int, 4> increments{};
    unsigned marks = 0;
    for (int i = 0; i < count_; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const ChipAxis& chip = chips_[index];
        const long long counts = std::llround(chip.countsPerUnit * position[chip.programAxis]);
        const long long increment = counts - lastCounts_[index];
        // The range is checked before lastCounts_ changes, so the thrown ProgramError names the
        // line of the position that is out of range.
        if (increment < kSampleMin || increment > kSampleMax)
            throw ProgramError(line, "the motion is too fast for the motion data format");
        lastCounts_[index] = counts;
        increments[index] = static_cast<int>(increment);
    }
    // The previous tick is released before this tick's event lines go out, so the sink receives
    // each tick's event lines just ahead of the tick that marks them.
    flushHeld(false);
    // One mark per sample: with three axes and five pending marks this tick sets bits 0 to 2 and
    // the next tick sets bits 0 and 1.
    for (int i = 0; i < count_ && !pendingMarks_.empty(); ++i) {
        marks |= 1u << i;
        sink_.eventLine(pendingMarks_.front());
        pendingMarks_.pop_front();
    }
    heldIncrements_ = increments;
    heldMarks_ = marks;
    holding_ = true;
    ++ticks_;
}

void TickSampler::flushHeld(bool lastOfBlock) {
    if (!holding_) return;
    sink_.tick(heldIncrements_, count_, heldMarks_, lastOfBlock);
    holding_ = false;
}

}  // namespace vantor
