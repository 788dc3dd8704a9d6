#include <gtest/gtest.h>

#include "tests/motion/motion_fixture.h"

namespace vantor {
namespace {

using MachineIoTest = test::MotionFixture;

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
    p.board.toolOutputs = 0x01;  // coolant on: stays
    p.io.setSpindleSpeed(18000, true);
    EXPECT_EQ(card.lastWritten(15), 0xE1);
    p.io.setSpindleSpeed(100, true);
    EXPECT_EQ(card.lastWritten(15), 0x21);

    p.config().spindle.control = kSpindleControlAnalogRiser;
    p.board.toolOutputs = 0xFF;  // only coolant survives
    p.io.setSpindleSpeed(18000, true);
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
    EXPECT_LT(timed([&] { p.io.spindleOff(false); }), 0.1);
}

TEST_F(MachineIoTest, SerialToolchangerGetsSpindleCommandsCoolantFollowsTheLink) {
    writeConfig();
    ControlProgram& p = onFakeCard();
    std::vector<std::string> sent;
    bool linkUp = false;
    p.motionHooks.sendToToolchanger = [&](const std::string& c) { sent.push_back(c); };
    p.motionHooks.toolchangerLinkUp = [&] { return linkUp; };
    p.config().spindle.delay = 0;
    p.config().serialToolchanger = true;
    p.io.setSpindleSpeed(12000, true);
    p.io.spindleOff(true);
    p.io.coolantOn();  // link down: the card output only
    linkUp = true;
    p.io.coolantOn();
    p.io.coolantOff();
    EXPECT_EQ(sent, (std::vector<std::string>{"spindlerpm,55;", "spindleon;", "spindleoff;",
                                              "coolanton;", "coolantoff;"}));
    EXPECT_EQ(p.board.toolOutputs & 0x01, 0);
    EXPECT_EQ(p.board.controlOutputs & reg::kKrCoolant, 0);
}

TEST_F(MachineIoTest, VotedAndDebouncedInputs) {
    writeConfig();
    ControlProgram& p = onFakeCard();
    int reads = 0;
    int highReads = 0;
    card.onRead = [&](std::int16_t reg) {
        if (reg == 13) return reads++ < highReads ? 0x01 : 0x00;
        if (reg == 12) return reads++ == 500 ? 0x04 : 0x00;  // Z's switch opens once
        return 0;
    };
    highReads = 50;
    EXPECT_TRUE(p.io.probeTouched());
    reads = 0;
    highReads = 51;
    EXPECT_FALSE(p.io.probeTouched());

    reads = 0;
    EXPECT_FALSE(p.io.homeSwitchActive(2));  // one bounce is enough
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
    const Case cases[] = {
        {0, 0xFF, 0xFF, false, false}, {1, 0x00, 0x80, true, true},   {1, 0x00, 0x08, false, false},
        {2, 0x88, 0x00, true, true},   {2, 0x00, 0x00, false, false}, {3, 0x00, 0x88, true, true},
        {4, 0x80, 0x00, true, true},   {4, 0x08, 0x00, false, false},
    };
    for (const Case& c : cases) {
        p.config().remoteBoxMode = c.mode;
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
    EXPECT_FALSE(p.io.CheckKRDoorInterlock());  // closed: locks within 0.15 s
    EXPECT_TRUE(systemMessages().empty());
    EXPECT_EQ(p.board.controlOutputs & reg::kLockSolenoid, 0);

    machine().machine().setDoorClosed(false, machine().now());
    const double start = clock().monotonicSeconds();
    EXPECT_TRUE(p.io.CheckKRDoorInterlock());
    EXPECT_NEAR(clock().monotonicSeconds() - start, 0.75, 0.05);
    EXPECT_EQ(systemMessages(),
              (std::vector<std::string>{"The safety shield is not fully closed!"}));
}

TEST_F(MachineIoTest, SpindleAndCoolantSelectorsSwitchLogAndStore) {
    writeConfig([](MachineConfig& c) { c.spindle.delay = 0; });
    ControlProgram& p = started();
    p.spindleCoolantSelectors.spindleChosen(1);
    EXPECT_TRUE(machine().snapshot().spindleRunning);
    EXPECT_TRUE(p.mainWindow["Option2_1"].checked);
    EXPECT_TRUE(p.mainWindow["Option2_1"].bold);
    EXPECT_FALSE(p.mainWindow["Option2_2"].checked);
    p.spindleCoolantSelectors.coolantChosen(1);
    EXPECT_TRUE(machine().snapshot().coolant);
    p.spindleCoolantSelectors.coolantChosen(2);
    EXPECT_TRUE(p.io.spindleCoolant.coolantAuto);
    p.spindleCoolantSelectors.spindleChosen(0);
    EXPECT_FALSE(machine().snapshot().spindleRunning);
    for (const char* line : {"spindle on", "coolant on", "coolant auto", "spindle off"})
        EXPECT_TRUE(logHas(line)) << line;

    ConfigStore stored(folder.path(), op);
    stored.loadConfig();
    EXPECT_EQ(stored.config.spindle.mode, 0);
}

TEST_F(MachineIoTest, HoldingOnAutoOpensTheSpeedDialog) {
    writeConfig([](MachineConfig& c) { c.spindle.delay = 0; });
    ControlProgram& p = started();
    int dialogs = 0;
    p.motionHooks.openSpindleSpeedDialog = [&] { ++dialogs; };
    input.leftButton = true;  // held through the 0.8 s
    p.spindleCoolantSelectors.spindleChosen(2);
    input.leftButton = false;
    p.spindleCoolantSelectors.spindleChosen(2);  // a click
    EXPECT_EQ(dialogs, 1);
}

TEST_F(MachineIoTest, DiagnosticsPageShowsInputsDrivesOutputsAfterTheWarning) {
    writeConfig();
    ControlProgram& p = started();
    DiagnosticsPage& page = p.diagnostics;
    page.onActivate();
    EXPECT_TRUE(page.boxes.ctrlReg[1]);  // enable const, as the controller runs
    page.tick(false);                    // another page: nothing happens
    EXPECT_EQ(page.boxes.positions[0], "");
    page.tick(true);
    EXPECT_EQ(page.boxes.positions[0], "0.0000");
    EXPECT_FALSE(page.boxes.ctrlInputs[0]);  // powered
    EXPECT_TRUE(page.boxes.home[0]);         // X is off its home switch
    EXPECT_FALSE(page.boxes.home[3]);        // the touchpad on Home 4, not touched

    op.answerSystemMessageBox(SystemAnswer::Cancel);
    EXPECT_FALSE(page.flipBox(DiagnosticsPage::OutputGroup::Outputs, 0));
    EXPECT_EQ(systemMessages().back(), DiagnosticsPage::kOutputWarning);
    op.answerSystemMessageBox(SystemAnswer::Ok);
    EXPECT_TRUE(page.flipBox(DiagnosticsPage::OutputGroup::Outputs, 0));  // coolant
    page.tick(true);
    EXPECT_TRUE(machine().snapshot().coolant);
    input.shift = true;
    const std::size_t asked = systemMessages().size();
    EXPECT_TRUE(page.flipBox(DiagnosticsPage::OutputGroup::Outputs, 0));
    EXPECT_EQ(systemMessages().size(), asked);
    page.tick(true);
    EXPECT_FALSE(machine().snapshot().coolant);
}

}  // namespace
}  // namespace vantor
