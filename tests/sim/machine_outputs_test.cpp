// The card's outputs acting on the machine (spindle, coolant, chuck) and the interval timer that
// paces the point stream.
#include <gtest/gtest.h>

#include "platform/card_registers.h"
#include "sim_test_support.h"

namespace vantor::sim {
namespace {

// True when any bit of mask is set in value.
bool bit(std::uint8_t value, std::uint8_t mask) {
    return (value & mask) != 0;
}

// Swaps in the given speed control and replaces "drive = card" (12 characters) with "drive =
// none". The parser refuses a riser with a card chuck (see RiserWithCardChuck), so the riser form
// needs this.
std::string withSpeedControl(const char* control) {
    std::string text = test::kTestMachine;
    text.replace(text.find("speed_control = none"), 20, std::string("speed_control = ") + control);
    text.replace(text.find("drive = card"), 12,
                 "drive = none");  // the riser takes the tool outputs
    return text;
}

// The bytes the program writes for a speed and the speed the inverter then runs at
// (6000..18000 rpm).
struct SpeedCase {
    // The speed_control value written into the machine file.
    const char* control;
    int reg;
    std::uint8_t value;
    double rpm;
};

class SpindleSpeed : public ::testing::TestWithParam<SpeedCase> {};

// Writes one byte to the speed register and reads back the rpm the inverter is commanded to run
// at.
TEST_P(SpindleSpeed, FollowsTheSpeedLines) {
    const SpeedCase& c = GetParam();
    auto card = test::makeCard(withSpeedControl(c.control));
    card->writeRegister(c.reg, c.value);
    EXPECT_NEAR(card->machine().spindleCommandedRpm(), c.rpm, 1e-6);
}

// Analog reads register 12 bit-reversed and maps 128..250 linearly onto 6000..18000: 0xBD reverses
// to 189, (189 - 128) / 122 = 0.5, giving 12000. Digital takes the top three bits as a code, 6000
// + (code - 1) * 2000. Riser takes the upper seven bits, 0..127. With none, the byte is ignored.
INSTANTIATE_TEST_SUITE_P(
    Forms, SpindleSpeed,
    ::testing::Values(SpeedCase{"analog", 12, 0x01, 6000},    // 128 bit-reversed
                      SpeedCase{"analog", 12, 0x5F, 18000},   // 250 bit-reversed
                      SpeedCase{"analog", 12, 0xBD, 12000},   // 189, its own reverse
                      SpeedCase{"digital", 15, 0x20, 6000},   // code 1
                      SpeedCase{"digital", 15, 0x80, 12000},  // code 4
                      SpeedCase{"digital", 15, 0xE0, 18000},  // code 7
                      SpeedCase{"riser", 15, 0x01, 6000},     // 0, coolant bit kept
                      SpeedCase{"riser", 15, 0xFE, 18000},    // 127
                      SpeedCase{"none", 15, 0xE0, 18000}));   // the inverter's own setting

// The ramp is 18000 rpm per second: 9000 after 0.5 s, full speed by 1.0 s. After switching off,
// 0.9 s leaves about 1800 rpm and 1.1 s is enough to stop, which both stopped flags then show.
TEST(Spindle, SpinsUpAndDownAtTheRampAndReportsStopped) {
    auto card = test::makeCard();
    card->writeRegister(15, 0);  // speed lines unused: the inverter's 18000 rpm
    EXPECT_TRUE(bit(card->readRegister(reg::kTool), reg::kSpindleStopped));
    card->writeRegister(reg::kControl, reg::kSpindle);
    card->runFor(0.5);
    EXPECT_NEAR(card->machine().spindleRpm(card->now()), 9000, 20);
    EXPECT_FALSE(bit(card->readRegister(reg::kTool), reg::kSpindleStopped));
    EXPECT_FALSE(bit(card->readRegister(reg::kControl), reg::kInverterStopped));
    card->runFor(1.0);
    card->writeRegister(reg::kControl, 0);
    card->runFor(0.9);
    EXPECT_FALSE(bit(card->readRegister(reg::kTool), reg::kSpindleStopped)) << "still coasting";
    card->runFor(0.2);
    EXPECT_TRUE(bit(card->readRegister(reg::kTool), reg::kSpindleStopped));
    EXPECT_TRUE(bit(card->readRegister(reg::kControl), reg::kInverterStopped));
}

// After 2 s at full speed, losing controller power brings the spindle to a stop within 1.1 s, the
// same ramp as switching it off.
TEST(Spindle, PowerLossStopsIt) {
    auto card = test::makeCard();
    card->writeRegister(reg::kControl, reg::kSpindle);
    card->runFor(2);
    card->machine().setControllerPower(false, card->now());
    card->runFor(1.1);
    EXPECT_TRUE(bit(card->readRegister(reg::kTool), reg::kSpindleStopped));
}

// The pump runs while either output is set: kCoolant in the tool register or kKrCoolant in the
// control register.
TEST(Coolant, EitherCoolantOutputRunsThePump) {
    auto card = test::makeCard();
    EXPECT_FALSE(card->machine().coolantOn());
    card->writeRegister(reg::kTool, reg::kCoolant);
    EXPECT_TRUE(card->machine().coolantOn());
    card->writeRegister(reg::kTool, 0);
    card->writeRegister(reg::kControl, reg::kKrCoolant);
    EXPECT_TRUE(card->machine().coolantOn());
    card->writeRegister(reg::kControl, 0);
    EXPECT_FALSE(card->machine().coolantOn());
}

// At rest the drawbar is up (only NotDown set). While it travels both flags are set. It reaches
// the bottom between 0.29 and 0.31 s after opening and the top between 0.39 and 0.41 s after
// closing.
TEST(Chuck, OutputsMoveTheDrawbarInputsAfterTheirDelay) {
    auto card = test::makeCard();
    const auto tool = [&] { return card->readRegister(reg::kTool); };
    ASSERT_EQ(tool() & (reg::kDrawbarNotDown | reg::kDrawbarNotUp), reg::kDrawbarNotDown);

    card->writeRegister(reg::kTool, reg::kChuckOpen | reg::kConeCleaner);
    EXPECT_EQ(tool() & (reg::kDrawbarNotDown | reg::kDrawbarNotUp),
              reg::kDrawbarNotDown | reg::kDrawbarNotUp)
        << "on its way down";
    card->runFor(0.29);
    EXPECT_TRUE(bit(tool(), reg::kDrawbarNotDown));
    card->runFor(0.02);
    EXPECT_EQ(tool() & (reg::kDrawbarNotDown | reg::kDrawbarNotUp), reg::kDrawbarNotUp);

    card->writeRegister(reg::kTool, 0);
    card->runFor(0.39);
    EXPECT_TRUE(bit(tool(), reg::kDrawbarNotUp));
    card->runFor(0.02);
    EXPECT_EQ(tool() & (reg::kDrawbarNotDown | reg::kDrawbarNotUp), reg::kDrawbarNotDown);
}

TEST(Chuck, OpeningAwayFromAStandDropsTheToolAndRecordsIt) {
    auto card = test::makeCard();
    ASSERT_FALSE(bit(card->readRegister(reg::kTool), reg::kNoTool));
    card->writeRegister(reg::kTool, reg::kChuckOpen);
    card->runFor(0.5);
    EXPECT_TRUE(bit(card->readRegister(reg::kTool), reg::kNoTool));
    ASSERT_EQ(card->machine().events().size(), 1u);
    // The event gives the nose position to four decimals.
    EXPECT_EQ(card->machine().events()[0], "tool 1 dropped at X 12.0000 Y 9.0000 Z 5.0000");
}

// Only with hsk = yes: the tool cover reports open between 0.29 and 0.31 s after the safety slide
// output is set.
TEST(Chuck, TheToolCoverOpensAfterTheSlideTimeOnAnHskMachine) {
    std::string text = test::kTestMachine;
    text.replace(text.find("drive = card"), 12, "drive = card\nhsk = yes");
    auto card = test::makeCard(text);
    card->writeRegister(reg::kTool, reg::kSafetySlide);
    card->runFor(0.29);
    EXPECT_FALSE(bit(card->readRegister(reg::kTool), reg::kToolCoverOpen));
    card->runFor(0.02);
    EXPECT_TRUE(bit(card->readRegister(reg::kTool), reg::kToolCoverOpen));
}

// Stands at nose positions (2, 17, 2.5) for tool 1 and (4, 17, 2.5) for tool 2; tool 1 in the
// chuck, tool 2 in its stand.
class ChuckStands : public ::testing::Test {
  protected:
    // Leaves 10 s before each command and updates 1 s after it, well past the drawbar delays seen
    // above, so each call sees a finished open or close at the given nose position.
    void cycle(bool open, Vec3 nose) {
        now += 10 * kNanosecondsPerSecond;
        chuck.commandOpen(open, now);
        now += kNanosecondsPerSecond;
        chuck.update(now, nose, events);
    }

