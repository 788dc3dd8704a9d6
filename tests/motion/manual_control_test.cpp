#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string_view>

#include "sim/virtual_machine.h"
#include "tests/motion/motion_fixture.h"

namespace vantor {
namespace {

// The "KR Series" machine: every axis counts from 0 where it starts. X (chip 0) stands at 9 in
// on its travel, its home switch below 0.25 (that is, below -8.75 here); Y (chip 1) at 12, its
// switch below 0.25 (-11.75); Z (chip 2) at 5.5, its switch above 5.75 (+0.25).
constexpr double kXSwitch = -8.75;
constexpr double kYSwitch = -11.75;
constexpr double kZSwitch = 0.25;
constexpr double kCount = 1 / 20320.0;
constexpr double kBounce = 0.0002 + 2 * kCount;  // the switches chatter within 0.0002 in

class ManualControlTest : public test::MotionFixture {
  protected:
    using MotionFixture::MotionFixture;
    // The preset's machine with X on chip 0 and Y on chip 1 (the preset swaps them), and `edit`.
    template <typename Edit>
    void writePlain(Edit edit) {
        writeConfig([&](MachineConfig& c) {
            c.swapXY = false;
            edit(c);
        });
    }
    void writePlain() {
        writePlain([](MachineConfig&) {});
    }
    double now() { return clock().monotonicSeconds(); }
    double at(ControlProgram& p, int axis) { return p.chips.desiredPosition(axis); }
    // Records where chips 0..2 stand at every pass that handles events.
    struct Sample {
        double x, y, z;
    };
    std::vector<Sample> samples;
    void sampleEvery(ControlProgram& p, double from, double until, double step) {
        for (double t = from; t < until; t += step)
            op.scheduleAt(t, [this, &p] { samples.push_back({at(p, 0), at(p, 1), at(p, 2)}); });
    }
};

TEST_F(ManualControlTest, ContinuousJogIntoTheSwitchBacksOffAndLearnsTheLimitInside) {
    writePlain();
    ControlProgram& p = started();
    input.leftButton = true;  // held all along: the switch, not the operator, ends the jog
    // Where X stands when the back-off starts: as deep past the switch as the jog went.
    std::optional<double> deepest;
    p.events.captionStatus = [&, shown = p.events.captionStatus](std::string_view text) {
        if (text == "BACKING OFF EOT") deepest = at(p, 0);
        shown(text);
    };
    p.manual.continuous_jog(0, -1);
    // The release point lies on the switch; the limit 500 counts inside it, and the axis there.
    const double limit = p.coordinates.travelLimitLow[0];
    EXPECT_NEAR(limit, kXSwitch + 500 * kCount, kBounce);
    EXPECT_NEAR(at(p, 0), limit, 1e-4);
    EXPECT_FALSE(p.io.homeSwitchActive(0));
    EXPECT_TRUE(logHas("backing off eot"));
    EXPECT_TRUE(logHas("cjog stopped "));
    EXPECT_TRUE(operatorMessages().empty());
    // The jog stopped hard on the switch: the back-off crept no further than the release point
    // plus what an abrupt stop overshoots at jog speed (a smooth stop runs on a quarter inch).
    ASSERT_TRUE(deepest);
    EXPECT_LT(*deepest, kXSwitch + kBounce);
    EXPECT_GT(*deepest, kXSwitch - 0.01);
    EXPECT_FALSE(p.coordinates.homedAxes[0]);
    EXPECT_EQ(p.shell.panelsBeforeManual.size(), 0u);
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);
}

TEST_F(ManualControlTest, AStuckSwitchCreepsOneInchAndIsReported) {
    writePlain();
    ControlProgram& p = started();
    machine().machine().setHomeSwitchFault(0, sim::SwitchFault::StuckActive);
    input.leftButton = true;
    const float lowBefore = p.coordinates.travelLimitLow[0];
    p.manual.continuous_jog(0, -1);
    EXPECT_TRUE(logHas("cjog started on homeswitch"));
    EXPECT_NEAR(at(p, 0), -1.0, 1e-3);  // crept 1 inch the way it was asked
    ASSERT_EQ(operatorMessages().size(), 1u);
    EXPECT_EQ(operatorMessages()[0], "M1 HOME SWITCH IS STUCK OPEN.  (X AXIS)\r\n");
    EXPECT_TRUE(logHas("ERROR:\r\nM1 HOME SWITCH IS STUCK OPEN.  (X AXIS)\r\n"));
    EXPECT_EQ(p.coordinates.travelLimitLow[0], lowBefore);  // no limit learned
}

struct StepCase {
    const char* name;
    double limitLow, limitHigh;
    int direction;
    double step;
    double expected;
};

class StepJogTest : public ManualControlTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepJogTest, EndsAtTheLimitOrAfterTheStep) {
    const StepCase& c = GetParam();
    writePlain();
    ControlProgram& p = started();
    p.coordinates.travelLimitLow[0] = static_cast<float>(c.limitLow);
    p.coordinates.travelLimitHigh[0] = static_cast<float>(c.limitHigh);
    // A click: the button is let go long before the step ends, which must not shorten it.
    op.scheduleAt(now() + 0.02, [&p] { p.manual.endJog(); });
    p.manual.step_jog(0, c.direction, c.step);
    EXPECT_NEAR(at(p, 0), c.expected, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Steps, StepJogTest,
                         ::testing::Values(StepCase{"ShortenedUp", -5, 0.3, +1, 1.0, 0.3},
                                           StepCase{"WholeUp", -5, 5, +1, 1.0, 1.0},
                                           StepCase{"ShortenedDown", -0.25, 5, -1, 1.0, -0.25},
                                           StepCase{"WholeDown", -5, 5, -1, 0.1, -0.1}),
                         [](const auto& row) { return row.param.name; });

TEST_F(ManualControlTest, StepOntoTheSwitchBacksOffWithoutMargin) {
    writePlain();
    ControlProgram& p = started();
    ASSERT_TRUE(p.motion.moveAxisAndWait(0, 20, 3, kXSwitch + 0.1));
    p.manual.step_jog(0, -1, 0.5);
    EXPECT_NEAR(p.coordinates.travelLimitLow[0], kXSwitch, kBounce + 1e-3);
    EXPECT_FALSE(p.io.homeSwitchActive(0));
    EXPECT_FALSE(logHas("backing off eot"));  // the continuous jog's line only
}

TEST_F(ManualControlTest, ARotaryAxisNeverStopsOnItsSwitchNorBacksOff) {
    writePlain([](MachineConfig& c) { c.rotaryAxis[0] = true; });
    ControlProgram& p = started();
    ASSERT_TRUE(p.motion.moveAxisAndWait(0, 20, 3, kXSwitch + 0.25));
    const float low = p.coordinates.travelLimitLow[0];
    p.manual.step_jog(0, -1, 0.4);  // over the switch point and on
    EXPECT_NEAR(at(p, 0), kXSwitch - 0.15, 1e-4);
    EXPECT_TRUE(p.io.homeSwitchActive(0));
    EXPECT_EQ(p.coordinates.travelLimitLow[0], low);
}

TEST_F(ManualControlTest, CtrlShiftLosesTheLimitsAndIgnoresTheSwitch) {
    writePlain();
    ControlProgram& p = started();
    ASSERT_TRUE(p.motion.moveAxisAndWait(0, 20, 3, kXSwitch + 0.05));
    p.coordinates.homedAxes = {true, true, true, false};
    p.coordinates.travelLimitLow[0] = static_cast<float>(kXSwitch);
    input.ctrl = input.shift = true;
    input.leftButton = true;
    op.scheduleAt(now() + 0.08, [this] { input.leftButton = false; });
    p.manual.continuous_jog(0, -1);
    EXPECT_TRUE(logHas("operator forced lose limits"));
    EXPECT_FALSE(logHas("backing off eot"));
    EXPECT_LT(at(p, 0), kXSwitch);  // ran on past the switch point
    EXPECT_EQ(p.coordinates.homedAxes, (std::array<bool, 4>{}));
    EXPECT_LT(p.coordinates.travelLimitLow[0], -26000);  // 2^29 counts at 20320 per inch
}

TEST_F(ManualControlTest, ReleasingTheButtonStopsSmoothlyAndNothingIsLearned) {
    writePlain();
    ControlProgram& p = started();
    input.leftButton = true;
    op.scheduleAt(now() + 0.5, [this] { input.leftButton = false; });
    const float low = p.coordinates.travelLimitLow[0];
    p.manual.continuous_jog(0, -1);
    EXPECT_LT(at(p, 0), -0.3);
    EXPECT_GT(at(p, 0), -3.0);
    EXPECT_EQ(p.coordinates.travelLimitLow[0], low);
    EXPECT_FALSE(logHas("backing off eot"));
}

// ---- homing

TEST_F(ManualControlTest, HomeAllHomesEveryAxisEachOffItsOwnSide) {
    writePlain();
    ControlProgram& p = started();
    p.manual.homeRequest(AxisChoice::All);
    EXPECT_TRUE(logHas("home all"));
    EXPECT_EQ(p.coordinates.homedAxes, (std::array<bool, 4>{true, true, true, false}));
    EXPECT_TRUE(p.motion.allAxesHomed());
    // X and Y back off upwards (their switches are below), Z downwards.
    EXPECT_NEAR(p.coordinates.homeReference[0], kXSwitch, kBounce);
    EXPECT_NEAR(p.coordinates.homeReference[1], kYSwitch, kBounce);
    EXPECT_NEAR(p.coordinates.homeReference[2], kZSwitch, kBounce);
    EXPECT_EQ(p.coordinates.travelLimitLow[0], static_cast<float>(p.coordinates.homeReference[0]));
    EXPECT_EQ(p.coordinates.travelLimitLow[1], static_cast<float>(p.coordinates.homeReference[1]));
    EXPECT_EQ(p.coordinates.travelLimitHigh[2], static_cast<float>(p.coordinates.homeReference[2]));
    // Each axis went back to its limit.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(at(p, axis), p.coordinates.homeReference[static_cast<std::size_t>(axis)], 1e-4);
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);
}

