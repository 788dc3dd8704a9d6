#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"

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

// Writes the plot file (program path + ".NCP") whole.
[[nodiscard]] Outcome writePlotFile(const std::string& programPath, const PlotTrace& trace,
                                    double scaleX, double scaleY);

// A plot file read back (for the toolpath viewer): X and Y in units, oldest first.
struct PlotPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};
struct PlotFileContents {
    std::vector<PlotPoint> actual;
    std::vector<PlotPoint> commanded;
};

// The most points of each kind read back; a plot file holds kPlotTraceEntries of each.
inline constexpr std::size_t kPlotReadLimit = 4 * kPlotTraceEntries;

// Reads the plot file's text: "G1X..Y.." lines are actual positions until "*TARGETS", the
// commanded ones after it (their Z suffix is passed over). Other lines are passed over.
PlotFileContents parsePlotFileText(std::string_view text);

// Reads a plot file; nothing when it cannot be read.
std::optional<PlotFileContents> readPlotFile(const std::filesystem::path& file);

}  // namespace vantor
