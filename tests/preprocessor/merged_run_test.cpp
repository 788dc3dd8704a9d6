// Runs of short moves joined into chords: within the allowed distance both ways, and never
// across what must stay a point of its own.
#include "preprocessor/merged_run.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace vantor {
namespace {

constexpr double kAllowed = 0.00025;

FeedStyle blended(double speed = 1) {
    return {speed, false, 2 * kAllowed};
}

double distanceToSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab = b - a;
    const double t = std::clamp(dot(p - a, ab) / dot(ab, ab), 0.0, 1.0);
    return norm(p - (a + t * ab));
}

// Feeds the points as moves; returns the chords the run made of them.
std::vector<MergedRun::Chord> chordsOf(const std::vector<AxisVector>& points) {
    std::vector<MergedRun::Chord> chords;
    MergedRun run;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (run.extend(points[i - 1], points[i], blended(), false)) continue;
        if (run.active()) chords.push_back(run.take());
        run.start(points[i - 1], points[i], blended(), static_cast<long>(i), {}, kAllowed);
    }
    if (run.active()) chords.push_back(run.take());
    return chords;
}

TEST(MergedRun, ChordsCoverARoundedCurveWithinTheAllowedDistance) {
    // A circle of 1 in radius as 0.0005 in moves rounded to 4 decimals: the chords are as long
    // as the allowed sagitta permits (sqrt(8 r d) = 0.045 in, less the rounding), every point
    // lies within the distance of its chord, and the chords join end to start.
    std::vector<AxisVector> points;
    for (int i = 0; i <= 4000; ++i) {
        const double a = i * 0.0005;
        points.push_back(
            {std::round(std::cos(a) * 1e4) / 1e4, std::round(std::sin(a) * 1e4) / 1e4, 0, 0});
    }
    const auto chords = chordsOf(points);
    ASSERT_GT(chords.size(), 40u);
    ASSERT_LT(chords.size(), 100u);
    std::size_t next = 0;
    for (const auto& chord : chords) {
        EXPECT_LE(chord.deviation, kAllowed);
        EXPECT_EQ(chord.from, points[next]);
        while (next < points.size() && points[next] != chord.to) {
            EXPECT_LE(distanceToSegment(xyzOf(points[next]), xyzOf(chord.from), xyzOf(chord.to)),
                      chord.deviation + 1e-15);
            ++next;
        }
        ASSERT_LT(next, points.size()) << "a chord ends off the program's points";
    }
    EXPECT_EQ(chords.back().to, points.back());
}

TEST(MergedRun, KeepsPointsThatMustStayTheirOwn) {
    // Each case: a run of three collinear moves, then a fourth that may not join.
    struct Case {
        const char* what;
        AxisVector to;
        FeedStyle style;
        bool hasEvents;
    };
    const Case cases[] = {
        {"a real corner", {0.003, 0.001, 0, 0}, blended(), false},
        {"another feed", {0.004, 0, 0, 0}, blended(2), false},
        {"an exact stop", {0.004, 0, 0, 0}, {1, true, 2 * kAllowed}, false},
        {"another tolerance", {0.004, 0, 0, 0}, {1, false, kAllowed}, false},
        {"a synchronized output", {0.004, 0, 0, 0}, blended(), true},
        {"A moving", {0.004, 0, 0, 1}, blended(), false},
    };
    for (const Case& c : cases) {
        MergedRun run;
        run.start({0, 0, 0, 0}, {0.001, 0, 0, 0}, blended(), 1, {}, kAllowed);
        ASSERT_TRUE(run.extend({0.001, 0, 0, 0}, {0.002, 0, 0, 0}, blended(), false));
        ASSERT_TRUE(run.extend({0.002, 0, 0, 0}, {0.003, 0, 0, 0}, blended(), false));
        EXPECT_FALSE(run.extend({0.003, 0, 0, 0}, c.to, c.style, c.hasEvents)) << c.what;
        EXPECT_EQ(run.take().to, (AxisVector{0.003, 0, 0, 0})) << c.what;
    }
    // No tolerance: nothing joins.
    MergedRun exact;
    exact.start({0, 0, 0, 0}, {0.001, 0, 0, 0}, {1, false, 0}, 1, {}, 0);
    EXPECT_FALSE(exact.extend({0.001, 0, 0, 0}, {0.002, 0, 0, 0}, {1, false, 0}, false));
}

TEST(MergedRun, ARunStopsGrowingAtItsLimit) {
    MergedRun run;
    run.start({0, 0, 0, 0}, {1e-4, 0, 0, 0}, blended(), 1, {"ONAT,1,1"}, kAllowed);
    std::size_t moves = 1;
    while (run.extend({moves * 1e-4, 0, 0, 0}, {(moves + 1) * 1e-4, 0, 0, 0}, blended(), false))
        ++moves;
    EXPECT_EQ(moves, MergedRun::kMaxMoves);
    const auto chord = run.take();
    EXPECT_EQ(chord.events, (std::vector<std::string>{"ONAT,1,1"}));  // on the run's first point
    EXPECT_EQ(chord.deviation, 0);
    EXPECT_FALSE(run.active());
}

}  // namespace
}  // namespace vantor
