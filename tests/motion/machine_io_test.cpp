/*
 * Tests MachineIo, which turns spindle commands and machine inputs into card register traffic.
 * Pure helpers encode a speed for the analog, three-bit digital and riser outputs. On a fake card,
 * register 12 carries the analog speed and register 15 the digital or riser speed together with
 * the tool outputs. Spindle delays are checked by elapsed fake-clock time, and probe, home
 * switches and remote box buttons by scripted register reads. The door interlock is checked on the
 * simulated shield.
 */
#include <gtest/gtest.h>

#include "tests/motion/motion_fixture.h"

namespace vantor {
namespace {

using MachineIoTest = test::MotionFixture;

// Speeds run from 6000 to 18000. The three digital bits sit at bit 5 and scale linearly from 1 to
// 7, so 12000, half way, gives 4. The riser code runs from 0 to 254.
TEST(SpeedOutputs, AnalogDigitalAndRiserCodes) {
    EXPECT_EQ(MachineIo::analogSpeedByte(6000, 6000, 18000), 0x01);   // 128 bit-reversed
    EXPECT_EQ(MachineIo::analogSpeedByte(18000, 6000, 18000), 0x5F);  // 250 bit-reversed
    EXPECT_EQ(MachineIo::digitalSpeedBits(6000, 6000, 18000) >> 5, 1);
    EXPECT_EQ(MachineIo::digitalSpeedBits(18000, 6000, 18000) >> 5, 7);
    EXPECT_EQ(MachineIo::digitalSpeedBits(12000, 6000, 18000) >> 5, 4);
    EXPECT_EQ(MachineIo::riserSpeedBits(6000, 6000, 18000), 0);
    EXPECT_EQ(MachineIo::riserSpeedBits(18000, 6000, 18000), 254);
}

TEST_F(MachineIoTest, SpindleSpeedReachesTheRegistersInEachForm) {
    writeConfig();
    ControlProgram& p = onFakeCard();
    p.config().spindle.delay = 0;
    p.config().spindle.control = kSpindleControlAnalog;
    p.io.setSpindleSpeed(6000, true);
    EXPECT_EQ(card.lastWritten(12), 0x01);
    p.io.setSpindleSpeed(30000, true);  // clamped to the maximum
    EXPECT_EQ(card.lastWritten(12), 0x5F);
    EXPECT_TRUE(p.io.spindleIsOn());

    p.config().spindle.control = kSpindleControlDigital3Bit;
    p.board.setToolOutputs(0x01);  // coolant on: stays
    p.io.setSpindleSpeed(18000, true);
    // 0xE1 is 7 << 5 with coolant bit 0x01 kept; below, 100 is raised to the minimum, giving 1 <<
    // 5 | 0x01 = 0x21.
    EXPECT_EQ(card.lastWritten(15), 0xE1);
    p.io.setSpindleSpeed(100, true);
    EXPECT_EQ(card.lastWritten(15), 0x21);

    p.config().spindle.control = kSpindleControlAnalogRiser;
    p.board.setToolOutputs(0xFF);  // only coolant survives
    p.io.setSpindleSpeed(18000, true);
    // The riser code 254 fills bits 1 to 7 and keeps only coolant bit 0: 254 | 0x01 = 0xFF, and
    // 6000 gives 0 | 0x01 = 0x01.
    EXPECT_EQ(card.lastWritten(15), 0xFF);
    p.io.setSpindleSpeed(6000, true);
    EXPECT_EQ(card.lastWritten(15), 0x01);

    const std::size_t writes = writeCount();
    p.io.setSpindleSpeed(kSpindleNoChange, true);
    EXPECT_EQ(writeCount(), writes);
    p.io.setSpindleSpeed(0, true);  // off, speed lines left alone
    EXPECT_FALSE(p.io.spindleIsOn());
    EXPECT_EQ(card.lastWritten(15), 0x01);
}

TEST_F(MachineIoTest, SpindleDelaysAreSkippedWhereTheyMeanNothing) {
    writeConfig();
    ControlProgram& p = onFakeCard();
    p.config().spindle.delay = 2;
    // The delay shows as time advanced on the fake card clock during the call.
    auto timed = [this](auto action) {
        const double start = fakeCardClock.monotonicSeconds();
        action();
        return fakeCardClock.monotonicSeconds() - start;
    };
    EXPECT_GE(timed([&] { p.io.spindleOn(false); }), 2.0);   // spin-up
    EXPECT_LT(timed([&] { p.io.spindleOn(false); }), 0.1);   // already on
    EXPECT_GE(timed([&] { p.io.spindleOff(false); }), 2.0);  // spin-down
    EXPECT_LT(timed([&] { p.io.spindleOff(false); }), 0.1);  // already off
    p.config().toolchangerPresent = true;
    p.io.spindleOn(true);
    // With a tool changer present and the spindle switched on with true, switching it off skips
    // the 2 s spin-down wait.
    EXPECT_LT(timed([&] { p.io.spindleOff(false); }), 0.1);
}

TEST_F(MachineIoTest, VotedAndDebouncedInputs) {
    writeConfig();
    ControlProgram& p = onFakeCard();
    int reads = 0;
    int highReads = 0;
    // Register 13 reports bit 0 high for the first highReads reads; register 12 shows Z's switch
    // open only on read index 500. Reads of either register advance the shared counter.
    card.onRead = [&](std::int16_t reg) {
        if (reg == 13) return reads++ < highReads ? 0x01 : 0x00;
        if (reg == 12) return reads++ == 500 ? 0x04 : 0x00;  // Z's switch opens once
        return 0;
    };
    highReads = 50;
    // The probe result flips between 50 and 51 high readings of bit 0.
    EXPECT_TRUE(p.io.probeTouched());
    reads = 0;
    highReads = 51;
    EXPECT_FALSE(p.io.probeTouched());

    reads = 0;
    EXPECT_FALSE(p.io.homeSwitchActive(2));  // one bounce is enough
    // Reading stops at the first open reading, the 501st; a switch that stays closed is read 1000
    // times.
    EXPECT_EQ(reads, 501);
    reads = 0;
    EXPECT_TRUE(p.io.homeSwitchActive(1));
    EXPECT_EQ(reads, 1000);
}

TEST_F(MachineIoTest, RemoteBoxModes) {
    writeConfig();
    ControlProgram& p = onFakeCard();
    struct Case {
        float mode;
        int reg12, reg13;
        bool start, stop;
    };
    // Mode 0 ignores even all bits set. Modes 1 and 3 use register 13 (0x80 and 0x88), modes 2 and
    // 4 register 12 (0x88 and 0x80). One bit of a pair alone presses nothing.
    const Case cases[] = {
        {0, 0xFF, 0xFF, false, false}, {1, 0x00, 0x80, true, true},   {1, 0x00, 0x08, false, false},
        {2, 0x88, 0x00, true, true},   {2, 0x00, 0x00, false, false}, {3, 0x00, 0x88, true, true},
        {4, 0x80, 0x00, true, true},   {4, 0x08, 0x00, false, false},
    };
    for (const Case& c : cases) {
        p.config().remoteBoxMode = c.mode;
        // The case is captured by value, so each pass reads its own register values.
        card.onRead = [c](std::int16_t reg) {
            return reg == 12 ? c.reg12 : reg == 13 ? c.reg13 : 0;
        };
        EXPECT_EQ(p.io.remoteStartPressed(), c.start) << c.mode << " " << c.reg12 << " " << c.reg13;
        EXPECT_EQ(p.io.remoteStopPressed(), c.stop) << c.mode << " " << c.reg12 << " " << c.reg13;
    }
}

TEST_F(MachineIoTest, DoorInterlockOnTheSimulatedShield) {
    writeConfig([](MachineConfig& c) { c.useDoorInterlock = true; });
    ControlProgram& p = started();
    EXPECT_EQ(p.io.CheckKRDoorInterlock(), ShieldCheck::ClosedAndLocked);  // within 0.15 s
    EXPECT_TRUE(systemMessages().empty());
    // Closed and locked, with the lock solenoid bit clear in the control outputs.
    EXPECT_EQ(p.board.controlOutputs() & reg::kLockSolenoid, 0);

    machine().machine().setDoorClosed(false, machine().now());
    const double start = clock().monotonicSeconds();
    EXPECT_EQ(p.io.CheckKRDoorInterlock(), ShieldCheck::NotClosed);
    // An open door is reported only after about 0.75 s, then with one system message.
    EXPECT_NEAR(clock().monotonicSeconds() - start, 0.75, 0.05);
    EXPECT_EQ(systemMessages(),
              (std::vector<std::string>{"The safety shield is not fully closed!"}));
}

}  // namespace
}  // namespace vantor
