#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantor {

// The run loop's trace of X and Y while it streams: the commanded and the actual position of
// each tick in counts, kept for the last kPlotTraceEntries ticks, oldest overwritten first.
inline constexpr std::size_t kPlotTraceEntries = 50001;

struct PlotTracePoint {
    std::int32_t commandedX = 0;
    std::int32_t commandedY = 0;
    std::int32_t actualX = 0;
    std::int32_t actualY = 0;
};

class PlotTrace {
  public:
    void record(const PlotTracePoint& point);

    // Index of the entry the next record goes to, and whether the trace went round.
    std::size_t traceCount() const { return next_; }
    bool traceWrapped() const { return wrapped_; }

    // The recorded points, oldest first.
    std::vector<PlotTracePoint> oldestFirst() const;

  private:
    std::vector<PlotTracePoint> entries_;
    std::size_t next_ = 0;
    bool wrapped_ = false;
};

// The plot file's text: the actual positions, "*TARGETS", then the commanded positions with a Z
// suffix alternating ".001" and ".002", all in units with four decimals. A zero scale (an absent
// axis) plots that axis at 0.
std::string plotFileText(const PlotTrace& trace, double scaleX, double scaleY);

// Writes the plot file (program path + ".NCP") whole; returns why it failed, empty on success.
std::string writePlotFile(const std::string& programPath, const PlotTrace& trace, double scaleX,
                          double scaleY);

}  // namespace vantor
