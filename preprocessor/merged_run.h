#pragma once

#include <string>
#include <vector>

#include "preprocessor/axis_vector.h"
#include "preprocessor/motion_sink.h"

namespace vantor {

// A run of straight feed moves that one chord replaces, within part of the G64 tolerance.
//
// CAM systems write a smooth curve as thousands of moves a few thousandths long with rounded
// coordinates: a zigzag with a small corner at every point. Driven move by move, every one of
// those corners costs speed. The run grows while every point it passes through lies within
// `maxDeviation` of the chord from its first point to its last; then the polyline lies within
// that distance of the chord and the chord within it of the polyline (each chord position has a
// polyline point with the same projection, no further off than the points themselves).
//
// Moves join a run only when they are driven alike (same feed, tolerance, no exact stop), A
// stands still, and they carry no synchronized outputs (those switch at the start of their own
// move, which must stay a point the motion starts from). A run holds at most kMaxMoves moves,
// which bounds both memory and the cost of checking each new point against the points before.
class MergedRun {
  public:
    static constexpr std::size_t kMaxMoves = 256;

    bool active() const { return !points_.empty(); }

    // Starts a run with one move.
    void start(const AxisVector& from, const AxisVector& to, const FeedStyle& style, long line,
               std::vector<std::string> events, double maxDeviation);
    // Takes the next move into the run if the chord to its end still covers every point;
    // false leaves the run as it was.
    bool extend(const AxisVector& from, const AxisVector& to, const FeedStyle& style,
                bool hasEvents);
    // The chord, and the run emptied.
    struct Chord {
        AxisVector from{};
        AxisVector to{};
        FeedStyle style;
        long line = 0;
        std::vector<std::string> events;
        double deviation = 0;  // the farthest programmed point from the chord
    };
    Chord take();

  private:
    std::vector<Vector3> points_;  // the run's points, from its start to its end
    AxisVector start_{};
    AxisVector end_{};
    FeedStyle style_;
    long line_ = 0;
    std::vector<std::string> events_;
    double maxDeviation_ = 0;
    double deviation_ = 0;
};

}  // namespace vantor
