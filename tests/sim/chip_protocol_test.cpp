// The motion chips driven byte by byte the way the program talks to them.
#include <gtest/gtest.h>

#include <cmath>

#include "sim_test_support.h"

namespace vantor::sim {
namespace {

using namespace lm629;
using test::ChipBus;

// Each test gets a new simulated card with its amplifiers enabled and a byte bus to chip 0.
class ChipProtocol : public ::testing::Test {
  protected:
    // Runs after both members are built, because members initialise before the constructor body,
    // so card already exists here.
    ChipProtocol() { test::enableAmplifiers(*card); }

    std::unique_ptr<SimulatedCard> card = test::makeCard();
    ChipBus x{*card, 0};
};

// Reset leaves the chip busy. Once ready it reads 0x84, and after masking interrupts and resetting
// all flags it reads 0x80, differing only in bit 0x04.
TEST_F(ChipProtocol, ResetReachesPostResetStateAndResetInterruptsClearsIt) {
    x.command(kReset);
    EXPECT_TRUE(x.status() & kBusy) << "a reset takes the chip a while";
    x.waitReady();
    EXPECT_EQ(x.status(), 0x84);
    x.command(kMaskInterrupts);
    x.word(0);
    x.resetInterrupts(0x0000);
    x.waitReady();
    EXPECT_EQ(x.status(), 0x80);
}

// The busy time after a command byte must stay under 20 simulated microseconds, measured across
// waitReady.
TEST_F(ChipProtocol, EveryByteLeavesTheChipBusyForMicroseconds) {
    x.initialise();
    x.command(kReadRealPosition);
    EXPECT_TRUE(x.status() & kBusy);
    const SimTime start = card->now();
    x.waitReady();
    EXPECT_LT(card->now() - start, 20 * kMicrosecond);
}

TEST_F(ChipProtocol, PositionsReadZeroAfterDefineHome) {
    x.initialise();
    x.moveTo(5000, 655360, 32768);
    ASSERT_TRUE(x.waitFor(kTrajectoryComplete, 2.0));
    // Extra running time lets the actual position settle within 10 counts of the target.
    card->runFor(0.2);
    ASSERT_EQ(x.desired(), 5000);
    ASSERT_NEAR(x.actual(), 5000, 10);

    // Define home zeroes both positions at once; after 0.5 s more the axis still holds near zero.
    x.command(kDefineHome);
    EXPECT_EQ(x.desired(), 0);
    EXPECT_EQ(x.actual(), 0);
    card->runFor(0.5);
    EXPECT_NEAR(x.actual(), 0, 10) << "the axis holds where it was defined home";
}

TEST_F(ChipProtocol, NegativePositionsTravelMostSignificantByteFirst) {
    x.initialise();
    x.moveTo(-1, 65536, 65536);
    ASSERT_TRUE(x.waitFor(kTrajectoryComplete, 1.0));
    // -1 as a 32-bit two's complement value is four 0xFF bytes.
    x.command(kReadDesiredPosition);
    EXPECT_EQ(x.readByte(), 0xFF);
    EXPECT_EQ(x.readByte(), 0xFF);
    EXPECT_EQ(x.readByte(), 0xFF);
    EXPECT_EQ(x.readByte(), 0xFF);
}

// D = 10000 counts; V and A in counts per sample (x 65536). The trapezoid takes D/V + V/A
// samples when it reaches V, else 2 sqrt(D/A).
struct TrapezoidCase {
    std::int32_t velocity;
    std::int32_t acceleration;
};

class TrapezoidTiming : public ChipProtocol, public ::testing::WithParamInterface<TrapezoidCase> {};

TEST_P(TrapezoidTiming, MoveCompletesWhenTheTrapezoidSays) {
    const auto [velocity, acceleration] = GetParam();
    x.initialise();
    const double d = 10000.0, v = velocity / 65536.0, a = acceleration / 65536.0;
    // The move reaches V when D covers v²/2a to speed up plus v²/2a to slow down, that is D ≥
    // v²/a. Case one: v = 655360/65536 = 10, a = 3277/65536 ≈ 0.05, v²/a ≈ 2000 ≤ 10000, so
    // 10000/10 + 10/0.05 ≈ 1200 samples. The triangle case: v = 100, a ≈ 0.1, v²/a ≈ 100000 >
    // 10000, so 2·sqrt(100000) ≈ 632 samples.
    const double predicted = d >= v * v / a ? d / v + v / a : 2 * std::sqrt(d / a);

    // Flags are cleared first so the wait sees this move's completion, not an earlier one.
    x.resetInterrupts();
    x.moveTo(10000, velocity, acceleration);
    const SimTime started = card->now();
    ASSERT_TRUE(x.waitFor(kTrajectoryComplete, 10.0));
    // Elapsed simulated time over the servo sample period gives the move's length in samples.
    const double samples = static_cast<double>(card->now() - started) / kServoSamplePeriod;
    EXPECT_NEAR(samples, predicted, 1.0);
    EXPECT_EQ(x.desired(), 10000);
}

INSTANTIATE_TEST_SUITE_P(Profiles, TrapezoidTiming,
                         ::testing::Values(TrapezoidCase{655360, 3277},     // 10 c/s, 0.05 c/s^2
                                           TrapezoidCase{1513744, 3097},    // KR jog
                                           TrapezoidCase{6553600, 6554},    // triangle
                                           TrapezoidCase{327680, 65536}));  // nearly square

TEST_F(ChipProtocol, StopSmoothlyDeceleratesAtTheLoadedAcceleration) {
    x.initialise();
    const std::int32_t acceleration = 6554;   // 0.1 counts per sample squared
    x.moveTo(1000000, 655360, acceleration);  // cruises at 10 counts per sample
    card->runFor(0.2);
    // Flags are cleared after the cruise starts, so the completion flag waited for belongs to the
    // stop.
    x.resetInterrupts();
    x.trajectoryControl(kTrajStopSmoothly);
    const SimTime stopAt = card->now();
    const std::int32_t stopFrom = x.desired();
    ASSERT_TRUE(x.waitFor(kTrajectoryComplete, 1.0));
    const double samples = static_cast<double>(card->now() - stopAt) / kServoSamplePeriod;
    EXPECT_NEAR(samples, 100, 2) << "10 counts/sample shed at 0.1 counts/sample^2";
    // v^2 / 2a = 500 counts of braking distance.
    EXPECT_NEAR(x.desired() - stopFrom, 500, 15);
}

// An abrupt stop sets the completion flag at once, and the desired position stays fixed
// afterwards.
TEST_F(ChipProtocol, StopAbruptlyHaltsAtOnce) {
    x.initialise();
    x.moveTo(1000000, 655360, 6554);
    card->runFor(0.2);
    x.trajectoryControl(kTrajStopAbruptly);
    EXPECT_TRUE(x.status() & kTrajectoryComplete);
    const std::int32_t halted = x.desired();
    card->runFor(0.1);
    EXPECT_EQ(x.desired(), halted);
}

TEST_F(ChipProtocol, MotorOffSetsBitSevenAndStartHoldsWhereTheAxisStands) {
    x.initialise();
    x.moveTo(2000, 655360, 32768);
    ASSERT_TRUE(x.waitFor(kTrajectoryComplete, 1.0));
    x.trajectoryControl(kTrajMotorOff);
    EXPECT_TRUE(x.status() & kMotorOff);

    x.trajectoryControl(kTrajStopAbruptly);  // any STT switches the motor on again
    EXPECT_FALSE(x.status() & kMotorOff);
    // The restart sets the desired position to the actual one, so the axis holds where it stood.
    EXPECT_EQ(x.desired(), x.actual());
}

// With the axis jammed, the following error grows past the limit and the chip raises excess error
// and motor off together.
TEST_F(ChipProtocol, JammedAxisExceedsTheErrorLimitAndTheChipSwitchesTheMotorOff) {
    x.initialise();
    card->machine().setAxisJammed(0, true);
    x.resetInterrupts();
    x.moveTo(20000, 655360, 32768);
    ASSERT_TRUE(x.waitFor(kExcessPositionError | kMotorOff, 1.0));
    EXPECT_EQ(x.status() & (kExcessPositionError | kMotorOff), kExcessPositionError | kMotorOff);
    EXPECT_EQ(x.desired(), x.actual()) << "with the motor off the desired position follows";
}

// The argument is a keep mask: bits set to one keep their flags, so command error is cleared and
// trajectory complete stays.
TEST_F(ChipProtocol, ResetInterruptsKeepsTheFlagsWhoseBitsAreOne) {
    x.initialise();
    x.moveTo(100, 655360, 65536);
    ASSERT_TRUE(x.waitFor(kTrajectoryComplete, 1.0));
    x.command(kDefineHome);
    x.command(0x7F);  // no such command
    ASSERT_TRUE(x.status() & kCommandError);
    x.resetInterrupts(kTrajectoryComplete);
    x.waitReady();
    EXPECT_EQ(x.status() & (kCommandError | kTrajectoryComplete), kTrajectoryComplete);
}

TEST_F(ChipProtocol, BreakpointFlagRisesWhenTheTrajectoryPassesIt) {
    x.initialise();
    // Breakpoint at absolute 3000 on the way to 6000: not yet passed after 0.05 s, passed by the
    // time the move completes.
    x.command(kBreakpointAbsolute);
    x.longWord(3000);
    x.resetInterrupts();
    x.moveTo(6000, 655360, 32768);
    card->runFor(0.05);
    EXPECT_FALSE(x.status() & kBreakpointReached);
    ASSERT_TRUE(x.waitFor(kTrajectoryComplete, 2.0));
    EXPECT_TRUE(x.status() & kBreakpointReached);
}

TEST_F(ChipProtocol, RelativeTrajectoryAddsToTheDesiredPosition) {
    x.initialise();
    x.moveTo(1000, 655360, 65536);
    ASSERT_TRUE(x.waitFor(kTrajectoryComplete, 1.0));
    x.resetInterrupts();
    x.command(kLoadTrajectory);
    // After the control word come acceleration 65536 (1 count per sample squared), velocity 655360
    // (10 counts per sample) and a raw -300 counts; from 1000 the move ends at 700.
    x.word(0x002B);
    x.longWord(65536);
    x.longWord(655360);
    x.longWord(-300);
    x.command(kStartTrajectory);
    ASSERT_TRUE(x.waitFor(kTrajectoryComplete, 1.0));
    EXPECT_EQ(x.desired(), 700);
}

TEST_F(ChipProtocol, VelocityModeRunsUntilStopped) {
    x.initialise();
    x.command(kLoadTrajectory);
    x.word(kTrajVelocityMode | kTrajAccelerationLoaded | kTrajVelocityLoaded);  // backwards
    x.longWord(65536);
    x.longWord(5 * 65536);
    x.command(kStartTrajectory);
    // Half a second first, so the ramp to 5 counts per sample at 1 count per sample squared, which
    // takes 5 samples, is long over.
    card->runFor(0.5);
    const std::int32_t first = x.desired();
    card->runFor(0.1);
    // Over 0.1 s the desired position should fall by 5 counts per sample times the number of
    // samples in 0.1 s, within 6 counts.
    EXPECT_NEAR(x.desired() - first, -5 * 0.1 / kServoSampleSeconds, 6);
    EXPECT_FALSE(x.status() & kTrajectoryComplete);
}

// Each malformed sequence raises the command-error flag and leaves the chip usable.
struct MalformedCase {
    const char* name;
    void (*act)(ChipBus&, SimulatedCard&);
};

class MalformedSequence : public ChipProtocol,
                          public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedSequence, RaisesCommandError) {
    x.initialise();
    x.resetInterrupts();
    x.waitReady();
    ASSERT_FALSE(x.status() & kCommandError);
    GetParam().act(x, *card);
    // One simulated millisecond lets the chip act on the last byte before the flag is read.
    card->runFor(0.001);
    EXPECT_TRUE(x.status() & kCommandError) << GetParam().name;

    x.resetInterrupts();
    EXPECT_EQ(x.desired(), 0) << "the chip still answers after " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, MalformedSequence,
    ::testing::Values(MalformedCase{"unknown command",
                                    [](ChipBus& c, SimulatedCard&) { c.command(0x42); }},
                      MalformedCase{"data without a command",
                                    [](ChipBus& c, SimulatedCard&) {
                                        c.command(kDefineHome);
                                        // Define home takes no data, so this byte arrives with no
                                        // command expecting it.
                                        c.dataByte(0x12);
                                    }},
                      MalformedCase{"read without a read command",
                                    [](ChipBus& c, SimulatedCard&) { (void)c.readByte(); }},
                      MalformedCase{"command before the data of the last one",
                                    [](ChipBus& c, SimulatedCard&) {
                                        c.command(kLoadErrorForStop);
                                        // This is one byte of the word the command expects; the
                                        // next command comes before the second byte.
                                        c.dataByte(0x0B);
                                        c.command(kStartTrajectory);
                                    }},
                      MalformedCase{"byte while busy",
                                    [](ChipBus& c, SimulatedCard& card) {
                                        c.command(kDefineHome);
                                        // Writes the register directly, skipping the bus's ready
                                        // wait, so the second command lands while the first still
                                        // runs.
                                        card.writeRegister(0, kDefineHome);  // no ready wait
                                    }},
                      MalformedCase{"velocity beyond 2^30 - 1",
                                    [](ChipBus& c, SimulatedCard&) {
                                        c.command(kLoadTrajectory);
                                        c.word(kTrajVelocityLoaded);
                                        // 0x40000000 is 2^30, one past the limit named in this
                                        // case.
                                        c.longWord(0x40000000);
                                    }}),
    [](const ::testing::TestParamInfo<MalformedCase>& param) {
        std::string name = param.param.name;
        // isalnum gets the char as unsigned char, since passing a negative value other than EOF is
        // undefined behaviour.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(ChipIndex, IndexPulseIsCaughtAfterSetIndexPosition) {
    // An index every 2000 counts; the axis starts at 9 inches, encoder count -182880, so the
    // next index going up lies 880 counts away.
    std::string text = test::kTestMachine;
    // 23 is the length of the matched text, which is replaced by itself plus an index line.
    text.replace(text.find("overtravel = above 17.9"), 23,
                 "overtravel = above 17.9\nindex_every = 2000");
    auto card = test::makeCard(text);
    test::enableAmplifiers(*card);
    ChipBus x(*card, 0);
    x.initialise();
    // Index capture is armed before the moves: 500 counts stop short of the index 880 counts up,
    // 3000 counts pass it, and the captured index reads 880.
    x.command(kSetIndexPosition);
    x.moveTo(500, 655360, 65536);
    ASSERT_TRUE(x.waitFor(kTrajectoryComplete, 1.0));
    EXPECT_FALSE(x.status() & kIndexPulse);
    x.moveTo(3000, 655360, 65536);
    ASSERT_TRUE(x.waitFor(kIndexPulse, 1.0));
    EXPECT_EQ(x.readLong(kReadIndexPosition), 880);
}

TEST_F(ChipProtocol, DesiredPositionWrapsAroundPastTwoToTheThirty) {
    // With the error limit for an interrupt only, the motor stays on while the trajectory runs
    // far ahead of an axis stuck at its stop.
    x.initialise();
    x.command(kLoadErrorForInterrupt);
    x.word(0x7FFF);
    x.command(kLoadTrajectory);
    // Forward velocity mode with very large acceleration and velocity drives the desired position
    // up fast enough to roll over within the 30 s wait.
    x.word(kTrajVelocityMode | kTrajForward | kTrajAccelerationLoaded | kTrajVelocityLoaded);
    x.longWord(0x3FFFFFF);
    x.longWord(0x3FFFFFF0);
    x.command(kStartTrajectory);
    card->runFor(0.1);
    EXPECT_FALSE(x.status() & kWrapAround);
    ASSERT_TRUE(x.waitFor(kWrapAround, 30.0));
    EXPECT_LT(x.desired(), 0) << "rolled over to the negative end";
    EXPECT_FALSE(x.status() & kMotorOff);
}

TEST_F(ChipProtocol, PulledCableFaultsTheChipAtOnce) {
    x.initialise();
    x.moveTo(0, 655360, 65536);
    // With the axis holding at rest first, the pulled cable alone raises both faults within a
    // millisecond.
    card->runFor(0.1);
    card->machine().setCablePulled(0, true);
    card->runFor(0.001);
    EXPECT_EQ(x.status() & (kExcessPositionError | kMotorOff), kExcessPositionError | kMotorOff);
}

TEST_F(ChipProtocol, ChipThatStopsAnsweringReadsBusyForever) {
    x.initialise();
    card->chip(0).setAnswering(false);
    // A silent chip reads 0xFF, and keeps doing so however long the card runs.
    EXPECT_EQ(x.status(), 0xFF);
    card->runFor(1.0);
    EXPECT_EQ(x.status(), 0xFF);
    // The bus's wait throws instead of hanging, so the catch checks its message.
    try {
        x.command(kReset);
        ADD_FAILURE() << "a host wrote to a chip that never got ready";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "chip 0 stays busy") << "the host's wait is bounded";
    }
    // Once it answers again the chip becomes ready, and its desired position is still 0.
    card->chip(0).setAnswering(true);
    x.waitReady();
    EXPECT_EQ(x.desired(), 0);
}

}  // namespace
}  // namespace vantor::sim
