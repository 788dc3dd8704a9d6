// The planner's invariants on pieces of any shape, and the speed profile it hands on.
#include "preprocessor/velocity_planner.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "preprocessor/speed_profile.h"

namespace vantor {
namespace {

struct Released {
    std::size_t id;
    double entry, exit, maxSpeed, accel, accelFall, length, entryLimit;
    bool stopBefore;
};

class RecordingSampler final : public PieceSampler {
  public:
    std::vector<Released> pieces;
    void takePiece(const PlannedPiece& piece, double entry, double exit) override {
        pieces.push_back({static_cast<std::size_t>(piece.line), entry, exit, piece.maxSpeed,
                          piece.accel, piece.accelFall, piece.path.length(), piece.entryLimit,
                          piece.stopBefore});
    }
};

PlannedPiece straightPiece(double at, double length, double maxSpeed, double accel,
                           double entryLimit, bool stopBefore, long id, double accelFall = 0) {
    PlannedPiece piece;
    piece.path = PathPiece::line({at, 0, 0, 0}, {at + length, 0, 0, 0}, false);
    piece.maxSpeed = maxSpeed;
    piece.accel = accel;
    piece.accelFall = accelFall;
    piece.entryLimit = entryLimit;
    piece.stopBefore = stopBefore;
    piece.line = id;
    return piece;
}

// Every piece comes out once, in order; speeds chain, start and end at rest, respect the
// limits, and each change of speed fits the piece's acceleration over its length: on a curve
// the acceleration left at the faster end, accel - accelFall v^2.
void expectFeasible(const std::vector<Released>& pieces, std::size_t count) {
    ASSERT_EQ(pieces.size(), count);
    EXPECT_EQ(pieces.front().entry, 0);
    EXPECT_EQ(pieces.back().exit, 0);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Released& p = pieces[i];
        ASSERT_EQ(p.id, i);
        if (i + 1 < pieces.size()) {
            ASSERT_EQ(p.exit, pieces[i + 1].entry) << i;
        }
        ASSERT_LE(p.entry, p.entryLimit * (1 + 1e-12)) << i;
        ASSERT_LE(p.entry, p.maxSpeed * (1 + 1e-12)) << i;
        ASSERT_LE(p.exit, p.maxSpeed * (1 + 1e-12)) << i;
        if (p.stopBefore) {
            ASSERT_EQ(p.entry, 0) << i;
        }
        const double faster2 = std::max(p.exit * p.exit, p.entry * p.entry);
        ASSERT_LE(std::fabs(p.exit * p.exit - p.entry * p.entry),
                  2 * (p.accel - p.accelFall * faster2) * p.length * (1 + 1e-9) + 1e-18)
            << i;
    }
}

TEST(VelocityPlanner, RandomPiecesComeOutFeasible) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 40; ++round) {
        RecordingSampler sampler;
        VelocityPlanner planner(sampler);
        const std::size_t count = 1 + random() % 3000;
        double at = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double length = std::pow(10, -5 + 5 * unit(random));
            const bool stop = i == 0 || unit(random) < 0.02;
            const double limit = unit(random) < 0.3 ? 0.1 + unit(random) : 1e9;
            // A third of the pieces bend: at their top speed they keep 2..100 % of their
            // acceleration at rest.
            const double top = 0.05 + 3 * unit(random);
            const double accel = 0.5 + 20 * unit(random);
            const double fall = unit(random) < 0.3 ? accel * 0.98 * unit(random) / (top * top) : 0;
            planner.add(
                straightPiece(at, length, top, accel, limit, stop, static_cast<long>(i), fall));
            ASSERT_LE(planner.windowSize(), VelocityPlanner::kMaxWindowPieces);
            at += length;
        }
        planner.finish();
        expectFeasible(sampler.pieces, count);
    }
}

TEST(VelocityPlanner, AFullWindowStaysBoundedAndFeasible) {
    // Pieces so short and fast that braking from full speed spans more than the window.
    RecordingSampler sampler;
    VelocityPlanner planner(sampler);
    const std::size_t count = 3 * VelocityPlanner::kMaxWindowPieces + 17;
    for (std::size_t i = 0; i < count; ++i) {
        planner.add(straightPiece(i * 1e-6, 1e-6, 100, 1, 1e9, i == 0, static_cast<long>(i)));
        ASSERT_LE(planner.windowSize(), VelocityPlanner::kMaxWindowPieces);
    }
    planner.finish();
    expectFeasible(sampler.pieces, count);
}

TEST(VelocityPlanner, LongRunsReachTheirSpeedAndCornersSlowDown) {
    RecordingSampler sampler;
    VelocityPlanner planner(sampler);
    // 2000 collinear pieces of 0.001 at up to 1 unit/s with 10 units/s^2, a limited corner at
    // piece 1000: the run cruises at full speed and meets the corner at its limit exactly.
    for (std::size_t i = 0; i < 2000; ++i)
        planner.add(straightPiece(i * 0.001, 0.001, 1, 10, i == 1000 ? 0.25 : 1e9, i == 0,
                                  static_cast<long>(i)));
    planner.finish();
    expectFeasible(sampler.pieces, 2000);
    EXPECT_DOUBLE_EQ(sampler.pieces[1000].entry, 0.25);
    EXPECT_DOUBLE_EQ(sampler.pieces[500].entry, 1);
    EXPECT_DOUBLE_EQ(sampler.pieces[1500].entry, 1);
}