// Homing X when its switch never lets go, and when X is a rotary axis. A stuck switch is said
// once, in the log and to the operator, and leaves X unhomed with its limits as they were. A
// rotary axis is homed where its switch lets go, but learns no travel limit from it and makes no
// move back: it has no end of travel.
struct HomingCase {
    const char* name;
    bool rotary;
    bool stuck;
};

class HomingTest : public ManualControlTest, public ::testing::WithParamInterface<HomingCase> {
  protected:
    // X with room for the whole creep off a switch that never lets go (15 in beyond its start).
    HomingTest() : ManualControlTest(longX()) {}
    static sim::MachineDescription longX() {
        sim::MachineDescription m = test::defaultTestMachine();
        m.axes[0]->travelHigh = *m.axes[0]->travelHigh + 15;
        return m;
    }
};

INSTANTIATE_TEST_SUITE_P(X, HomingTest,
                         ::testing::Values(HomingCase{"StuckSwitch", false, true},
                                           HomingCase{"RotaryAxis", true, false}),
                         [](const auto& one) { return std::string(one.param.name); });

TEST_P(HomingTest, EndsAsTheSwitchAndTheAxisAllow) {
    const HomingCase& c = GetParam();
    writePlain([&](MachineConfig& m) { m.rotaryAxis[0] = c.rotary; });
    ControlProgram& p = started();
    if (c.stuck) machine().machine().setHomeSwitchFault(0, sim::SwitchFault::StuckActive);
    const float low = p.coordinates.travelLimitLow[0];
    const float high = p.coordinates.travelLimitHigh[0];
    const double referenceBefore = p.coordinates.homeReference[0];

    const bool homed = p.manual.homeAxis(0, p.manual.backoffSign(0)).succeeded();

    EXPECT_EQ(homed, !c.stuck);
    EXPECT_EQ(p.coordinates.homedAxes[0], !c.stuck);
    EXPECT_EQ(p.coordinates.travelLimitLow[0], low);
    EXPECT_EQ(p.coordinates.travelLimitHigh[0], high);
    if (c.stuck) {
        EXPECT_EQ(p.coordinates.homeReference[0], referenceBefore);
        EXPECT_EQ(operatorMessages(),
                  std::vector<std::string>{"M1 HOME SWITCH IS STUCK OPEN.  (X AXIS)\r\n"});
        EXPECT_TRUE(logHas("ERROR:\r\nM1 HOME SWITCH IS STUCK OPEN.  (X AXIS)\r\n"));
        EXPECT_NEAR(at(p, 0), 15, 1e-3) << "the creep off the switch ran its length";
    } else {
        EXPECT_TRUE(operatorMessages().empty());
        EXPECT_NEAR(p.coordinates.homeReference[0], kXSwitch, kBounce);
        // Stopped where the switch let go, not brought back to it.
        EXPECT_GT(at(p, 0), p.coordinates.homeReference[0]);
        EXPECT_NEAR(at(p, 0), p.coordinates.homeReference[0], 0.01);
    }
}

