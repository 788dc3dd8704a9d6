// What one reading of the stick means: outer zones, diagonals, buttons, the speed factor, and the
// jog button pressed. (The joystick on the whole program: tests/shell/joystick_jog_test.cpp.)
#include <gtest/gtest.h>

#include "motion/joystick.h"

namespace vantor {
namespace {

constexpr JoystickRange kLinuxRange{-32767, 32767, -32767, 32767};
// A range that starts at 0, as the PC's game port gave it.
constexpr JoystickRange kZeroBasedRange{0, 65000, 0, 65000};

// The edges of the outer zones: 30 % of the 65534 travel from each end.
constexpr int kJustInsideLeft = -13107;
constexpr int kJustOutsideLeft = -13106;

// The outer zone a reading lies in: 'L', 'R', 'U', 'D', or ' ' for none.
struct ReadingCase {
    const char* name;
    JoystickRange range;
    JoystickReading reading;
    char zone;
    double speedFactor;
    int jogButton;
};

void PrintTo(const ReadingCase& c, std::ostream* out) {
    *out << c.name;
}

class JoystickReadingTest : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(JoystickReadingTest, GivesTheZoneTheFactorAndTheButton) {
    const ReadingCase& c = GetParam();
    JoystickState state;
    state.range = c.range;
    applyJoystickReading(state, c.reading);
    EXPECT_EQ(state.left, c.zone == 'L');
    EXPECT_EQ(state.right, c.zone == 'R');
    EXPECT_EQ(state.up, c.zone == 'U');
    EXPECT_EQ(state.down, c.zone == 'D');
    EXPECT_NEAR(state.speedFactor, c.speedFactor, 1e-3);
    EXPECT_EQ(joystickJogButton(state), c.jogButton);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, JoystickReadingTest,
    ::testing::Values(
        ReadingCase{"Centred", kLinuxRange, {0, 0, 1}, ' ', 0.05, 0},
        // The table motors with button 1.
        ReadingCase{"FullLeft", kLinuxRange, {-32767, 0, 1}, 'L', 1, 3},
        ReadingCase{"FullRight", kLinuxRange, {32767, 0, 1}, 'R', 1, 4},
        ReadingCase{"FullUp", kLinuxRange, {0, -32767, 1}, 'U', 1, 1},
        ReadingCase{"FullDown", kLinuxRange, {0, 32767, 1}, 'D', 1, 2},
        // Z and A with button 2.
        ReadingCase{"ZUp", kLinuxRange, {0, -32767, 2}, 'U', 1, 5},
        ReadingCase{"ZDown", kLinuxRange, {0, 32767, 2}, 'D', 1, 6},
        ReadingCase{"ALeft", kLinuxRange, {-32767, 0, 2}, 'L', 1, 7},
        ReadingCase{"ARight", kLinuxRange, {32767, 0, 2}, 'R', 1, 8},
        // The dead zone: just inside the outer zone jogs at 5 %, just outside it is centred.
        ReadingCase{"JustInside", kLinuxRange, {kJustInsideLeft, 0, 1}, 'L', 0.05, 3},
        ReadingCase{"JustOutside", kLinuxRange, {kJustOutsideLeft, 0, 1}, ' ', 0.05, 0},
        // Between: (deflection / (0.93 x half the travel))^6.
        ReadingCase{"MostlyRight", kLinuxRange, {26000, 0, 1}, 'R', 0.3852, 4},
        // Diagonals and other buttons move nothing.
        ReadingCase{"Diagonal", kLinuxRange, {-32767, -32767, 1}, ' ', 1, 0},
        ReadingCase{"BothButtons", kLinuxRange, {-32767, 0, 3}, 'L', 1, 0},
        ReadingCase{"NoButton", kLinuxRange, {-32767, 0, 0}, 'L', 1, 0},
        ReadingCase{"ButtonThreeToo", kLinuxRange, {-32767, 0, 5}, 'L', 1, 0},
        // A range from 0 gives the same zones and factors.
        ReadingCase{"FromZeroJustInside", kZeroBasedRange, {19499, 32500, 1}, 'L', 0.05, 3},
        ReadingCase{"FromZeroFull", kZeroBasedRange, {32500, 65000, 1}, 'D', 1, 2}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(JoystickState, TheFactorStaysWhenTheStickLeavesTheOuterZones) {
    JoystickState state;
    state.range = kLinuxRange;
    applyJoystickReading(state, {26000, 0, 1});
    const double factor = state.speedFactor;
    applyJoystickReading(state, {0, 0, 1});
    EXPECT_EQ(state.speedFactor, factor);
    EXPECT_EQ(joystickJogButton(state), 0);
    // The stick in the y zone takes its factor from y.
    applyJoystickReading(state, {0, -32767, 1});
    EXPECT_EQ(state.speedFactor, 1);
}

}  // namespace
}  // namespace vantor