TEST(PlannedPiece, EveryAxisStaysWithinItsAccelerationAtEverySpeedOnACurve) {
    // Arcs in every plane, short blends and whole circles, a helix, a spiral-like arc whose
    // radius changes: at any squared speed up to the top, the tangential acceleration the piece
    // allows plus the centripetal one stay within the budget on every axis, and the trapezoid
    // between any two speeds asks no more than that at its highest speed.
    MachineSettings settings;
    settings.programAxisScale = {10160, 10160, 20320, 0};
    settings.cutAccel = 10;
    settings.plungeSpeed = 50;
    const MotionLimits limits = motionLimitsOf(settings);
    struct Case {
        Vector3 e1, e2;
        double radiusStart, radiusEnd, sweep, rise;
    };
    const double r = 1 / std::sqrt(2.0);
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, 0.25, 0.25, 0.02, 0}, {{r, r, 0}, {-r, r, 0}, 0.25, 0.25, 0.02, 0},
        {{1, 0, 0}, {0, 1, 0}, 0.1, 0.1, 6.283, 0},  {{0, 0, 1}, {1, 0, 0}, 0.5, 0.5, 1.5, 0},
        {{0, r, r}, {0, r, -r}, 0.05, 0.05, 0.3, 0}, {{1, 0, 0}, {0, 1, 0}, 0.2, 0.2, 3, 0.05},
        {{1, 0, 0}, {0, 1, 0}, 0.2, 0.21, 2, 0},
    };
    for (const Case& c : cases) {
        ArcPath arc;
        arc.e1 = c.e1;
        arc.e2 = c.e2;
        arc.n = cross(c.e1, c.e2);
        arc.radiusStart = c.radiusStart;
        arc.radiusEnd = c.radiusEnd;
        arc.sweep = c.sweep;
        arc.rise = c.rise;
        arc.start = withA(c.radiusStart * c.e1, 0);
        arc.end = withA(
            c.radiusEnd * (std::cos(c.sweep) * c.e1 + std::sin(c.sweep) * c.e2) + c.rise * arc.n,
            0);
        const PathPiece path = PathPiece::arc(arc);
        // The piece's bounds hold the arc's own second derivative, and closely.
        const double h = path.length() / 400;
        AxisVector most{};
        for (int k = 1; k < 400; ++k) {
            const AxisVector d2 =
                (1 / (h * h)) * (path.positionAt((k + 1) * h) - 2.0 * path.positionAt(k * h) +
                                 path.positionAt((k - 1) * h));
            for (std::size_t axis = 0; axis < 3; ++axis)
                most[axis] = std::max(most[axis], std::fabs(d2[axis]));
        }
        for (std::size_t axis = 0; axis < 3; ++axis) {
            EXPECT_LE(most[axis], path.maxAxisCurvature()[axis] * (1 + 1e-4) + 1e-6) << axis;
            EXPECT_GE(most[axis], 0.9 * path.maxAxisCurvature()[axis] - 1e-6) << axis;
        }
        const PlannedPiece piece = plannedPieceOf(path, 100, limits, 0);
        ASSERT_GT(piece.accelAt(piece.maxSpeed * piece.maxSpeed), 0);
        for (int step = 0; step <= 20; ++step) {
            const double w = piece.maxSpeed * piece.maxSpeed * step / 20;
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_LE(
                    piece.accelAt(w) * path.maxAxisRate()[axis] + w * path.maxAxisCurvature()[axis],
                    limits.accel * (1 + 1e-12))
                    << "axis " << axis << " at v^2 " << w;
        }
        for (double entry : {0.0, 0.5 * piece.maxSpeed, piece.maxSpeed}) {
            const double exit =
                std::sqrt(std::min(piece.reach(entry * entry), piece.maxSpeed * piece.maxSpeed));
            const SpeedProfile profile(path.length(), entry, exit, piece.maxSpeed,
                                       piece.profileAccel(entry, exit));
            const double T = profile.duration();
            double top = std::max(entry, exit);
            for (int k = 1; k <= 200; ++k)
                top = std::max(
                    top, (profile.distanceAt(T * k / 200) - profile.distanceAt(T * (k - 1) / 200)) /
                             (T / 200));
            EXPECT_LE(
                piece.profileAccel(entry, exit),
                piece.accelAt(std::min(top * top, piece.maxSpeed * piece.maxSpeed)) * (1 + 1e-9));
        }
    }
}

TEST(SpeedProfile, CoversItsLengthWithinItsSpeedAndAcceleration) {
    struct Case {
        double length, entry, exit, maxSpeed, accel;
    };
    const Case cases[] = {
        {1, 0, 0, 1, 10},    {1, 0, 0, 100, 10},       {0.001, 0.2, 0.2, 1, 10},
        {0.5, 1, 0, 1, 1},   {0.5, 0, 1, 1, 1},        {2, 0.5, 0.25, 0.75, 3},
        {1e-7, 0, 0, 1, 10}, {0.3, 0.9, 0.9, 1, 0.01},
    };
    for (const Case& c : cases) {
        const SpeedProfile profile(c.length, c.entry, c.exit, c.maxSpeed, c.accel);
        const double T = profile.duration();
        EXPECT_EQ(profile.distanceAt(T), c.length);
        EXPECT_EQ(profile.distanceAt(0), 0);
        const int steps = 2000;
        double previousSpeed = c.entry;
        double previous = 0;
        for (int k = 1; k <= steps; ++k) {
            const double t = T * k / steps;
            const double s = profile.distanceAt(t);
            const double speed = (s - previous) / (T / steps);
            ASSERT_GE(s, previous) << "the profile never goes back";
            ASSERT_LE(speed, std::max({c.maxSpeed, c.entry, c.exit}) * (1 + 1e-9) + 1e-12);
            ASSERT_LE(std::fabs(speed - previousSpeed), c.accel * T / steps * 1.5 + 1e-9);
            previous = s;
            previousSpeed = speed;
        }
    }
}

}  // namespace
}  // namespace vantor
