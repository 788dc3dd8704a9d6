#pragma once

#include <cstdint>

#include "preprocessor/byte_sink.h"
#include "preprocessor/tick_sampler.h"

namespace vantor {

// Encodes ticks into the motion data file and event lines into the event file.
class MotionDataWriter final : public TickSink {
  public:
    MotionDataWriter(ByteSink& motionData, ByteSink& events);

    // A new block starts; `line` is where, for the message when it grows too large.
    void beginBlock(long line);
    std::uint64_t blockBytes() const { return blockBytes_; }
    long eventLines() const { return eventLines_; }

    void tick(const std::array<int, 4>& increments, int count, unsigned marks,
              bool lastOfBlock) override;
    void eventLine(const std::string& line) override;

  private:
    ByteSink& motionData_;
    ByteSink& events_;
    std::uint64_t blockBytes_ = 0;
    long blockLine_ = 0;
    long eventLines_ = 0;
};

}  // namespace vantor
