#pragma once

#include <optional>
#include <string>
#include <vector>

#include "preprocessor/merged_run.h"
#include "preprocessor/motion_sink.h"
#include "preprocessor/planned_piece.h"

namespace vantor {

// Receives the pieces of a block in path order.
class PieceConsumer {
  public:
    virtual ~PieceConsumer() = default;
    virtual void add(PlannedPiece piece) = 0;
};

// Turns the feed moves of one block into pieces and decides how each junction is passed:
//  - Runs of short straight moves along a smooth curve become chords (MergedRun), each within
//    half the tolerance of the points it replaces.
//  - Two straight moves (or chords) meeting at a corner (X, Y, Z only) are joined by a circular
//    blend arc tangent to both, as large as the rest of the tolerance allows (its midpoint stays
//    within the tolerance less the chords' own deviation of the corner, so the path never strays
//    further from the program), using all that the blend before left of the first move and at
//    most half of the next. The path stays tangent-continuous and the speed through the corner
//    is the arc's. On a curve written as short moves the blends meet near the chords'
//    midpoints: the path becomes a chain of arcs of about the curve's own radius. Events of the
//    move after a blended corner go on the blend's second half, nearest the programmed point.
//  - Other junctions (with an arc, with A moving, G64 P0) are passed at the speed at which the
//    kink's velocity jump stays within MotionLimits::junctionJump; beyond kMaxKink, and always
//    under G61 (exact stop) and at the start of a block, the motion comes to rest.
// A straight move is held back until the next move shows whether its end is blended.
class PathBuilder {
  public:
    PathBuilder(const MotionLimits& limits, bool rotaryA, PieceConsumer& out);

    // `events` are marked on the first samples of the move (of its blend's second half).
    void addLine(const AxisVector& from, const AxisVector& to, const FeedStyle& style, long line,
                 std::vector<std::string> events);
    void addArc(const ArcPath& arc, const FeedStyle& style, long line,
                std::vector<std::string> events);

    // The block ends here: hands on what is held back and starts afresh.
    void finish();

  private:
    struct HeldLine {
        AxisVector from{};  // where the rest of the move starts (after an earlier blend)
        AxisVector to{};
        Vector3 direction{};    // unit direction in X, Y, Z
        double fullLength = 0;  // the whole move's length
        double deviation = 0;   // how far the programmed moves it replaces lie from it
        FeedStyle style;
        long line = 0;
        std::vector<std::string> events;
    };

    void placeLine(MergedRun::Chord chord);
    bool blend(const HeldLine& held, MergedRun::Chord& next);
    void flushRun();
    void releaseHeld();
    void emit(PathPiece path, double feed, bool exactStop, long line,
              std::vector<std::string> events);

    const MotionLimits& limits_;
    bool rotaryA_;
    PieceConsumer& out_;
    MergedRun run_;
    std::optional<HeldLine> held_;
    std::optional<AxisVector> lastTangent_;  // none at the start of a block
    bool lastExactStop_ = false;
    std::vector<std::string> carriedEvents_;  // events of a piece that came out empty
};

}  // namespace vantor