struct EscapeCase {
    bool reversed;
    std::array<bool, 4> homed;  // Escape while the first table motor searches
};

class HomeAllEscapeTest : public ManualControlTest,
                          public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(HomeAllEscapeTest, EscapeDuringTheSearchStopsThatAxisAndTheRest) {
    const EscapeCase& c = GetParam();
    writePlain([&](MachineConfig& m) { m.reverseXYHomeOrder = c.reversed; });
    ControlProgram& p = started();
    // Z is homed within about 2 s; the first table motor then searches for several seconds.
    op.scheduleAt(now() + 3.5, [this] { input.escape = true; });
    p.manual.homeAllAxes();
    input.escape = false;
    EXPECT_EQ(p.coordinates.homedAxes, c.homed);
    EXPECT_TRUE(p.run.stopButtonPressed);
}

INSTANTIATE_TEST_SUITE_P(Orders, HomeAllEscapeTest,
                         ::testing::Values(EscapeCase{false, {false, false, true, false}},
                                           EscapeCase{true, {false, false, true, false}}));

TEST_F(ManualControlTest, AJamDuringTheSearchIsReportedAndLeavesTheAxisUnhomed) {
    writePlain();
    ControlProgram& p = started();
    // X jams a second into its search: the chip's following error trips and the motor stops
    // short of the switch, so the trajectory never completes.
    op.scheduleAt(now() + 1.0, [this] { machine().machine().setAxisJammed(0, true); });

    EXPECT_TRUE(p.manual.homeAxis(0, p.manual.backoffSign(0)).failed());

    EXPECT_FALSE(p.coordinates.homedAxes[0]);
    EXPECT_FALSE(p.io.homeSwitchActive(0)) << "no back-off from a switch never reached";
    ASSERT_FALSE(operatorMessages().empty()) << "the operator is told";
    EXPECT_NE(operatorMessages()[0].find("(X AXIS)"), std::string::npos) << operatorMessages()[0];
}

