/*
 * Collects the XYZ points of a run of feed moves. start resets the run to one move. extend checks
 * the chord to a candidate end against every kept point before appending it. take returns the
 * chord with the run's start, end, style, first line and events, then empties the points so active
 * turns false.
 */
#include "preprocessor/merged_run.h"

#include <algorithm>
#include <cmath>

namespace vantor {

namespace {

// A chord this short has no direction to measure the points against.
constexpr double kShortestChord = 1e-9;

bool drivenAlike(const FeedStyle& a, const FeedStyle& b) {
    // Exact stop on either side keeps two moves from sharing a chord.
    return a.speed == b.speed && a.tolerance == b.tolerance && !a.exactStop && !b.exactStop;
}

}  // namespace

void MergedRun::start(const AxisVector& from, const AxisVector& to, const FeedStyle& style,
                      long line, std::vector<std::string> events, double maxDeviation) {
    points_.clear();
    points_.push_back(xyzOf(from));
    points_.push_back(xyzOf(to));
    start_ = from;
    end_ = to;
    style_ = style;
    line_ = line;
    events_ = std::move(events);
    maxDeviation_ = maxDeviation;
    deviation_ = 0;
}

bool MergedRun::extend(const AxisVector& from, const AxisVector& to, const FeedStyle& style,
                       bool hasEvents) {
    // A run that was never started or already taken, or a deviation of 0, refuses every move.
    if (points_.empty() || hasEvents || maxDeviation_ <= 0) return false;
    if (points_.size() > kMaxMoves || !drivenAlike(style_, style)) return false;
    // The move must begin where the run ends, and A must stay at the run's starting value.
    if (from != end_ || to[3] != start_[3] || from[3] != start_[3]) return false;
    const Vector3 origin = points_.front();
    const Vector3 chord = xyzOf(to) - origin;
    const double length = norm(chord);
    if (length < kShortestChord) return false;
    const Vector3 direction = (1.0 / length) * chord;
    const double allowed2 = maxDeviation_ * maxDeviation_;
    double worst2 = 0;
    for (std::size_t i = 1; i < points_.size(); ++i) {
        const Vector3 offset = points_[i] - origin;
        // The clamp measures points beyond an end of the chord from that end. For example, with a
        // chord from (0,0,0) to (10,0,0), the point (5,0.01,0) projects to 5 and lies 0.01 off,
        // giving worst2 1e-4.
        const double along = std::clamp(dot(offset, direction), 0.0, length);
        const Vector3 off = offset - along * direction;
        worst2 = std::max(worst2, dot(off, off));
        // Returning here leaves points_, end_ and deviation_ unchanged.
        if (worst2 > allowed2) return false;
    }
    points_.push_back(xyzOf(to));
    end_ = to;
    deviation_ = std::sqrt(worst2);
    return true;
}

MergedRun::Chord MergedRun::take() {
    Chord chord;
    chord.from = start_;
    chord.to = end_;
    chord.style = style_;
    chord.line = line_;
    chord.events = std::move(events_);
    chord.deviation = deviation_;
    // Clearing the points is what makes active false.
    points_.clear();
    events_.clear();
    return chord;
}

}  // namespace vantor