    MachineDescription machine = test::parseText(test::kTestMachine);
    // Drives the ChuckModel directly from the parsed toolchanger and tool list; update adds
    // dropped-tool messages to events.
    ChuckModel chuck{machine.toolchanger, machine.tools};
    std::vector<std::string> events;
    SimTime now = 0;
    const Vec3 standOne{2, 17, 2.5}, standTwo{4, 17, 2.5}, elsewhere{10, 10, 4};
};

TEST_F(ChuckStands, PutsAToolAwayAndPicksAnotherUp) {
    // Off by 0.01 in X and Y from stand one and still inside its tolerance, so tool 1 is put away.
    cycle(true, standOne + Vec3{0.01, -0.01, 0});  // within the stand's tolerance
    EXPECT_EQ(chuck.toolInChuck(), 0);
    EXPECT_EQ(chuck.toolInStand(1), 1);
    cycle(false, standOne);
    EXPECT_EQ(chuck.toolInChuck(), 1) << "closing over a full stand takes its tool";
    cycle(true, standOne);
    cycle(false, elsewhere);
    EXPECT_EQ(chuck.toolInChuck(), 0) << "closing in the air clamps nothing";

    cycle(true, standTwo);
    cycle(false, standTwo);
    EXPECT_EQ(chuck.toolInChuck(), 2);
    EXPECT_EQ(chuck.toolInStand(2), 0);
    // A tolerance of 0 requires tool 2's length to be exactly 3.0.
    EXPECT_NEAR(chuck.toolLength(), 3.0, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(ChuckStands, OpeningOverAFullStandDropsTheTool) {
    cycle(true, standTwo);
    EXPECT_EQ(chuck.toolInChuck(), 0);
    ASSERT_EQ(events.size(), 1u);
    // Stand 2 already holds tool 2, so tool 1 cannot be put away there and is reported as dropped.
    EXPECT_EQ(events[0], "tool 1 dropped onto stand 2, which holds tool 2");
}

TEST_F(ChuckStands, AToolThatSticksStaysInTheChuckUntilItIsFreed) {
    chuck.setToolSticks(true);
    cycle(true, standOne);
    // The drawbar moves but the tool does not come out, so closing again leaves tool 1 in place
    // and nothing is recorded as dropped.
    EXPECT_TRUE(chuck.drawbarDown()) << "the drawbar goes down all the same";
    EXPECT_EQ(chuck.toolInChuck(), 1);
    EXPECT_EQ(chuck.toolInStand(1), 0);
    cycle(false, standOne);
    EXPECT_EQ(chuck.toolInChuck(), 1);
    EXPECT_TRUE(events.empty()) << "nothing fell";

    chuck.setToolSticks(false);
    cycle(true, standOne);
    EXPECT_EQ(chuck.toolInChuck(), 0);
    EXPECT_EQ(chuck.toolInStand(1), 1);
}

// An empty hand (0) under an opening chuck catches its tool, which withdrawOperatorHand hands
// back; a hand holding tool 2 under a closing chuck leaves tool 2 clamped and comes away empty.
TEST_F(ChuckStands, TheOperatorTakesAndGivesToolsByHand) {
    chuck.putOperatorHandAtChuck(0);
    cycle(true, elsewhere);
    EXPECT_EQ(chuck.toolInChuck(), 0);
    EXPECT_TRUE(events.empty()) << "the hand caught the tool";
    EXPECT_EQ(chuck.withdrawOperatorHand(), 1);

    chuck.putOperatorHandAtChuck(2);
    cycle(false, elsewhere);
    EXPECT_EQ(chuck.toolInChuck(), 2);
    EXPECT_EQ(chuck.withdrawOperatorHand(), 0);
}

// Counter 0 divides by 37, counter 1 by the feed divisor; the input clock makes 89 give 600
// ticks per second.
class PointStream : public ::testing::TestWithParam<int> {};

// Register 11 is written before each counter load. rate = 600 * 89 / divisor; for 59 that is about
// 905.08 ticks per second, so 905 ticks should take about 0.9999 s, give or take one interval.
TEST_P(PointStream, DoptsFollowsTheIntervalTimer) {
    const int divisor = GetParam();
    auto card = test::makeCard();
    card->writeRegister(11, 0x16);
    card->writeRegister(8, 37);
    card->writeRegister(11, 0x56);
    card->writeRegister(9, static_cast<std::uint8_t>(divisor));
    card->setupChips(0, {0, 2, 4, 6}, 8);

    const double rate = 600.0 * 89 / divisor;
    const int ticks = static_cast<int>(rate);  // one second's worth
    // This first call is not timed, so start falls on a tick and the loop measures whole
    // intervals.
    card->doPoints({0, 0, 0, 0});
    const SimTime start = card->now();
    for (int tick = 0; tick < ticks; ++tick)
        card->doPoints({0, 0, 0, 0});
    const double elapsed = toSeconds(card->now() - start);
    EXPECT_NEAR(elapsed, ticks / rate, 1.0 / rate);
}

INSTANTIATE_TEST_SUITE_P(Divisors, PointStream, ::testing::Values(89, 59, 255));

// At divisor 89 the timer reports exactly 600 ticks per second, and calls that each wait one tick
// fit 600 into one simulated second.
TEST(PointStreamTicks, SixHundredPerSimulatedSecondAtDivisor89) {
    auto card = test::makeCard();
    card->writeRegister(11, 0x16);
    card->writeRegister(8, 37);
    card->writeRegister(11, 0x56);
    card->writeRegister(9, 89);
    EXPECT_DOUBLE_EQ(card->timer().ticksPerSecond(), 600.0);
    card->setupChips(0, {0, 2, 4, 6}, 8);
    const SimTime start = card->now();
    int ticks = 0;
    while (card->now() - start < kNanosecondsPerSecond) {
        card->doPoints({0, 0, 0, 0});
        ++ticks;
    }
    EXPECT_EQ(ticks, 600);
}

// The result carries the status of the chips the stream drives and nothing of the others: on
// the three-axis machine the absent fourth chip reads "motor off" (0x80), which would abort
// every block on its first tick if it were reported.
TEST(PointStreamTargets, MaskedAxesGoToTheirTargetsAndOnlyTheirChipsReport) {
    // Chips 0 and 1 are sent to 0 at very high speed and acceleration and given 0.1 s, so both
    // stand at 0 before the stream starts.
    auto card = test::makeRunningCard();
    for (int chip = 0; chip < 2; ++chip)
        test::ChipBus(*card, chip).moveTo(0, 0x3FFFFFF0, 0x3FFFFFF0);
    card->runFor(0.1);
    // With no mask named yet, the stream drives nothing and reports nothing.
    EXPECT_EQ(card->doPoints({0, 0, 0, 0}), 0) << "before setupchips no chip is named";
    card->setupChips(0b0001, {0, 2, 4, 6}, 8);
    std::int32_t status = 0;
    for (int tick = 1; tick <= 60; ++tick)
        status = card->doPoints({10 * tick, 5000, 0, 0});
    card->runFor(0.001);  // the chip steps to its new target at its next sample
    EXPECT_EQ(card->chip(0).desiredPosition(), 600);
    EXPECT_EQ(card->chip(1).desiredPosition(), 0) << "not in the mask";
    // Register 6, the last port given to setupChips, shows chip 3's motor-off bit, which the mask
    // keeps out of the status.
    EXPECT_EQ(card->readRegister(6) & 0x80, 0x80) << "chip 3 was never initialised";
    EXPECT_EQ(static_cast<std::uint32_t>(status) & 0xFFFFFF00u, 0u)
        << "chips 1 to 3 are not in the mask";
    // Each chip has one byte of the status, chip 0 in the lowest; 0xB2 covers the fault bits
    // tested here.
    EXPECT_EQ(status & 0x01, 0x01) << "chip 0 reports: busy with the STT just sent";
    EXPECT_EQ(status & 0xB2, 0) << "and healthy";

    // With every present axis named, a chip that stops answering shows in its byte.
    card->setupChips(0b0111, {0, 2, 4, 6}, 8);
    status = card->doPoints({600, 0, 0, 0});
    EXPECT_EQ(status & 0xB2B2B2B2, 0) << "three healthy axes and no fourth: no fault";
    card->chip(2).setAnswering(false);
    // With mask 0b0111, chip 2 going silent fills its byte with 0xFF. Shifting right by 16 leaves
    // bytes 2 and 3, and chip 3 is outside the mask and adds 0, so the result is exactly 0xFF.
    EXPECT_EQ(static_cast<std::uint32_t>(card->doPoints({600, 0, 0, 0})) >> 16, 0xFFu);
}

}  // namespace
}  // namespace vantor::sim