TEST_F(ManualControlTest, HomeAllStopsAtTheFirstAxisThatFails) {
    // Z, homed first, is jammed in its search: the table must not travel under a tool that may not
    // be up.
    writePlain();
    ControlProgram& p = started();
    const std::array<double, 2> table{at(p, 0), at(p, 1)};
    machine().machine().setAxisJammed(2, true);
    op.answerMessageBox(MessageAnswer::Yes);  // re-enable the controller

    p.manual.homeAllAxes();

    EXPECT_EQ(p.coordinates.homedAxes, (std::array<bool, 4>{false, false, false, false}));
    EXPECT_EQ(at(p, 0), table[0]);
    EXPECT_EQ(at(p, 1), table[1]);
    ASSERT_FALSE(operatorMessages().empty());
    EXPECT_NE(operatorMessages()[0].find("(Z AXIS)"), std::string::npos) << operatorMessages()[0];
}

struct HomeOrderCase {
    bool reversed;
    std::vector<int> order;  // the axes seen homed while the later ones search
};

class HomeAllOrderTest : public ManualControlTest,
                         public ::testing::WithParamInterface<HomeOrderCase> {};

TEST_P(HomeAllOrderTest, HomeAllOrderFollowsTheOption) {
    const HomeOrderCase& c = GetParam();
    writePlain([&](MachineConfig& m) { m.reverseXYHomeOrder = c.reversed; });
    ControlProgram& p = started();
    // The order in which the axes come out homed, seen while the searches handle events.
    std::vector<int> order;
    for (double t = now(); t < now() + 30; t += 0.05)
        op.scheduleAt(t, [&] {
            for (int axis = 0; axis < 4; ++axis)
                if (p.coordinates.homedAxes[static_cast<std::size_t>(axis)] &&
                    std::find(order.begin(), order.end(), axis) == order.end())
                    order.push_back(axis);
        });
    p.manual.homeAllAxes();
    EXPECT_EQ(p.coordinates.homedAxes, (std::array<bool, 4>{true, true, true, false}));
    // The last axis ends no search after it was homed: it is not seen in the list.
    EXPECT_EQ(order, c.order);
}

