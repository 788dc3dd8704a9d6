/*
 * Keeps a ring of the run loop's commanded and actual X and Y counts and turns it into plot file
 * text: actual positions, then "*TARGETS", then commanded ones. That text is written whole beside
 * the program, and such a file can be read back into unit points for the viewer. entries_, next_
 * and wrapped_ together decide where a record lands and where oldestFirst starts. Reading rejects
 * oversized files before allocating, and drops points past kPlotReadLimit.
 */
#include "program_files/plot_file.h"

#include <charconv>
#include <fstream>
#include <span>

#include "core/number_format.h"
#include "platform/atomic_file.h"
#include "program_files/program_files.h"

namespace vantor {

namespace {

// Counts are divided by the axis scale, so 2000 counts at 4000 counts per unit gives "0.5000"; a
// zero scale gives 0 instead of dividing by zero.
std::string unitsOf(std::int32_t counts, double scale) {
    return formatFourDecimals(scale == 0 ? 0.0 : counts / scale);
}

// The number after `letter` in `line`, if there is one.
std::optional<double> wordValue(std::string_view line, char letter) {
    // Only the first occurrence of the letter counts, and from_chars stops at the first
    // non-number. So "G1X1.5000Y-2.0000Z.002" gives 1.5 for X and -2 for Y; a letter with no
    // digits after it gives nothing.
    const std::size_t at = line.find(letter);
    if (at == std::string_view::npos) return std::nullopt;
    double value = 0;
    const char* begin = line.data() + at + 1;
    const auto result = std::from_chars(begin, line.data() + line.size(), value);
    if (result.ec != std::errc{} || result.ptr == begin) return std::nullopt;
    return value;
}

// A plot file is some megabytes; anything far larger is not one.
constexpr std::uintmax_t kPlotFileSizeLimit = 256ull << 20;

}  // namespace

// Until the vector holds kPlotTraceEntries points it grows and its size equals next_; after that
// next_ marks the oldest entry, which is overwritten. After 50003 records next_ is 2 and wrapped_
// is set.
void PlotTrace::record(const PlotTracePoint& point) {
    if (entries_.size() < kPlotTraceEntries) {
        entries_.push_back(point);
    } else {
        entries_[next_] = point;
    }
    ++next_;
    if (next_ == kPlotTraceEntries) {
        next_ = 0;
        wrapped_ = true;
    }
}

std::vector<PlotTracePoint> PlotTrace::oldestFirst() const {
    // Once wrapped, the part from next_ on is older than the part before it, so the two are joined
    // in that order.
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
        first = !first;
    }
    return text;
}

Outcome writePlotFile(const std::string& programPath, const PlotTrace& trace, double scaleX,
                      double scaleY) {
    const std::string text = plotFileText(trace, scaleX, scaleY);
    return replaceFileContents(
        programPath + std::string(kPlotFileExtension),
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace vantor

namespace vantor {

PlotFileContents parsePlotFileText(std::string_view text) {
    PlotFileContents plot;
    bool targets = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line end is still read, and one CR is stripped below so CR LF
        // files parse.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line == "*TARGETS") {
            targets = true;
            continue;
        }
        if (line.substr(0, 2) != "G1") continue;
        const std::optional<double> x = wordValue(line, 'X');
        const std::optional<double> y = wordValue(line, 'Y');
        if (!x || !y) continue;
        std::vector<PlotPoint>& points = targets ? plot.commanded : plot.actual;
        // Each kind stops growing at the cap, so the oldest points are the ones kept.
        if (points.size() < kPlotReadLimit) points.push_back({*x, *y});
    }
    return plot;
}

std::optional<PlotFileContents> readPlotFile(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // A missing file, a directory (file_size reports an error) or a file over 256 MiB gives
    // nothing, before a buffer of its size is allocated.
    if (error || size > kPlotFileSizeLimit) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // gcount trims the buffer when fewer bytes arrive than the size reported.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return parsePlotFileText(text);
}

}  // namespace vantor
