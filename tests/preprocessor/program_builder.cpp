/*
 * Builds G-code text line by line and records, for each G1, G2 and G3, a segment from the previous
 * end point, so tests can measure replayed motion against the programmed geometry. rapid only
 * moves the current point; feed and arc also add a segment and a vertex. distanceToSegment then
 * measures a point against one such segment, straight or arc.
 */
#include "tests/preprocessor/program_builder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace vantor::test {

std::string gcodeNumber(double value) {
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    return std::string(buffer, end);
}

ProgramBuilder::ProgramBuilder(const std::string& preamble) {
    raw(preamble);
}

ProgramBuilder& ProgramBuilder::raw(const std::string& line) {
    text_ += line + "\n";
    return *this;
}

ProgramBuilder& ProgramBuilder::rapid(double x, double y, double z) {
    raw("G0 X" + gcodeNumber(x) + " Y" + gcodeNumber(y) + " Z" + gcodeNumber(z));
    // A rapid adds no segment and no vertex; it only sets where the next feed move starts.
    at_ = {x, y, z};
    return *this;
}

ProgramBuilder& ProgramBuilder::feed(double x, double y, double z) {
    raw("G1 X" + gcodeNumber(x) + " Y" + gcodeNumber(y) + " Z" + gcodeNumber(z));
    PathSegment segment;
    segment.from = at_;
    segment.to = {x, y, z};
    path_.push_back(segment);
    at_ = segment.to;
    vertices_.push_back(at_);
    return *this;
}

ProgramBuilder& ProgramBuilder::arc(bool clockwise, double x, double y, double z, double i,
                                    double j) {
    raw(std::string(clockwise ? "G2" : "G3") + " X" + gcodeNumber(x) + " Y" + gcodeNumber(y) +
        " Z" + gcodeNumber(z) + " I" + gcodeNumber(i) + " J" + gcodeNumber(j));
    PathSegment segment;
    segment.arc = true;
    segment.from = at_;
    segment.to = {x, y, z};
    segment.cx = at_.x + i;
    segment.cy = at_.y + j;
    segment.radius = std::hypot(i, j);
    // The start angle points from the centre back to the current point, hence the negated offsets.
    segment.startAngle = std::atan2(-j, -i);
    const double endAngle = std::atan2(y - segment.cy, x - segment.cx);
    constexpr double turn = 2 * std::numbers::pi;
    // fmod leaves the sweep in (-2π, 2π); zero or below is lifted by a full turn, so an end on the
    // start is a full circle: circles' first G3 from (1, 0) around (0, 0) has both angles 0 and
    // gets a sweep of 2π.
    double sweep =
        std::fmod(clockwise ? segment.startAngle - endAngle : endAngle - segment.startAngle, turn);
    if (sweep <= 1e-12) sweep += turn;
    segment.sweep = clockwise ? -sweep : sweep;
    path_.push_back(segment);
    at_ = segment.to;
    vertices_.push_back(at_);
    return *this;
}

double distanceToSegment(const Point3& p, const PathSegment& s) {
    if (!s.arc) {
        const double dx = s.to.x - s.from.x, dy = s.to.y - s.from.y, dz = s.to.z - s.from.z;
        const double length2 = dx * dx + dy * dy + dz * dz;
        double t =
            length2 > 0
                ? ((p.x - s.from.x) * dx + (p.y - s.from.y) * dy + (p.z - s.from.z) * dz) / length2
                : 0;
        // A zero-length line gets t = 0, so the distance is to its single point.
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(p.x - (s.from.x + t * dx), p.y - (s.from.y + t * dy),
                          p.z - (s.from.z + t * dz));
    }
    // The point's angle as a fraction of the sweep, if it lies within it.
    constexpr double turn = 2 * std::numbers::pi;
    const double angle = std::atan2(p.y - s.cy, p.x - s.cx);
    // The point's angle from the start is measured in the sweep's direction and brought into [0,
    // 2π).
    double along = std::fmod((angle - s.startAngle) * (s.sweep > 0 ? 1 : -1), turn);
    if (along < 0) along += turn;
    const double fraction = along / std::fabs(s.sweep);
    // The end points seed the result, so a point whose angle falls outside the sweep still gets a
    // distance.
    double best = std::min(std::hypot(p.x - s.from.x, p.y - s.from.y, p.z - s.from.z),
                           std::hypot(p.x - s.to.x, p.y - s.to.y, p.z - s.to.z));
    // A full circle (or more) has every angle twice: try both turns.
    for (double f : {fraction, fraction + turn / std::fabs(s.sweep)}) {
        // A fraction above 1 means that angle is not swept; the second candidate survives only
        // when the sweep goes round more than once.
        if (f > 1) continue;
        const double z = s.from.z + f * (s.to.z - s.from.z);
        const double radial = std::hypot(p.x - s.cx, p.y - s.cy) - s.radius;
        best = std::min(best, std::hypot(radial, p.z - z));
    }
    return best;
}

}  // namespace vantor::test
