// The machine behind the card's input registers: switches, probe, touchpad, remote box, door,
// power, brake and hard stops.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/card_registers.h"
#include "sim_test_support.h"

namespace vantor::sim {
namespace {

using namespace lm629;
using test::ChipBus;

// True when any bit of mask is set in value.
bool bit(std::uint8_t value, std::uint8_t mask) {
    return (value & mask) != 0;
}

// The X home switch flips at 0.25: the test starts above it at 0.30 and creeps down until the
// input first reads low.
TEST(HomeSwitch, InputGoesLowPastItsPosition) {
    auto card = test::makeRunningCard();
    test::moveAxisTo(*card, 0, 0.30);
    EXPECT_TRUE(bit(card->readRegister(reg::kHomeInputs), 0x01));

    // Creep down at a tenth of a count per sample and catch the first read that shows it low.
    ChipBus x(*card, 0);
    x.resetInterrupts();
    // From 0.30, +20320 counts (one inch at -20320 counts per unit) aims for -0.70, well past the
    // switch.
    x.moveTo(x.desired() + 20320, 6554, 6554);  // counts rise as the axis goes down
    double switchedAt = -1;
    // Only register reads happen inside the loop, so each read must advance simulated time; the
    // 120-second cap keeps a switch that never changes from hanging the test.
    while (card->now() < fromSeconds(120)) {
        if (!bit(card->readRegister(reg::kHomeInputs), 0x01)) {
            switchedAt = card->machine().axisPosition(0);
            break;
        }
    }
    // The tolerance is one count in inches, 1/20320.
    EXPECT_NEAR(switchedAt, 0.25, 1.0 / 20320);
    EXPECT_TRUE(bit(card->readRegister(reg::kHomeInputs), 0x02)) << "the other switches stay high";
}

// Bit 0x10 is X's overtravel input: high at the start, low at 17.95 near the far end of travel.
TEST(HomeSwitch, OvertravelInputGoesLowAtTheFarEnd) {
    auto card = test::makeRunningCard();
    EXPECT_TRUE(bit(card->readRegister(reg::kHomeInputs), 0x10));
    test::moveAxisTo(*card, 0, 17.95);
    EXPECT_FALSE(bit(card->readRegister(reg::kHomeInputs), 0x10));
}

// Switch faults override the switch's real position: stuck active reads low, stuck inactive reads
// high, and bouncing reads a mix.
TEST(HomeSwitch, FaultsOverrideThePhysicalSwitch) {
    auto card = test::makeRunningCard();
    VirtualMachine& machine = card->machine();
    machine.setHomeSwitchFault(1, SwitchFault::StuckActive);
    EXPECT_FALSE(bit(card->readRegister(reg::kHomeInputs), 0x02));

    // The axis is moved onto the switch first, so stuck inactive is tested where the physical
    // switch would read low.
    test::moveAxisTo(*card, 1, 0.1);
    machine.setHomeSwitchFault(1, SwitchFault::StuckInactive);
    EXPECT_TRUE(bit(card->readRegister(reg::kHomeInputs), 0x02));

    // A bouncing switch: of a thousand reads while it is pressed, some show it released.
    machine.setHomeSwitchFault(1, SwitchFault::Bouncing);
    int high = 0;
    for (int read = 0; read < 1000; ++read)
        high += bit(card->readRegister(reg::kHomeInputs), 0x02);
    // Strictly between 0 and 1000: a switch that only ever reads one way is not bouncing.
    EXPECT_GT(high, 0);
    EXPECT_LT(high, 1000);
}

TEST(Probe, ClosesOnTheSphereAtTheAnalyticHeight) {
    // Sphere of radius 1.5 at (12, 9, 0), ball of radius 1/16 three inches below the nose. Half
    // an inch off the sphere's axis the ball centre meets it at sqrt((1.5 + 1/16)^2 - 0.5^2).
    auto card = test::makeRunningCard();
    test::moveAxisTo(*card, 1, 12.5);
    ASSERT_TRUE(bit(card->readRegister(reg::kMachineInputs), reg::kProbeOpen));
    // 1.5625 is 1.5 + 1/16 and 0.25 is 0.5 squared; the square root is about 1.4803, so the nose
    // should touch at about 4.4803.
    const double contactNose = std::sqrt(1.5625 * 1.5625 - 0.25) + 3.0;
    // The chip's current count plus the remaining distance in inches times -20320 counts per inch,
    // rounded to a whole count.
    const std::int64_t expectedCounts =
        card->chip(2).actualPosition() +
        std::llround((contactNose - card->machine().axisPosition(2)) * -20320);

    ChipBus z(*card, 2);
    z.resetInterrupts();
    z.moveTo(z.desired() + 20320, 6554, 6554);  // down at a tenth of a count per sample
    std::int64_t touchedAt = 0;
    while (card->now() < fromSeconds(300)) {
        if (!bit(card->readRegister(reg::kMachineInputs), reg::kProbeOpen)) {
            touchedAt = card->chip(2).actualPosition();
            break;
        }
    }
    // Allows one count, since contact is only seen on the register read that follows it.
    EXPECT_LE(std::abs(touchedAt - expectedCounts), 1) << "expected " << expectedCounts;
}

// Uses a card that is not running, since neither case needs motion; the hand is lifted before the
// stuck fault is set, so the last check shows the fault alone.
TEST(Probe, StuckClosedAndTouchedByHandReadClosed) {
    auto card = test::makeCard();
    ASSERT_TRUE(bit(card->readRegister(reg::kMachineInputs), reg::kProbeOpen));
    card->machine().touchProbeByHand(true);
    EXPECT_FALSE(bit(card->readRegister(reg::kMachineInputs), reg::kProbeOpen));
    card->machine().touchProbeByHand(false);
    card->machine().setProbeStuckClosed(true);
    EXPECT_FALSE(bit(card->readRegister(reg::kMachineInputs), reg::kProbeOpen));
}

// Tool 1 is 2 inches long, so the tip reaches 0.375 with the nose at 2.375. At 2.5 the tip is at
// 0.5 and the pad is open; at 2.36 the tip is at 0.36 and the pad is closed.
TEST(Touchpad, ToolTipOnThePlateClosesHomeFour) {
    // Tool 1 (2 inches) over the plate at (20, 2): it closes when the tip reaches 0.375.
    auto card = test::makeRunningCard();
    test::moveAxisTo(*card, 1, 20);
    test::moveAxisTo(*card, 0, 2);
    test::moveAxisTo(*card, 2, 2.5);
    EXPECT_FALSE(bit(card->readRegister(reg::kHomeInputs), reg::kHome4)) << "open: Home 4 low";
    test::moveAxisTo(*card, 2, 2.36);
    EXPECT_TRUE(bit(card->readRegister(reg::kHomeInputs), reg::kHome4)) << "closed: Home 4 high";
}

// 19 is the length of "touchpad = encoder4", so only that setting is replaced. On the accessory
// cable the pad shows on machine input five, and the control register reports the jack.
TEST(Touchpad, OnTheAccessoryCableItIsMachineInputFive) {
    std::string text = test::kTestMachine;
    text.replace(text.find("touchpad = encoder4"), 19, "touchpad = accessory");
    auto card = test::makeCard(text);
    EXPECT_FALSE(bit(card->readRegister(reg::kMachineInputs), reg::kAccessoryTouchpad));
    card->machine().holdTouchpadToTool(true);
    EXPECT_TRUE(bit(card->readRegister(reg::kMachineInputs), reg::kAccessoryTouchpad));
    EXPECT_TRUE(bit(card->readRegister(reg::kControl), reg::kTouchpadJack));
}

// What each remote box mode reads with the buttons released, start pressed and stop pressed:
// (register, bit) of start and of stop, and the stop bit's value at rest.
struct RemoteBoxCase {
    // The remote_box value written into the machine file.
    int mode;
    int startRegister;
    std::uint8_t startBit;
    int stopRegister;
    std::uint8_t stopBit;
    // The stop bit reads this value while pressed and the opposite at rest.
    bool stopReadsOneWhenPressed;
};

class RemoteBox : public ::testing::TestWithParam<RemoteBoxCase> {};

// Each mode is checked at rest, with start pressed, and with stop pressed. Start is released
// before stop is pressed, so the last read sees stop alone.
TEST_P(RemoteBox, ButtonsReadAsTheModeWiresThem) {
    const RemoteBoxCase& c = GetParam();
    std::string text = test::kTestMachine;
    // touchpad = none replaces the encoder-4 line, so the touchpad does not share the test's
    // inputs.
    text.replace(text.find("touchpad = encoder4"), 19,
                 "touchpad = none\nremote_box = " + std::to_string(c.mode));
    auto card = test::makeCard(text);
    VirtualMachine& m = card->machine();
    const auto startBit = [&] { return bit(card->readRegister(c.startRegister), c.startBit); };
    const auto stopBit = [&] { return bit(card->readRegister(c.stopRegister), c.stopBit); };

    EXPECT_FALSE(startBit());
    EXPECT_EQ(stopBit(), !c.stopReadsOneWhenPressed);
    m.pressRemoteStart(true);
    EXPECT_TRUE(startBit());
    m.pressRemoteStart(false);
    m.pressRemoteStop(true);
    EXPECT_EQ(stopBit(), c.stopReadsOneWhenPressed);
}

// Modes 1 and 3 use register 13 and modes 2 and 4 use register 12. Stop reads 1 when pressed in
// modes 2 and 3 and reads 0 in modes 1 and 4.
INSTANTIATE_TEST_SUITE_P(Modes, RemoteBox,
                         ::testing::Values(RemoteBoxCase{1, 13, 0x80, 13, 0x08, false},
                                           RemoteBoxCase{2, 12, 0x80, 12, 0x08, true},
                                           RemoteBoxCase{3, 13, 0x80, 13, 0x08, true},
                                           RemoteBoxCase{4, 12, 0x80, 12, 0x08, false}));

// The shield starts closed and unlocked. The bolt needs between 0.1 and 0.16 s to lock, a locked
// shield refuses to open, and the solenoid cannot lock an open shield.
TEST(Door, ClosedAndLockedFollowTheShieldAndTheSolenoid) {
    auto card = test::makeCard();
    VirtualMachine& m = card->machine();
    EXPECT_FALSE(bit(card->readRegister(reg::kControl), reg::kDoorNotClosed));
    EXPECT_TRUE(bit(card->readRegister(reg::kControl), reg::kDoorNotLocked));

    card->writeRegister(reg::kControl, reg::kLockSolenoid);
    card->runFor(0.1);
    EXPECT_TRUE(bit(card->readRegister(reg::kControl), reg::kDoorNotLocked)) << "bolt still moving";
    card->runFor(0.06);
    EXPECT_FALSE(bit(card->readRegister(reg::kControl), reg::kDoorNotLocked));
    // setDoorClosed returns whether the change took effect; false means the lock held the shield
    // shut.
    EXPECT_FALSE(m.setDoorClosed(false, card->now())) << "a locked shield stays shut";

    card->writeRegister(reg::kControl, 0);
    EXPECT_TRUE(m.setDoorClosed(false, card->now()));
    EXPECT_TRUE(bit(card->readRegister(reg::kControl), reg::kDoorNotClosed));
    card->writeRegister(reg::kControl, reg::kLockSolenoid);
    card->runFor(0.5);
    EXPECT_TRUE(bit(card->readRegister(reg::kControl), reg::kDoorNotLocked)) << "open: no lock";
}

// The contactor needs the constant enable output plus a pulse from enableAmplifiers. It drops out
// when the constant output is cleared, when controller power goes, or when an amplifier faults,
// and each time it waits for a new pulse.
TEST(Power, EnablePulsePullsInTheContactorWhileTheConstantOutputHoldsIt) {
    auto card = test::makeCard();
    VirtualMachine& m = card->machine();
    const auto disabled = [&] {
        return bit(card->readRegister(reg::kControl), reg::kPowerDisabled);
    };
    EXPECT_TRUE(disabled());
    card->writeRegister(reg::kControl, reg::kEnableConstant);
    EXPECT_TRUE(disabled()) << "no pulse yet";
    test::enableAmplifiers(*card);
    EXPECT_FALSE(disabled());
    EXPECT_TRUE(m.axisHasTorque(0));

    // The constant output holds it in whatever else is switched; clearing it (a fault report,
    // the exit) drops it, and only a new pulse brings it back.
    card->writeRegister(reg::kControl, reg::kEnableConstant | reg::kSpindle);
    EXPECT_FALSE(disabled());
    card->writeRegister(reg::kControl, 0);
    EXPECT_FALSE(m.axisHasTorque(0));
    EXPECT_TRUE(disabled());
    card->writeRegister(reg::kControl, reg::kEnableConstant);
    EXPECT_TRUE(disabled()) << "it needs a new pulse";
    test::enableAmplifiers(*card);
    EXPECT_FALSE(disabled());

    m.setControllerPower(false, card->now());
    EXPECT_TRUE(disabled());
    m.setControllerPower(true, card->now());
    EXPECT_TRUE(disabled()) << "power back, the contactor waits for the next pulse";
    test::enableAmplifiers(*card);
    EXPECT_FALSE(disabled());

    // While amplifier 2 is faulted a pulse does not pull the contactor in; clearing the fault
    // alone is not enough either.
    m.setAmplifierFault(2, true);
    EXPECT_TRUE(disabled());
    test::enableAmplifiers(*card);
    EXPECT_TRUE(disabled()) << "a faulted amplifier keeps the contactor out";
    m.setAmplifierFault(2, false);
    test::enableAmplifiers(*card);
    EXPECT_FALSE(disabled());
}

// With the brake engaged the Z chip is commanded to move, but the axis stays put and the chip
// reports excess position error. Once the brake is released and the motor is restarted, Z reaches
// 4.0.
TEST(Brake, HoldsZUntilReleased) {
    auto card = test::makeRunningCard();
    card->writeRegister(reg::kControl, reg::kEnableConstant);  // brake engaged
    EXPECT_FALSE(bit(card->readRegister(reg::kControl), reg::kBrakeReleased));
    const double before = card->machine().axisPosition(2);
    ChipBus z(*card, 2);
    z.resetInterrupts();
    z.moveTo(z.desired() + 5000, 655360, 65536);
    card->runFor(0.5);
    // Compared for exact equality: a held axis must not move at all, not merely move a little.
    EXPECT_EQ(card->machine().axisPosition(2), before);
    EXPECT_TRUE(z.status() & kExcessPositionError) << "the held axis falls behind";

    card->writeRegister(reg::kControl, reg::kEnableConstant | reg::kBrakeRelease);
    EXPECT_TRUE(bit(card->readRegister(reg::kControl), reg::kBrakeReleased));
    z.trajectoryControl(kTrajStopAbruptly);  // motor on again, holding where Z stands
    test::moveAxisTo(*card, 2, 4.0);
    card->runFor(3.0);
    // Tolerance of five counts in inches.
    EXPECT_NEAR(card->machine().axisPosition(2), 4.0, 5.0 / 20320);
}

// From 23.5 the chip is sent one inch further. The axis stops exactly at the hard stop at 24, and
// the chip ends with excess position error and motor off within five simulated seconds.
TEST(HardStop, DrivingIntoTheEndOfTravelFaultsTheChip) {
    auto card = test::makeRunningCard();
    test::moveAxisTo(*card, 1, 23.5);
    ChipBus y(*card, 1);
    y.resetInterrupts();
    y.moveTo(y.desired() - 20320, 655360, 65536);  // one inch further, past the stop at 24
    ASSERT_TRUE(y.waitFor(kExcessPositionError | kMotorOff, 5.0));
    EXPECT_NEAR(card->machine().axisPosition(1), 24.0, 1e-9);
}

}  // namespace
}  // namespace vantor::sim
