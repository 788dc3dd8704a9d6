// The joystick on the whole program and the simulated card: a FIFO fed with `struct js_event`
// records stands in for /dev/input/js0, read through the real Linux reader.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "testing/fake_joystick.h"
#include "testing/throwing_program_end.h"
#include "tests/motion/motion_fixture.h"

namespace vantor {
namespace {

constexpr int kFull = 32767;
// The edge of the outer zone toward the operator (30 % of the travel from the end).
constexpr int kJustInsideDown = 13107;
constexpr unsigned kButton1 = 1;

class JoystickJogTest : public test::MotionFixture {
  protected:
    // The preset's machine with X on chip 0 and Y on chip 1.
    ControlProgram& started() {
        writeConfig([](MachineConfig& c) { c.swapXY = false; });
        return MotionFixture::started();
    }
    void plugIn() { joystick = stick.opener(); }
    double now() { return clock().monotonicSeconds(); }
    void joystickTick() { window->tick(timers::kJoystick); }
    bool axisStopped(ControlProgram& p, int axis) {
        return pollUntil(clock(), 0.3, [&] {
            return (p.chips.readStatus(axis) & lm629::kTrajectoryComplete) != 0;
        });
    }
    // The axis' speed over the `seconds` after `from` (both on the clock), sampled by the jog
    // loop itself.
    struct Speed {
        double value = std::nan("");
    };
    void measureSpeed(ControlProgram& p, int axis, double from, double seconds, Speed& speed) {
        auto start = std::make_shared<std::pair<double, double>>();
        op.scheduleAt(from, [this, &p, axis, start] {
            *start = {now(), p.chips.desiredPosition(axis)};
        });
        op.scheduleAt(from + seconds, [this, &p, axis, start, &speed] {
            speed.value = (p.chips.desiredPosition(axis) - start->second) / (now() - start->first);
        });
    }

    FakeJoystick stick{folder / "js0"};
};

TEST_F(JoystickJogTest, WithoutAJoystickThereIsNoTimerAndNoLogLine) {
    ControlProgram& p = started();
    EXPECT_FALSE(p.mainWindow.timer(timers::kJoystick).enabled);
    EXPECT_FALSE(p.joystick.active());
    EXPECT_FALSE(logHas("joystick"));
}

TEST_F(JoystickJogTest, TheJogFollowsTheStickAndEndsWhenTheButtonIsLetGo) {
    plugIn();
    ControlProgram& p = started();
    EXPECT_TRUE(logHas("joystick present"));
    EXPECT_TRUE(p.mainWindow.timer(timers::kJoystick).enabled);
    window->selectJogMode(true);
    const double full = p.manual.jogSpeed(0);

    // Button 1 with the stick pulled toward the operator: motor 1 plus ("down").
    stick.holdButtons(kButton1);
    stick.moveStick(0, kFull);
    const double t0 = now();
    Speed atFull, justInside;
    measureSpeed(p, 0, t0 + 0.4, 0.3, atFull);
    op.scheduleAt(t0 + 0.8, [&] { stick.moveStick(0, kJustInsideDown); });
    measureSpeed(p, 0, t0 + 1.3, 0.3, justInside);
    double releasedAt = 0;
    op.scheduleAt(t0 + 1.7, [&] {
        releasedAt = now();
        stick.holdButtons(0);  // the stick stays deflected
    });
    joystickTick();  // runs the jog until it ends

    EXPECT_NEAR(atFull.value, full, 0.02 * full);
    EXPECT_NEAR(justInside.value, 0.05 * full, 0.03 * 0.05 * full);
    ASSERT_GT(releasedAt, 0) << "the jog ended before the button was let go";
    EXPECT_LT(now() - releasedAt, 0.5);
    EXPECT_TRUE(axisStopped(p, 0));
    EXPECT_EQ(logCount("cjog down"), 1);
    EXPECT_EQ(logCount("cjog stopped"), 1);
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);

    // Nothing held now: the next tick moves nothing.
    const double stoodAt = p.chips.desiredPosition(0);
    joystickTick();
    EXPECT_EQ(p.chips.desiredPosition(0), stoodAt);
    EXPECT_EQ(logCount("cjog"), 2);  // "cjog down" and "cjog stopped"
}

TEST_F(JoystickJogTest, UnpluggingMidJogStopsTheAxisAndTheTimer) {
    plugIn();
    ControlProgram& p = started();
    window->selectJogMode(true);
    stick.holdButtons(kButton1);
    stick.moveStick(kFull, 0);  // motor 2 plus ("right")
    double unpluggedAt = 0;
    op.scheduleAt(now() + 0.5, [&] {
        unpluggedAt = now();
        stick.unplug();
    });
    joystickTick();
    ASSERT_GT(unpluggedAt, 0);
    EXPECT_LT(now() - unpluggedAt, 0.5);
    EXPECT_TRUE(axisStopped(p, 1));
    EXPECT_GT(p.chips.desiredPosition(1), 0.5);
    EXPECT_TRUE(logHas("joystick removed"));
    EXPECT_FALSE(p.joystick.active());

    joystickTick();
    EXPECT_FALSE(p.mainWindow.timer(timers::kJoystick).enabled);
}

TEST_F(JoystickJogTest, DiagonalsAndBothButtonsMoveNothing) {
    plugIn();
    ControlProgram& p = started();
    window->selectJogMode(true);
    const struct {
        unsigned buttons;
        int x, y;
    } cases[] = {{kButton1, -kFull, -kFull}, {2, kFull, kFull}, {3, -kFull, 0}, {3, 0, kFull}};
    for (const auto& c : cases) {
        stick.holdButtons(c.buttons);
        stick.moveStick(c.x, c.y);
        joystickTick();
    }
    EXPECT_EQ(logCount("jog"), 0);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(p.chips.desiredPosition(axis), 0) << axis;
}

TEST_F(JoystickJogTest, InStepModeEveryTickWithTheStickDeflectedStepsAgain) {
    plugIn();
    ControlProgram& p = started();
    window->selectJogMode(false);
    window->setSpeedScroll(3, 0.1);
    stick.holdButtons(kButton1);
    stick.moveStick(kFull, 0);  // motor 2 plus ("right")
    for (int tick = 0; tick < 3; ++tick)
        joystickTick();
    EXPECT_NEAR(p.chips.desiredPosition(1), 0.3, 1e-4);
    EXPECT_EQ(logCount("sjog right"), 3);
}

TEST_F(JoystickJogTest, AJoystickPluggedInLaterIsFoundAtTheNextStart) {
    const std::filesystem::path nodes = folder / "input";
    std::filesystem::create_directory(nodes);
    joystick = [nodes] { return openFirstJoystick(nodes); };
    ControlProgram& first = started();
    EXPECT_FALSE(first.mainWindow.timer(timers::kJoystick).enabled);
    FakeJoystick later(nodes / "js0");
    EXPECT_THROW(window->onClose(), ProgramEnded);

    ControlProgram& second = started();
    EXPECT_TRUE(second.mainWindow.timer(timers::kJoystick).enabled);
    EXPECT_EQ(logCount("joystick present"), 1);
}

}  // namespace
}  // namespace vantor