INSTANTIATE_TEST_SUITE_P(Orders, HomeAllOrderTest,
                         ::testing::Values(HomeOrderCase{false, {2, 1}},
                                           HomeOrderCase{true, {2, 0}}));

TEST_F(ManualControlTest, AnAxisOnItsSwitchSkipsTheSearch) {
    writePlain();
    ControlProgram& p = started();
    ASSERT_TRUE(p.motion.moveAxisAndWait(2, 10, 1, kZSwitch + 0.05));
    ASSERT_TRUE(p.io.homeSwitchActive(2));
    const double start = now();
    EXPECT_TRUE(p.manual.homeAxis(2, -1).succeeded());
    // No search, no half-second settle after it: the back-off alone (0.05 in at a tenth of the
    // home speed) and the return.
    EXPECT_LT(now() - start, 0.9);
    EXPECT_NEAR(p.coordinates.homeReference[2], kZSwitch, kBounce);
}

TEST_F(ManualControlTest, WithSwapXYTheXRequestHomesChipOne) {
    writeConfig([](MachineConfig& c) { c.swapXY = true; });
    ControlProgram& p = started();
    p.manual.homeRequest(AxisChoice::X);
    EXPECT_TRUE(logHas("home x"));
    EXPECT_EQ(p.coordinates.homedAxes, (std::array<bool, 4>{false, true, false, false}));
}

TEST_F(ManualControlTest, SoftLimitsReachFromTheSwitchSide) {
    writePlain([](MachineConfig& c) {
        c.softLimit[0] = 20;
        c.softLimit[2] = -4;
    });
    ControlProgram& p = started();
    p.coordinates.travelLimitLow[0] = 0.5f;
    p.coordinates.travelLimitHigh[2] = 0.25f;
    p.manual.applySoftLimits();
    EXPECT_FLOAT_EQ(p.coordinates.travelLimitHigh[0], 20.5f);
    EXPECT_FLOAT_EQ(p.coordinates.travelLimitLow[2], -3.75f);
    EXPECT_GT(p.coordinates.travelLimitHigh[1], 26000);  // Y has none: stays open
}

