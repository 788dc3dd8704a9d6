#include <gtest/gtest.h>

#include "motion/motion_chips.h"
#include "tests/motion/motion_fixture.h"

namespace vantor {
namespace {

using test::MotionFixture;
using ChipProtocol = MotionFixture;

TEST(SplitLong, MostSignificantByteFirstAndBack) {
    struct Case {
        std::int32_t value;
        std::array<std::uint8_t, 4> bytes;
    };
    const Case cases[] = {
        {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x12345678, {0x12, 0x34, 0x56, 0x78}},
        {0, {0, 0, 0, 0}},
        {-2, {0xFF, 0xFF, 0xFF, 0xFE}},
        {std::numeric_limits<std::int32_t>::min(), {0x80, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitLong(c.value), c.bytes) << c.value;
        EXPECT_EQ(joinLong(c.bytes), c.value) << c.value;
    }
}

TEST_F(ChipProtocol, TrajectoryWordsAndRounding) {
    ControlProgram& p = onFakeCard();
    MotionChips& chips = p.chips;
    // velocity 1 in/s on -20320 counts/in: 20320 x 22.347776 = 454106.8 -> up to 454107
    // (0x0006EDDB) acceleration 10 in/s^2: 203200 x 0.007620591616 = 1548.5 -> up to 1549 (0x060D)
    ASSERT_TRUE(chips.loadTrajectory(0, 10, 1, 2));
    // position 2 in: -40640 (0xFFFF6140), the sign of the scale goes to the position only
    EXPECT_EQ(writesSinceCommand(0, lm629::kLoadTrajectory),
              (std::vector<int>{0x1F, 0x00, 0x2A, 0x00, 0x00, 0x06, 0x0D, 0x00, 0x06, 0xED, 0xDB,
                                0xFF, 0xFF, 0x61, 0x40}));

    ASSERT_TRUE(chips.loadTrajectory(0, 0, 1, -1));  // no acceleration: the chip keeps its last one
    EXPECT_EQ(writesSinceCommand(0, lm629::kLoadTrajectory),
              (std::vector<int>{0x1F, 0x00, 0x0A, 0x00, 0x06, 0xED, 0xDB, 0x00, 0x00, 0x4F, 0x60}));

    // An acceleration above the velocity (in chip units) is sent as the velocity.
    ASSERT_TRUE(chips.loadTrajectory(0, 1e6, 0.001, 0));  // V = 455, A would be 154 million
    EXPECT_EQ(writesSinceCommand(0, lm629::kLoadTrajectory),
              (std::vector<int>{0x1F, 0x00, 0x2A, 0x00, 0x00, 0x01, 0xC7, 0x00, 0x00, 0x01, 0xC7, 0,
                                0, 0, 0}));

    const std::size_t before = writeCount();
    EXPECT_FALSE(chips.loadTrajectory(0, 0, 0, 5));  // nothing to load: the chip is not touched
    EXPECT_EQ(writeCount(), before);
}

TEST_F(ChipProtocol, RelativeTrajectoryRoundsToEvenAndSendsTheAcceleration) {
    ControlProgram& p = onFakeCard();
    p.config().axisScale[1] = 1024;  // distances of half a count are exact in binary
    // half a count rounds to 0 (even), one and a half to 2
    p.chips.loadRelativeTrajectory(1, 1e6, 0.001, 0.5 / 1024);
    std::vector<int> words = writesSinceCommand(1, lm629::kLoadTrajectory);
    ASSERT_EQ(words.size(), 15u);
    EXPECT_EQ(std::vector<int>(words.begin(), words.begin() + 3),
              (std::vector<int>{0x1F, 0x00, 0x2B}));
    // acceleration 1e6 x 1024 x 0.007620591616 = 7803485.8 -> 7803486 (0x0077125E), not held to the
    // velocity (23)
    EXPECT_EQ(std::vector<int>(words.begin() + 3, words.begin() + 7),
              (std::vector<int>{0x00, 0x77, 0x12, 0x5E}));
    EXPECT_EQ(std::vector<int>(words.begin() + 7, words.begin() + 11),
              (std::vector<int>{0, 0, 0, 23}));
    EXPECT_EQ(std::vector<int>(words.begin() + 11, words.end()), (std::vector<int>{0, 0, 0, 0}));
    p.chips.loadRelativeTrajectory(1, 0, 0, -1.5 / 1024);
    words = writesSinceCommand(1, lm629::kLoadTrajectory);
    EXPECT_EQ(std::vector<int>(words.begin() + 11, words.end()),
              (std::vector<int>{0xFF, 0xFF, 0xFF, 0xFE}));
}

TEST_F(ChipProtocol, FilterErrorLimitAndStops) {
    ControlProgram& p = onFakeCard();
    p.chips.loadFilter(2, 125.5, 15, 600, 14.5);  // halves to even: 126, 14
    EXPECT_EQ(
        writesSinceCommand(2, lm629::kLoadFilter),
        (std::vector<int>{0x1E, 0x00, 0x0F, 0x00, 0x7E, 0x00, 0x0F, 0x02, 0x58, 0x00, 0x0E, 0x04}));
    p.chips.loadStopErrorLimit(2, 3000);
    EXPECT_EQ(writesSinceCommand(2, lm629::kLoadErrorForStop),
              (std::vector<int>{0x1A, 0x0B, 0xB8}));
    p.chips.stopAxis(0, true);
    EXPECT_EQ(writesSinceCommand(0, lm629::kLoadTrajectory),
              (std::vector<int>{0x1F, 0x02, 0x00, 0x01}));
    p.chips.stopAxis(0, false);
    EXPECT_EQ(writesSinceCommand(0, lm629::kLoadTrajectory),
              (std::vector<int>{0x1F, 0x04, 0x00, 0x01}));
    p.chips.motorOff(0);
    EXPECT_EQ(writesSinceCommand(0, lm629::kLoadTrajectory),
              (std::vector<int>{0x1F, 0x01, 0x00, 0x01}));
    p.chips.defineHome(1);
    EXPECT_EQ(writesSinceCommand(1, lm629::kDefineHome), (std::vector<int>{0x02}));
}

TEST_F(ChipProtocol, DemoModeTalksToNoChipAndReadsZero) {
    ControlProgram& p = onFakeCard();
    p.board.enterDemoMode();
    EXPECT_FALSE(p.chips.loadTrajectory(0, 10, 1, 2));
    p.chips.startMotion(0);
    p.chips.loadFilter(0);
    for (int axis = 0; axis < 4; ++axis)
        EXPECT_EQ(p.chips.desiredPosition(axis), 0);
    EXPECT_TRUE(card.accesses.empty());
}

}  // namespace
}  // namespace vantor
