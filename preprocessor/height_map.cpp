/*
 * Builds a height map from a 3D scan's points file. Each non-blank line is parsed as "x,y,z". The
 * X and Y values are merged into grid lines, where values within half the scan's last printed
 * decimal count as one. Each point is then placed on its nearest node, and every node must get
 * exactly one point. HeightMap then answers covers and bilinear heightAt queries on that grid.
 */
#include "preprocessor/height_map.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "preprocessor/line_reader.h"
#include "preprocessor/preprocess_errors.h"

namespace vantor {
namespace {

// The scan writes four decimals at most: positions that print alike are one grid line.
constexpr double kSamePosition = 0.00005;

// The source line is kept so that a duplicate node can name both lines.
struct ScanPoint {
    double x, y, z;
    long line;
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::optional<double> number(std::string_view text) {
    text = trimmed(text);
    // from_chars does not accept a leading "+", so it is removed here; a "+" alone leaves empty
    // text, which is refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole field must be consumed and finite: "1.5x", "inf" and "nan" all give nullopt.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<ScanPoint> parsePoint(std::string_view text, long line) {
    std::array<double, 3> values{};
    for (std::size_t i = 0; i < 3; ++i) {
        // The first two fields end at a comma and the third takes the rest; "1,2,3,4" leaves
        // "3,4", which number rejects.
        const std::size_t comma = i < 2 ? text.find(',') : text.size();
        if (comma == std::string_view::npos) return std::nullopt;
        const auto value = number(text.substr(0, comma));
        if (!value || (i == 2 && comma != text.size())) return std::nullopt;
        values[i] = *value;
        // After the third field comma + 1 exceeds the size, so min keeps remove_prefix in range.
        text.remove_prefix(std::min(text.size(), comma + 1));
    }
    return ScanPoint{values[0], values[1], values[2], line};
}

// The distinct positions among `values`, ascending; positions closer than kSamePosition are one.
std::vector<double> gridLines(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::vector<double> lines;
    for (double v : values)
        if (lines.empty() || v - lines.back() > kSamePosition) lines.push_back(v);
    return lines;
}

std::size_t nearestLine(const std::vector<double>& lines, double v) {
    const auto above = std::lower_bound(lines.begin(), lines.end(), v);
    // A value exactly halfway goes to the line above: for the lines {0, 1}, 0.5 gives index 1.
    if (above == lines.begin()) return 0;
    if (above == lines.end()) return lines.size() - 1;
    const auto below = above - 1;
    return static_cast<std::size_t>((v - *below < *above - v ? below : above) - lines.begin());
}

std::string text(double value) {
    char buffer[32];
    // Four decimals, matching what the scan writes.
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    return buffer;
}

}  // namespace

HeightMap::HeightMap(std::vector<double> columns, std::vector<double> rows,
                     std::vector<double> heights)
    : columns_(std::move(columns)), rows_(std::move(rows)), heights_(std::move(heights)) {}

bool HeightMap::covers(double x, double y) const {
    // The margin on each side is half that side's outer step: columns {0, 10, 30} cover x from -5
    // to 40.
    const double halfLeft = (columns_[1] - columns_[0]) / 2;
    const double halfRight = (columns_.back() - columns_[columns_.size() - 2]) / 2;
    const double halfFront = (rows_[1] - rows_[0]) / 2;
    const double halfBack = (rows_.back() - rows_[rows_.size() - 2]) / 2;
    return x >= columns_.front() - halfLeft && x <= columns_.back() + halfRight &&
           y >= rows_.front() - halfFront && y <= rows_.back() + halfBack;
}

double HeightMap::heightAt(double x, double y) const {
    // Beyond an edge the edge's height holds: the point moves onto the edge.
    x = std::clamp(x, columns_.front(), columns_.back());
    y = std::clamp(y, rows_.front(), rows_.back());
    auto cell = [](const std::vector<double>& lines, double v) {
        // Searching only the interior lines gives a cell index from 0 to size - 2, so i + 1 always
        // exists. For columns {0, 10, 30} and x = 15, i = 1 and u = 0.25; x = 30 gives i = 1 and u
        // = 1.
        const auto above = std::upper_bound(lines.begin() + 1, lines.end() - 1, v);
        return static_cast<std::size_t>(above - lines.begin()) - 1;
    };
    const std::size_t i = cell(columns_, x);
    const std::size_t j = cell(rows_, y);
    const double u = (x - columns_[i]) / (columns_[i + 1] - columns_[i]);
    const double v = (y - rows_[j]) / (rows_[j + 1] - rows_[j]);
    // Interpolation runs along X on the front and back rows first, then between those rows along
    // Y.
    const double front = heightAtNode(i, j) * (1 - u) + heightAtNode(i + 1, j) * u;
    const double back = heightAtNode(i, j + 1) * (1 - u) + heightAtNode(i + 1, j + 1) * u;
    return front * (1 - v) + back * v;
}

HeightMap readHeightMap(const std::filesystem::path& file, ScanIdentity& identity) {
    std::vector<ScanPoint> points;
    std::uint64_t size = 0;
    {
        LineReader reader(file);
        std::string_view line;
        try {
            while (reader.next(line)) {
                const std::string_view content = trimmed(line);
                if (content.empty()) continue;
                const auto point = parsePoint(content, reader.lineNumber());
                if (!point)
                    throw HeightMapError("line " + std::to_string(reader.lineNumber()) + " (\"" +
                                         std::string(content.substr(0, 40)) +
                                         "\") is not a point \"x,y,z\" of a 3D scan");
                points.push_back(*point);
            }
        } catch (const ProgramError& tooLong) {
            throw HeightMapError(std::string(tooLong.what()) + ": not a points file of a 3D scan");
        }
        size = reader.fileSize();
    }
    std::vector<double> xs, ys;
    for (const ScanPoint& p : points) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    std::vector<double> columns = gridLines(std::move(xs));
    std::vector<double> rows = gridLines(std::move(ys));
    // Both covers and heightAt index the second line and the one before the last, so they need at
    // least two grid lines each way.
    if (columns.size() < 2 || rows.size() < 2)
        throw HeightMapError("the scan has " + std::to_string(columns.size()) + " column(s) and " +
                             std::to_string(rows.size()) +
                             " row(s) of points: a height map needs at least two of each");

    // 0 marks a node that no point has reached yet.
    constexpr long kNoPoint = 0;
    std::vector<double> heights(columns.size() * rows.size());
    std::vector<long> lineOf(heights.size(), kNoPoint);
    for (const ScanPoint& p : points) {
        // Nodes are stored row by row, which is the layout heightAtNode reads.
        const std::size_t at = nearestLine(rows, p.y) * columns.size() + nearestLine(columns, p.x);
        // Two points that merge into one node, such as X1.00000 and X1.00004 at the same Y, make
        // the scan something other than a grid.
        if (lineOf[at] != kNoPoint)
            throw HeightMapError("lines " + std::to_string(lineOf[at]) + " and " +
                                 std::to_string(p.line) + " both measure X" + text(p.x) + " Y" +
                                 text(p.y) + ": not a grid of a 3D scan");
        lineOf[at] = p.line;
        heights[at] = p.z;
    }
    for (std::size_t at = 0; at < lineOf.size(); ++at)
        if (lineOf[at] == kNoPoint)
            throw HeightMapError("no point at X" + text(columns[at % columns.size()]) + " Y" +
                                 text(rows[at / columns.size()]) +
                                 ": the points do not fill a rectangular grid");

    const std::optional<ScanIdentity> read = scanIdentityOf(file);
    // The identity is taken after the parse and must report the size the reader saw, so that it
    // matches the parsed content; identity is set only on success.
    if (!read || read->size != size) throw FileError("cannot read " + file.string());
    identity = *read;
    return HeightMap(std::move(columns), std::move(rows), std::move(heights));
}

}  // namespace vantor
