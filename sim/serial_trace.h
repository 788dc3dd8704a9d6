#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "sim/sim_time.h"

namespace vantor::sim {

// What went over the simulated serial lines, as the devices saw it, newest last:
//   "   12.345678 COM1 <- velload,200000;"
//   "   12.345679 COM1 -> <234><191>"
// Only the latest lines are kept, so a long session cannot grow it without end.
class SerialTrace {
  public:
    static constexpr std::size_t kKeptLines = 2000;

    void record(SimTime at, int comPort, bool fromProgram, std::string_view bytes);
    const std::deque<std::string>& lines() const { return lines_; }
    // The newest `count` lines, each ending in a line feed.
    std::string newest(std::size_t count) const;

  private:
    std::deque<std::string> lines_;
};

// Bytes as readable text: printable ASCII as it is, every other byte as <decimal>.
std::string readableBytes(std::string_view bytes);

}  // namespace vantor::sim
