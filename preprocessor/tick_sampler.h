#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "preprocessor/machine_settings.h"
#include "preprocessor/velocity_planner.h"

namespace vantor {

// Where the sampled ticks go.
class TickSink {
  public:
    virtual ~TickSink() = default;
    // One tick: `increments` holds `count` samples in chip order (the axes of the mask); bit i of
    // `marks` is set when sample i carries an event mark. The block's final tick comes with
    // `lastOfBlock`.
    virtual void tick(const std::array<int, 4>& increments, int count, unsigned marks,
                      bool lastOfBlock) = 0;
    // The event line consumed by the mark placed just now.
    virtual void eventLine(const std::string& line) = 0;
};

// Samples the planned motion of a block at 600 ticks per second and turns it into per-tick
// increments of encoder counts.
//
// Invariants:
//  1. Tick k of a block lies k/600 s after the block's start; its position is that of the
//     planned motion at that time, computed afresh from the piece's geometry (never by adding
//     up steps), and converted to counts as round(countsPerUnit x position). The increment is
//     the difference to the previous tick's counts, so the rounding error is carried: after
//     any number of ticks the sum of the increments is exactly the rounded position, and
//     nothing drifts.
//  2. A piece after a stop starts on a tick: the motion rests for the rest of the tick, so the
//     tick at a stop lands exactly on the programmed point, and the last tick of a block on
//     the block's end point.
//  3. The events of a piece mark the samples of the first ticks after the piece starts, one
//     mark per sample in chip order; marks left over at the end of the block go on extra ticks
//     that do not move.
class TickSampler final : public PieceSampler {
  public:
    TickSampler(const std::array<ChipAxis, 4>& chips, std::uint8_t axisMask, TickSink& sink);

    void beginBlock(const AxisVector& start);
    void takePiece(const PlannedPiece& piece, double entrySpeed, double exitSpeed) override;
    void finishBlock();

    std::uint64_t ticksInBlock() const { return ticks_; }

  private:
    void emitTick(const AxisVector& position, long line);
    void flushHeld(bool lastOfBlock);

    std::array<ChipAxis, 4> chips_{};  // the axes of the mask, in chip order
    int count_ = 0;
    TickSink& sink_;

    std::array<long long, 4> lastCounts_{};
    AxisVector endPosition_{};
    double blockTime_ = 0;  // seconds from the block's start to the end of the last piece
    std::uint64_t ticks_ = 0;
    long lastLine_ = 0;
    std::deque<std::string> pendingMarks_;

    // Each tick is held back one step so that the block's last tick can be told apart.
    bool holding_ = false;
    std::array<int, 4> heldIncrements_{};
    unsigned heldMarks_ = 0;
};

}  // namespace vantor