TEST_F(ManualControlTest, ZeroMakesTheDisplayZeroAndKeepsTheLimitsOnTheMachine) {
    writePlain();
    ControlProgram& p = started();
    p.manual.homeAllAxes();
    ASSERT_TRUE(p.motion.moveAxisAndWait(0, 20, 3, -4.0));
    const double limitBefore = p.coordinates.travelLimitLow[0] - at(p, 0);
    p.manual.zeroRequest(AxisChoice::X);
    EXPECT_TRUE(logHas("zero x"));
    EXPECT_NEAR(at(p, 0) - p.coordinates.workOrigin[0], 0.0, 1e-9);
    EXPECT_NEAR(p.coordinates.travelLimitLow[0] - at(p, 0), limitBefore, 1e-4);
    EXPECT_TRUE(p.coordinates.homedAxes[0]);
}

TEST_F(ManualControlTest, WorkOffsetsAddTheirActiveRowsToTheHomeReference) {
    for (bool swap : {false, true}) {
        writeConfig([&](MachineConfig& c) { c.swapXY = swap; });
        ControlProgram& p = started();
        p.coordinates.homeReference = {1, 2, 3, 0};
        std::array<WorkOffset, 12> rows{};
        rows[1].position = {0.5f, 0.25f, -1, 0};
        rows[1].active = true;
        rows[2].position = {9, 9, 9, 9};  // not active
        p.manual.useWorkOffsets(rows);
        const std::array<double, 4> expected =
            swap ? std::array<double, 4>{0.75, 2.5, 2, 0} : std::array<double, 4>{1.5, 2.25, 2, 0};
        EXPECT_EQ(p.coordinates.workOrigin, expected) << swap;
        program.reset();
        window.reset();
    }
}

TEST_F(ManualControlTest, StoreRefusesUnhomedAndGivesThePositionFromHome) {
    writePlain();
    ControlProgram& p = started();
    EXPECT_FALSE(p.manual.storeWorkOffset());
    EXPECT_EQ(operatorMessages().back(), "You must HOME all axes before\r\nusing offsets.");
    p.coordinates.homedAxes = {true, true, true, false};
    p.coordinates.homeReference = {-1, -2, 0, 0};
    op.answerNumericEntry("3");
    const auto stored = p.manual.storeWorkOffset();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->row, 3);
    EXPECT_NEAR(stored->position[0], 1, 1e-9);
    EXPECT_NEAR(stored->position[1], 2, 1e-9);
    op.answerNumericEntry("11");
    EXPECT_FALSE(p.manual.storeWorkOffset());
    EXPECT_EQ(operatorMessages().back(), "Offset numbers run from 1 to 10.");
}

TEST_F(ManualControlTest, UseCurrentPositionNeedsLearnedLimits) {
    writePlain();
    ControlProgram& p = started();
    EXPECT_FALSE(p.manual.useCurrentPositionAsSoftLimits());
    EXPECT_EQ(operatorMessages().back(), "You must HOME all axes first.");
    p.coordinates.homedAxes = {true, true, true, false};  // homed, but the limits never learned
    EXPECT_FALSE(p.manual.useCurrentPositionAsSoftLimits());
    EXPECT_EQ(operatorMessages().back(),
              "You must HOME all axes first or manually enter the soft limits.");
    p.manual.homeAllAxes();
    ASSERT_TRUE(p.motion.moveAxisAndWait(0, 20, 3, -2.0));
    const auto soft = p.manual.useCurrentPositionAsSoftLimits();
    ASSERT_TRUE(soft);
    EXPECT_NEAR((*soft)[0], -2.0 - kXSwitch, kBounce);
    EXPECT_FLOAT_EQ(p.coordinates.travelLimitHigh[0], -2.0f);
}

// ---- goto

TEST_F(ManualControlTest, GotoRaisingZMovesZFirst) {
    writePlain();
    ControlProgram& p = started();
    sampleEvery(p, now(), now() + 5, 0.02);
    p.manual.runGoto({-1, -1, 0.2, 0});
    EXPECT_NEAR(at(p, 0), -1, 1e-6);
    EXPECT_NEAR(at(p, 2), 0.2, 1e-6);
    ASSERT_FALSE(samples.empty());
    for (const Sample& s : samples)
        if (s.x != 0) {
            EXPECT_NEAR(s.z, 0.2, 1e-6);  // X moved only once Z was up
        }
}

