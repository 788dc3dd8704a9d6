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
    double entry, exit, maxSpeed, accel, length, entryLimit;
    bool stopBefore;
};

class RecordingSampler final : public PieceSampler {
  public:
    std::vector<Released> pieces;
    void takePiece(const PlannedPiece& piece, double entry, double exit) override {
        pieces.push_back({static_cast<std::size_t>(piece.line), entry, exit, piece.maxSpeed,
                          piece.accel, piece.path.length(), piece.entryLimit, piece.stopBefore});
    }
};

PlannedPiece straightPiece(double at, double length, double maxSpeed, double accel,
                           double entryLimit, bool stopBefore, long id) {
    PlannedPiece piece;
    piece.path = PathPiece::line({at, 0, 0, 0}, {at + length, 0, 0, 0}, false);
    piece.maxSpeed = maxSpeed;
    piece.accel = accel;
    piece.entryLimit = entryLimit;
    piece.stopBefore = stopBefore;
    piece.line = id;
    return piece;
}

// Every piece comes out once, in order; speeds chain, start and end at rest, respect the
// limits, and each change of speed fits the piece's acceleration over its length.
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
        ASSERT_LE(std::fabs(p.exit * p.exit - p.entry * p.entry),
                  2 * p.accel * p.length * (1 + 1e-9) + 1e-18)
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
            planner.add(straightPiece(at, length, 0.05 + 3 * unit(random), 0.5 + 20 * unit(random),
                                      limit, stop, static_cast<long>(i)));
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
