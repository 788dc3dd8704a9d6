/*
 * Turns a run's plot into the program's X and Y, places it on the program's feed path and measures
 * the following error. buildPlotOverlay maps each tick through chipAxesOf and programAxisScale,
 * then tries two offsets: the trace's last point against the last feed point, then its first point
 * against the first feed point. It keeps the first offset for which sampled ticks lie within
 * tolerance of the feed path (liesOnPath using distanceToFeedPath). It then marks which ticks join
 * their predecessor and sums the errors.
 */
#include "preview/plot_overlay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vantor::preview {

namespace {

// How many ticks are checked against the path for a candidate offset.
constexpr std::size_t kSamples = 24;

double segmentDistance(Point2 p, Point2 a, Point2 b) {
    const double dx = b[0] - a[0];
    const double dy = b[1] - a[1];
    const double length2 = dx * dx + dy * dy;
    // t is the projection of p onto the segment's line; a zero-length segment falls back to its
    // start a.
    double t = length2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
}

bool liesOnPath(const std::vector<Point2>& commanded, Point2 offset, const Toolpath& path,
                double tolerance) {
    // Example: 1000 ticks give a step of 41, so 25 ticks are checked; with fewer than 24 ticks,
    // every tick is checked.
    const std::size_t step = std::max<std::size_t>(1, commanded.size() / kSamples);
    for (std::size_t i = 0; i < commanded.size(); i += step) {
        const Point2 p{commanded[i][0] - offset[0], commanded[i][1] - offset[1]};
        // Each sample scans every feed segment, so the cost is samples times segments.
        if (distanceToFeedPath(path, p) > tolerance) return false;
    }
    return true;
}

}  // namespace

double distanceToFeedPath(const Toolpath& path, Point2 p) {
    double best = std::numeric_limits<double>::infinity();
    for (const Polyline& line : path.polylines) {
        if (line.kind != MoveKind::Feed) continue;
        // A polyline with one point has no segment and adds nothing.
        for (std::uint32_t i = line.first + 1; i < line.first + line.count; ++i) {
            const Point3& a = path.points[i - 1];
            const Point3& b = path.points[i];
            best = std::min(best, segmentDistance(p, {a[0], a[1]}, {b[0], b[1]}));
        }
    }
    // Infinity when the path has no feed segment, so liesOnPath then rejects every offset.
    return best;
}

PlotOverlay buildPlotOverlay(const PlotFileContents& plot, const MachineSettings& settings,
                             const Toolpath& path, double tolerance) {
    PlotOverlay overlay;
    // Ticks beyond the shorter list are dropped.
    const std::size_t ticks = std::min(plot.actual.size(), plot.commanded.size());
    if (ticks == 0) {
        overlay.note = "the plot file holds no points";
        return overlay;
    }
    // Chip positions to program axes: chip c moves program axis chips[c].programAxis by
    // countsPerUnit / (that axis' scale) units per unit, that is +1 or -1.
    const std::array<ChipAxis, kAxisCount> chips = chipAxesOf(settings);
    auto toProgram = [&](const PlotPoint& p) {
        Point2 q{0, 0};
        const double values[2] = {p.x, p.y};
        for (std::size_t c = 0; c < 2; ++c) {
            const int axis = chips[c].programAxis;
            const double scale = settings.programAxisScale[static_cast<std::size_t>(axis)];
            // A zero scale counts as positive.
            const double sign = (scale == 0 || chips[c].countsPerUnit / scale >= 0) ? 1.0 : -1.0;
            // A chip mapped to any other axis leaves its coordinate at 0.
            if (axis == kAxisX || axis == kAxisY)
                q[static_cast<std::size_t>(axis)] = static_cast<float>(sign * values[c]);
        }
        return q;
    };
    for (std::size_t i = 0; i < ticks; ++i) {
        overlay.commanded.push_back(toProgram(plot.commanded[i]));
        overlay.actual.push_back(toProgram(plot.actual[i]));
    }

    std::vector<Point2> candidates;
    // The end match is tried first, so it wins when both offsets fit.
    if (const auto last = path.lastFeedPoint())
        candidates.push_back(
            {overlay.commanded.back()[0] - (*last)[0], overlay.commanded.back()[1] - (*last)[1]});
    if (const auto first = path.firstFeedPoint())
        candidates.push_back({overlay.commanded.front()[0] - (*first)[0],
                              overlay.commanded.front()[1] - (*first)[1]});
    for (const Point2& offset : candidates) {
        if (!liesOnPath(overlay.commanded, offset, path, tolerance)) continue;
        for (std::size_t i = 0; i < ticks; ++i) {
            overlay.commanded[i] = {overlay.commanded[i][0] - offset[0],
                                    overlay.commanded[i][1] - offset[1]};
            overlay.actual[i] = {overlay.actual[i][0] - offset[0],
                                 overlay.actual[i][1] - offset[1]};
        }
        overlay.aligned = true;
        break;
    }
    if (!overlay.aligned)
        overlay.note =
            "the plot does not match the program's path (a run stopped part way, or another "
            "program's plot): shown in machine coordinates";

    // No tick moves further than the rapid speed allows in 1/600 s.
    const double longestStep =
        settings.rapidSpeed > 0 ? 2 * settings.rapidSpeed / 60 / 600 : HUGE_VAL;
    // Example: a rapidSpeed of 600 per minute gives 2 * 600 / 60 / 600 = 0.0333 per tick; without
    // a rapid speed every tick joins.
    overlay.joined.assign(ticks, 1);
    // The first tick has nothing to join.
    overlay.joined[0] = 0;
    for (std::size_t i = 1; i < ticks; ++i)
        overlay.joined[i] =
            std::hypot(overlay.commanded[i][0] - overlay.commanded[i - 1][0],
                       overlay.commanded[i][1] - overlay.commanded[i - 1][1]) <= longestStep;

    double sum = 0;
    overlay.error.reserve(ticks);
    for (std::size_t i = 0; i < ticks; ++i) {
        const float e = std::hypot(overlay.actual[i][0] - overlay.commanded[i][0],
                                   overlay.actual[i][1] - overlay.commanded[i][1]);
        overlay.error.push_back(e);
        overlay.maxError = std::max(overlay.maxError, e);
        sum += e;
    }
    // ticks is at least 1 here because of the early return.
    overlay.meanError = static_cast<float>(sum / static_cast<double>(ticks));
    return overlay;
}

}  // namespace vantor::preview
