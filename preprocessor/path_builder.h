#pragma once

#include <optional>
#include <string>
#include <vector>

#include "preprocessor/kink_reserve.h"
#include "preprocessor/merged_run.h"
#include "preprocessor/motion_sink.h"
#include "preprocessor/planned_piece.h"

namespace vantor {

// Turns the feed moves of one block into pieces and decides how each junction is passed:
//  - Runs of short straight moves along a smooth curve become chords (MergedRun), each within
//    half the tolerance of the points it replaces.
//  - Two straight moves (or chords) meeting at a corner (X, Y, Z only) are joined by a circular
//    blend arc tangent to both, as large as the rest of the tolerance allows (its midpoint stays
//    within the tolerance less the chords' own deviation of the corner, so the path never strays
//    further from the program), using all that the blend before left of the first move and of
//    the next its share: the two corners of a move share it in proportion to tan(theta/2) of
//    each, which gives both the same radius, and a corner whose tolerance allows less leaves
//    the rest to the other. The path stays tangent-continuous and the speed through the corner
//    is the arc's. On a curve written as short moves the blends meet near the chords' midpoints:
//    the path becomes a chain of arcs of about the curve's own radius, also where the rounded
//    points make the turning angles scatter from corner to corner. Events of the move after a
//    blended corner go on the blend's second half, nearest the programmed point.
//  - Other junctions (with an arc, with A moving, G64 P0) are passed at the speed at which the
//    kink's velocity jump stays within MotionLimits::junctionJump; beyond kMaxKink, and always
//    under G61 (exact stop) and at the start of a block, the motion comes to rest. The pieces
//    near such a kink keep a reserve of the acceleration for the jump (KinkReserve).
// A straight move is held back until the move after the next shows how much of the next one
// its corner may use.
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

    // A corner between two straight moves that a blend arc may round off.
    struct Corner {
        Vector3 u1{};  // unit directions before and after
        Vector3 u2{};
        double oneMinusCos = 0;  // of the turning angle theta
        double tanHalf = 0;      // tan(theta / 2)
        double cosHalf = 0;
        double oneMinusCosHalf = 0;
        double tolerance = 0;  // how far the blend may stray from the corner

        // The largest blend radius whose midpoint stays within the tolerance of the corner.
        double toleranceRadius() const { return tolerance * cosHalf / oneMinusCosHalf; }
    };

    static HeldLine heldLineOf(MergedRun::Chord chord);
    void placeLine(MergedRun::Chord chord);
    static std::optional<Corner> cornerBetween(const HeldLine& held, const HeldLine& next);
    // Blends the corner between held_ and pending_, leaving room for the corner `after` it.
    void blendPending(const Corner* after);
    bool blend(const Corner& corner, HeldLine& next, const Corner* after);
    void flushRun();
    void releaseHeld();
    void emit(PathPiece path, double feed, bool exactStop, long line,
              std::vector<std::string> events);

    const MotionLimits& limits_;
    bool rotaryA_;
    KinkReserve reserve_;
    MergedRun run_;
    std::optional<HeldLine> held_;
    std::optional<HeldLine> pending_;        // the move after held_, once their corner is blendable
    std::optional<AxisVector> lastTangent_;  // none at the start of a block
    bool lastExactStop_ = false;
    std::vector<std::string> carriedEvents_;  // events of a piece that came out empty
};

}  // namespace vantor
