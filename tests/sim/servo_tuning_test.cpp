// The default plant under the gains of every machine preset and servo gain preset: position is
// held, and a jog, a rapid and a streamed job are followed well inside the 3000-count limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "sim_test_support.h"

namespace vantor::sim {
namespace {

using namespace lm629;
using test::ChipBus;

struct Gains {
    const char* name;
    std::uint16_t kp, ki, kd, il;
};

// Halden Class preset, KR presets, and the servo page's gantry defaults (M3 has kp 200).
const Gains kPresets[] = {
    {"Halden", 600, 15, 2000, 15},
    {"KR", 125, 15, 600, 15},
    {"ServoGantry", 300, 15, 1000, 15},
    {"ServoGantryM3", 200, 15, 1000, 15},
};

// Chip units of a speed (units/s) and an acceleration (units/s^2) at a scale (counts/unit),
// rounded up as the program does.
std::int32_t chipVelocity(double speed, double scale) {
    return static_cast<std::int32_t>(std::ceil(speed * scale * 22.347776));
}
std::int32_t chipAcceleration(double acceleration, double scale) {
    return static_cast<std::int32_t>(std::ceil(acceleration * scale * 0.007620591616));
}

class ServoTuning : public ::testing::TestWithParam<Gains> {
  protected:
    void SetUp() override {
        test::enableAmplifiers(*card);
        const Gains& g = GetParam();
        for (ChipBus* bus : {&x, &y})
            bus->initialise(g.kp, g.ki, g.kd, g.il);
    }

    std::int64_t followingError(int chip) {
        return std::abs(card->chip(chip).desiredPosition() - card->chip(chip).actualPosition());
    }

    // Runs a move of chip 0 and returns the largest following error seen along it.
    std::int64_t worstErrorOfMove(std::int32_t target, std::int32_t velocity,
                                  std::int32_t acceleration) {
        x.resetInterrupts();
        x.moveTo(target, velocity, acceleration);
        std::int64_t worst = 0;
        while ((x.status() & kTrajectoryComplete) == 0) {
            card->runFor(0.0005);
            worst = std::max(worst, followingError(0));
            if (card->now() > fromSeconds(30)) break;
        }
        card->runFor(0.3);
        worst = std::max(worst, followingError(0));
        EXPECT_EQ(x.status() & (kExcessPositionError | kMotorOff), 0);
        return worst;
    }

    std::unique_ptr<SimulatedCard> card = test::makeCard();
    ChipBus x{*card, 0};
    ChipBus y{*card, 1};
};

TEST_P(ServoTuning, HoldsPosition) {
    x.moveTo(0, 655360, 65536);
    card->runFor(2.0);
    EXPECT_LE(followingError(0), 3);
    EXPECT_EQ(x.status() & kMotorOff, 0);
}

TEST_P(ServoTuning, FollowsAJog) {
    // 200 in/min at 20 in/s^2 over three inches, 20320 counts per inch.
    const double scale = 20320;
    EXPECT_LT(
        worstErrorOfMove(3 * 20320, chipVelocity(200.0 / 60, scale), chipAcceleration(20, scale)),
        500);
    // worstErrorOfMove let it settle for 0.3 s after the trajectory ended.
    EXPECT_NEAR(x.actual(), 3 * 20320, 2);
}

TEST_P(ServoTuning, FollowsARapid) {
    // The Halden preset's X rapid: 800 in/min at 40 in/s^2 with 10160 counts per inch.
    const double scale = 10160;
    EXPECT_LT(
        worstErrorOfMove(-8 * 10160, chipVelocity(800.0 / 60, scale), chipAcceleration(40, scale)),
        500);
}

TEST_P(ServoTuning, FollowsAStreamedJob) {
    // The chips loaded with the largest speed and acceleration they take, as the run loop does,
    // then a circle of one inch radius at 100 in/min from the interval timer at 600 points/s.
    for (ChipBus* bus : {&x, &y})
        bus->moveTo(0, 0x3FFFFFF0, 0x3FFFFFF0);
    card->runFor(0.1);
    card->setupChips(0b0011, {0, 2, 4, 6}, 8);
    const double radius = 20320, speed = 100.0 / 60 * 20320;  // counts, counts/s
    const int ticks = static_cast<int>(2 * std::numbers::pi * radius / speed * 600);
    std::int64_t worst = 0;
    for (int tick = 1; tick <= ticks; ++tick) {
        const double angle = speed * tick / 600.0 / radius;
        const auto px = static_cast<std::int32_t>(std::lround(radius * std::cos(angle) - radius));
        const auto py = static_cast<std::int32_t>(std::lround(radius * std::sin(angle)));
        const std::int32_t status = card->doPoints({px, py, 0, 0});
        ASSERT_EQ(status & 0xB2B2B2B2, 0) << "tick " << tick;
        worst = std::max({worst, followingError(0), followingError(1)});
    }
    EXPECT_LT(worst, 500);
}

INSTANTIATE_TEST_SUITE_P(Presets, ServoTuning, ::testing::ValuesIn(kPresets),
                         [](const ::testing::TestParamInfo<Gains>& param) {
                             return std::string(param.param.name);
                         });

TEST(ServoWithoutGains, ZeroGainsCannotMoveTheAxis) {
    auto card = test::makeCard();
    test::enableAmplifiers(*card);
    ChipBus x(*card, 0);
    x.initialise(0, 0, 0, 0);
    const double before = card->machine().axisPosition(0);
    x.moveTo(2000, 655360, 65536);
    card->runFor(1.0);
    EXPECT_EQ(card->machine().axisPosition(0), before);
    EXPECT_EQ(x.actual(), 0);
}

}  // namespace
}  // namespace vantor::sim
