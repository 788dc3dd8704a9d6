// How the path builder rounds the corners between straight moves: each move is shared by the
// blends at its two ends so that scattered turning angles still give arcs of the curve's radius,
// and a corner that its tolerance keeps small leaves the rest of the move to its neighbour.
#include "preprocessor/path_builder.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "tests/preprocessor/piece_recorder.h"

namespace vantor {
namespace {

std::vector<PlannedPiece> piecesOf(const std::vector<Vector3>& points, double tolerance) {
    const MotionLimits limits = test::testMotionLimits();
    test::PieceRecorder recorder;
    PathBuilder builder(limits, false, recorder);
    FeedStyle style;
    style.speed = 1;
    style.tolerance = tolerance;
    for (std::size_t i = 1; i < points.size(); ++i)
        builder.addLine(withA(points[i - 1], 0), withA(points[i], 0), style, static_cast<long>(i),
                        {});
    builder.finish();
    return std::move(recorder.pieces);
}

TEST(PathBuilder, PointsScatteredAboutACurveGiveBlendsOfItsRadius) {
    // Points every 0.02 in on a circle of 0.25 in, pushed off it by 0.00004 in alternately
    // outwards and inwards, as the rounding of CAM output does: the turning angles alternate
    // 10 % above and below the curve's own. Moves this long are not merged into chords, so every
    // point is a corner. Each blend arc must keep within 2 % of the curve's radius (halving each
    // move gave the sharper corners 10 % less), and the speed with it.
    const double radius = 0.25;
    const double step = 0.02 / radius;
    std::vector<Vector3> points;
    for (int i = 0; i <= 60; ++i) {
        const double r = radius + (i % 2 == 0 ? 0.00004 : -0.00004);
        points.push_back({r * std::cos(i * step), r * std::sin(i * step), 0});
    }
    const std::vector<PlannedPiece> pieces = piecesOf(points, 0.0005);
    int arcs = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const PathPiece& path = pieces[i].path;
        if (!path.isArc() || i < 3 || i + 3 >= pieces.size()) continue;  // the stroke's ends
        ++arcs;
        EXPECT_NEAR(1 / path.maxCurvature(), radius, 0.02 * radius) << "piece " << i;
    }
    EXPECT_GT(arcs, 50);
}

TEST(PathBuilder, AGentleCornerTakesWhatASharpNeighbourCannotUse) {
    // A long move, a gentle corner of 1 degree, a move of 0.02 in, a right angle, a long move.
    // The right angle may round off only as much as the tolerance allows; the gentle corner
    // takes the rest of the short move, so the two blends meet with no straight piece between
    // (sharing the move by the turning angles alone would have left the gentle blend a radius
    // of 0.02 in, a crawl; halves would have left 0.01 in unused).
    const double gentle = std::numbers::pi / 180;
    const Vector3 b{1, 0, 0};
    const Vector3 c = b + Vector3{0.02 * std::cos(gentle), 0.02 * std::sin(gentle), 0};
    const Vector3 d = c + Vector3{-std::sin(gentle), std::cos(gentle), 0};
    const double tolerance = 0.0005;
    const std::vector<PlannedPiece> pieces = piecesOf({{0, 0, 0}, b, c, d}, tolerance);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_FALSE(pieces[0].path.isArc());
    ASSERT_TRUE(pieces[1].path.isArc());
    ASSERT_TRUE(pieces[2].path.isArc());
    EXPECT_FALSE(pieces[3].path.isArc());
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(pieces[1].path.end()[k], pieces[2].path.start()[k], 1e-12);
    // The right angle's blend reaches the tolerance at its midpoint and no further.
    const AxisVector middle = pieces[2].path.positionAt(pieces[2].path.length() / 2);
    EXPECT_NEAR(norm(xyzOf(middle) - c), tolerance, 1e-9);
    // The gentle blend turns 1 degree over all the rest of the short move and as much of the
    // long one: radius = rest / tan(0.5 degree), about 2.15 in.
    const double rest = norm(xyzOf(pieces[1].path.end()) - b);
    EXPECT_NEAR(1 / pieces[1].path.maxCurvature(), rest / std::tan(gentle / 2), 1e-6);
    EXPECT_GT(rest, 0.018);
}

TEST(PathBuilder, ABlendThatTakesAllOfTheLastMoveEndsExactlyOnItsPoint) {
    // A gentle corner before a short last move: nothing after it needs room, so the blend may
    // round off the whole move, and the block must still end exactly on the programmed point.
    // Near the origin the arc's computed end is often a rounding off it: fifty turns, lengths
    // and corners there.
    for (int k = 0; k < 50; ++k) {
        const Vector3 corner{-0.005 + 0.000005 * k, -0.003 + 0.000003 * k, 0};
        const double turn = 0.04 + 0.00003 * k;
        const double length = 0.01 + 0.000007 * k;
        const Vector3 end = corner + Vector3{length * std::cos(turn), length * std::sin(turn), 0};
        const std::vector<PlannedPiece> pieces =
            piecesOf({corner - Vector3{1, 0, 0}, corner, end}, 0.0005);
        ASSERT_EQ(pieces.size(), 2u) << k;
        ASSERT_TRUE(pieces.back().path.isArc()) << k;
        const PathPiece& last = pieces.back().path;
        EXPECT_EQ(last.positionAt(last.length()), withA(end, 0)) << k;
    }
}

}  // namespace
}  // namespace vantor
