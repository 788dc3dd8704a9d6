/*
 * Keeps the run loop's last kPlotTraceEntries commanded and actual X/Y positions in a ring, and
 * writes them as a plot file beside the program. The file holds the actual positions, "*TARGETS",
 * then the commanded ones, each in units with four decimals.
 */
#include "run/plot_file.h"

#include <span>

#include "platform/atomic_file.h"
#include "run/number_format.h"
#include "run/program_files.h"

namespace vantor {

namespace {

std::string unitsOf(std::int32_t counts, double scale) {
    // A zero scale plots the axis at 0 instead of dividing by zero; 500 counts at 1000 per unit
    // gives "0.5000".
    return formatFourDecimals(scale == 0 ? 0.0 : counts / scale);
}

}  // namespace

void PlotTrace::record(const PlotTracePoint& point) {
    if (entries_.size() < kPlotTraceEntries) {
        entries_.push_back(point);
    } else {
        entries_[next_] = point;
    }
    ++next_;
    // Wrapping resets next_ to 0; from then on it marks the oldest entry, the next to be
    // overwritten.
    if (next_ == kPlotTraceEntries) {
        next_ = 0;
        wrapped_ = true;
    }
}

std::vector<PlotTracePoint> PlotTrace::oldestFirst() const {
    if (!wrapped_) return entries_;
    std::vector<PlotTracePoint> points(entries_.begin() + static_cast<std::ptrdiff_t>(next_),
                                       entries_.end());
    points.insert(points.end(), entries_.begin(),
                  entries_.begin() + static_cast<std::ptrdiff_t>(next_));
    return points;
}

std::string plotFileText(const PlotTrace& trace, double scaleX, double scaleY) {
    const std::vector<PlotTracePoint> points = trace.oldestFirst();
    std::string text;
    text.reserve(points.size() * 56 + 16);
    for (const PlotTracePoint& p : points)
        text += "G1X" + unitsOf(p.actualX, scaleX) + "Y" + unitsOf(p.actualY, scaleY) + "\r\n";
    text += "*TARGETS\r\n";
    bool first = true;
    for (const PlotTracePoint& p : points) {
        text += "G1X" + unitsOf(p.commandedX, scaleX) + "Y" + unitsOf(p.commandedY, scaleY) + "Z" +
                (first ? ".001" : ".002") + "\r\n";
        // The Z suffix alternates by position from the oldest point, ".001" first.
        first = !first;
    }
    return text;
}

std::string writePlotFile(const std::string& programPath, const PlotTrace& trace, double scaleX,
                          double scaleY) {
    const std::string text = plotFileText(trace, scaleX, scaleY);
    // The name extends the whole program path, so "bracket.nc" gets "bracket.nc.NCP".
    return replaceFileContents(
        programPath + std::string(kPlotFileExtension),
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace vantor