TEST_F(ManualControlTest, GotoLoweringZMovesXYFirst) {
    writePlain();
    ControlProgram& p = started();
    sampleEvery(p, now(), now() + 5, 0.02);
    p.manual.runGoto({1, 1, -0.5, 0});
    EXPECT_NEAR(at(p, 2), -0.5, 1e-6);
    ASSERT_FALSE(samples.empty());
    for (const Sample& s : samples)
        if (s.z != 0) {
            EXPECT_NEAR(s.x, 1, 1e-6);
        }
}

TEST_F(ManualControlTest, GotoWithZUnchangedMakesAZeroLengthZLeg) {
    writePlain();
    ControlProgram& p = started();
    p.manual.runGoto({0.5, 0.5, 0, 0});
    EXPECT_NEAR(at(p, 0), 0.5, 1e-6);
    EXPECT_NEAR(at(p, 2), 0, 1e-9);
    EXPECT_FALSE(p.manual.gotoCancelled);
    EXPECT_FALSE(p.motion.stopCheckDuringMove);
}

TEST_F(ManualControlTest, GotoGoesToTheWorkOrigin) {
    writePlain();
    ControlProgram& p = started();
    p.coordinates.workOrigin = {-1, -2, -0.5, 0};
    p.manual.runGoto({0, 0, 0, 0});
    EXPECT_NEAR(at(p, 0), -1, 1e-6);
    EXPECT_NEAR(at(p, 1), -2, 1e-6);
    EXPECT_NEAR(at(p, 2), -0.5, 1e-6);
}

TEST_F(ManualControlTest, EscapeInTheFirstLegStopsAsksAndSkipsTheRest) {
    writePlain();
    ControlProgram& p = started();
    op.answerMessageBox(MessageAnswer::Yes);
    const double start = now();
    op.scheduleAt(start + 0.1, [this] { input.escape = true; });
    op.scheduleAt(start + 0.3, [this] { input.escape = false; });
    p.manual.runGoto({-2, -2, 0.2, 0});
    EXPECT_TRUE(p.manual.gotoCancelled);
    ASSERT_FALSE(operatorMessages().empty());
    EXPECT_NE(operatorMessages().back().find("Re-enable the controller?"), std::string::npos);
    EXPECT_TRUE(logHas("reenable controller: yes selected"));
    EXPECT_NEAR(at(p, 0), 0, 1e-3);  // the XY leg never ran
    EXPECT_LT(at(p, 2), 0.2);
    EXPECT_FALSE(p.motion.stopCheckDuringMove);
}

TEST_F(ManualControlTest, LinearGotoBringsTheAxesTogether) {
    // The simulated machine has no fourth motor: X, Y and Z show the straight line.
    writePlain([](MachineConfig& c) { c.linearGotoInJog = true; });
    ControlProgram& p = started();
    std::vector<std::array<double, 4>> seen;
    for (double t = now() + 0.2; t < now() + 3; t += 0.1)
        op.scheduleAt(t, [&] { seen.push_back({at(p, 0), at(p, 1), at(p, 2), at(p, 3)}); });
    p.manual.runGoto({1, -2, 0.2, 0});
    const std::array<double, 4> target{1, -2, 0.2, 0};
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(at(p, axis), target[static_cast<std::size_t>(axis)], 1e-3);
    int mid = 0;
    for (const auto& s : seen) {
        const double share = s[1] / target[1];
        if (share < 0.1 || share > 0.9) continue;
        ++mid;
        for (int axis : {0, 2})
            EXPECT_NEAR(s[static_cast<std::size_t>(axis)] / target[static_cast<std::size_t>(axis)],
                        share, 0.02);
    }
    EXPECT_GT(mid, 0);
}

}  // namespace
}  // namespace vantor
