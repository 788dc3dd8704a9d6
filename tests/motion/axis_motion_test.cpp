/*
 * These tests check the motion layer of a program started on the simulated machine in virtual
 * time. They cover single-axis and coordinated moves, which axis dominates, fault reports with
 * their re-enable question, the controller-enable check, the loss of homing when the controller
 * was reset, process priority and the operator's stop gestures. Most tests write a configuration,
 * start the program and queue the operator stub's answers to message boxes before the call that
 * asks. The results are read from the simulated chips' snapshot, the messages shown to the
 * operator and the log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "testing/recording_process_priority.h"
#include "tests/motion/motion_fixture.h"

namespace vantor {
namespace {

using AxisMotionTest = test::MotionFixture;

// Waiting with -1 on an idle machine succeeds at once. After the move, the chip's desired position
// is exactly 2.0 units in counts, while the servoed actual position may lie up to two counts away.
TEST_F(AxisMotionTest, SingleAxisMoveLandsOnItsCounts) {
    writeConfig();
    ControlProgram& p = started();
    const double before = machine().machine().axisPosition(0);
    EXPECT_TRUE(p.motion.waitMotionDone(-1));
    ASSERT_TRUE(p.motion.moveAxisAndWait(0, 10, 1, 2.0));
    machine().runFor(0.25);  // the trajectory is complete; let the servo settle on it
    const sim::AxisSnapshot axis = machine().snapshot().axes[0];
    EXPECT_NEAR(static_cast<double>(axis.actual), 2.0 * kScale, 2);
    EXPECT_EQ(axis.desired, static_cast<std::int64_t>(2.0 * kScale));
    EXPECT_NEAR(std::fabs(machine().machine().axisPosition(0) - before), 2.0, 2 / 20320.0);
    EXPECT_NEAR(p.chips.desiredPosition(0), 2.0, 1e-9);
    EXPECT_TRUE(operatorMessages().empty());
}

// moveXYZ returns the index of the dominant axis. Y's 2.0 is the longest distance, so it returns
// 1. Partway through, each axis's share of its own target must agree with Y's within 0.01, and Y
// must be between 10% and 90% of the way.
TEST_F(AxisMotionTest, CoordinatedMoveKeepsTheAxesInStepAndArrivesTogether) {
    writeConfig();
    ControlProgram& p = started();
    const int dominant = p.motion.moveXYZ(10, 2, 1.0, -2.0, -0.5);
    EXPECT_EQ(dominant, 1);
    machine().runFor(0.6);  // part of the way
    std::array<double, 3> progress{};
    const std::array<double, 3> target{1.0, -2.0, -0.5};
    for (int axis = 0; axis < 3; ++axis)
        progress[static_cast<std::size_t>(axis)] =
            p.chips.desiredPosition(axis) / target[static_cast<std::size_t>(axis)];
    EXPECT_GT(progress[1], 0.1);
    EXPECT_LT(progress[1], 0.9);
    EXPECT_NEAR(progress[0], progress[1], 0.01);
    EXPECT_NEAR(progress[2], progress[1], 0.01);

    // Waiting only on the dominant axis is enough: every chip afterwards reports its trajectory
    // complete with its desired count at the target.
    EXPECT_TRUE(p.motion.waitMotionDone(dominant));
    for (int axis = 0; axis < 3; ++axis) {
        const sim::AxisSnapshot s = machine().snapshot().axes[static_cast<std::size_t>(axis)];
        EXPECT_NEAR(static_cast<double>(s.desired), target[static_cast<std::size_t>(axis)] * kScale,
                    1)
            << axis;
        // The other axes finished when the dominant one did.
        EXPECT_NE(s.status & lm629::kTrajectoryComplete, 0) << axis;
    }
}

// On equal distances the later axis wins. X 0.5 against Y -0.5 gives Y (1), and Z 0.7 against A
// -0.7 gives A (3). Each move is stopped before the next is commanded.
TEST_F(AxisMotionTest, DominantAxisIsTheFurthestAndTheLaterOneOnATie) {
    writeConfig([](MachineConfig& c) { c.axisScale[3] = 1000; });
    ControlProgram& p = started();
    EXPECT_EQ(p.motion.moveXYZ(0, 1, 0.5, -0.5, 0.1), 1);  // X and Y equal: Y
    p.motion.stopAllAxes(true);
    EXPECT_EQ(p.motion.moveXYZA(0, 1, 0, 0, 0.7, -0.7), 3);  // Z and A equal: A
    p.motion.stopAllAxes(true);
}

// Stop pressed while the machine stood idle leaves the run's stop request set until the next
// run; a move meanwhile (a goto, the move to the origin before a run) still sees a jam.
TEST_F(AxisMotionTest, AStopPressedWhileIdleDoesNotBlindTheNextMoveToAFault) {
    writeConfig();
    ControlProgram& p = started();
    p.runControl.stopButtonDown();
    machine().machine().setAxisJammed(0, true);
    // Answering No keeps the controller disabled after the position error report, so the test
    // reads the report without re-enabling.
    op.answerMessageBox(MessageAnswer::No);  // "Re-enable the controller?"
    const double start = clock().monotonicSeconds();

    // The jam is found well inside the move's 3 seconds, so the earlier stop press does not hide
    // the fault.
    EXPECT_FALSE(p.motion.moveAxisAndWait(0, 10, 1, 3.0));

    EXPECT_LT(clock().monotonicSeconds() - start, 3.0) << "found long before the move's time";
    ASSERT_FALSE(operatorMessages().empty());
    EXPECT_NE(operatorMessages().front().find("POSITION ERROR"), std::string::npos)
        << operatorMessages().front();
}

// On the fake card every register access is recorded. A move of no length returns -1 for the
// dominant axis, and its waiting form still succeeds. The only commands written to even registers
// are reads of the desired position, and exactly one pending-event pass runs.
TEST_F(AxisMotionTest, MoveOfNoLengthSendsNothingAndMakesOneSupervisionPass) {
    writeConfig();
    ControlProgram& p = onFakeCard();
    const int calls = op.pendingEventCalls();
    EXPECT_EQ(p.motion.moveXYZ(10, 1, 0, 0, 0), -1);
    EXPECT_TRUE(p.motion.moveXYZAndWait(10, 1, 0, 0, 0));
    // Only the position reads went to the chips: no trajectory, no start.
    for (const FakeDriverLibrary::Access& a : card.accesses) {
        if (a.kind == FakeDriverLibrary::Access::Kind::WritePci && a.reg % 2 == 0) {
            EXPECT_EQ(a.value, lm629::kReadDesiredPosition) << "register " << a.reg;
        }
    }
    EXPECT_EQ(op.pendingEventCalls(), calls + 1);
}

// Holds the queued answer, the log line that answer must produce, and whether the enable constant
// output must be on afterwards.
struct ReEnableCase {
    MessageAnswer answer;
    const char* logLine;
    bool enableOutputsAfter;
};

class EscapeDuringMove : public test::MotionFixture,
                         public ::testing::WithParamInterface<ReEnableCase> {};

// Escape arrives 0.2 s into a 3-unit move of axis 1, so the wait fails. Cancel sets the run's stop
// request and asks to exit with ControllerErrorCancelled. Yes or No sets the enable output to
// match the answer. In every case the chip's desired position stays under 2.9, short of the
// target.
TEST_P(EscapeDuringMove, AsksToReEnableAndActsOnTheAnswer) {
    const ReEnableCase& c = GetParam();
    writeConfig();
    ControlProgram& p = started();
    bool exited = false;
    p.events.exitRequested = [&](ExitReason reason) {
        EXPECT_EQ(reason, ExitReason::ControllerErrorCancelled);
        exited = true;
    };
    op.scheduleAt(clock().monotonicSeconds() + 0.2, [this] { input.escape = true; });
    op.answerMessageBox(c.answer);

    p.motion.stopCheckDuringMove = true;
    p.motion.moveAxis(1, 10, 1, 3.0);
    EXPECT_FALSE(p.motion.waitMotionDone(1));
    p.motion.stopCheckDuringMove = false;

    // Nothing was wrong with the machine: the report is empty.
    EXPECT_EQ(operatorMessages(), (std::vector<std::string>{"\r\nRe-enable the controller?"}));
    EXPECT_EQ(op.shown().back().messageBox().level, MessageLevel::Error);
    EXPECT_TRUE(logHas("ERROR:\r\n\r\n"));
    EXPECT_TRUE(logHas(c.logLine));
    const bool cancelled = c.answer == MessageAnswer::Cancel;
    EXPECT_EQ(p.run.stopRequested, cancelled);
    EXPECT_EQ(exited, cancelled);
    if (!cancelled) {
        EXPECT_EQ((p.board.controlOutputs() & reg::kEnableConstant) != 0, c.enableOutputsAfter);
        // Yes and no both leave the chips holding the axis where it stopped, short of its target.
        EXPECT_TRUE(machine().snapshot().axes[1].motorOn);
    }
    EXPECT_LT(std::fabs(p.chips.desiredPosition(1)), 2.9);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, EscapeDuringMove,
    ::testing::Values(ReEnableCase{MessageAnswer::Yes, "reenable controller: yes selected", true},
                      ReEnableCase{MessageAnswer::No, "reenable controller: no selected", false},
                      ReEnableCase{MessageAnswer::Cancel, "reenable controller: cancel selected",
                                   false}));

// With the controller's power off, the report starts with "NO CONTROLLER POWER." before the
// question, and the log carries the same line under the ERROR heading.
TEST_F(AxisMotionTest, EscapeWithThePowerOffReportsNoControllerPower) {
    writeConfig();
    ControlProgram& p = started();
    machine().machine().setControllerPower(false, machine().now());
    input.escape = true;
    op.answerMessageBox(MessageAnswer::No);
    p.motion.stopCheckDuringMove = true;
    EXPECT_FALSE(p.motion.waitMotionDone(-1));
    EXPECT_EQ(operatorMessages(),
              (std::vector<std::string>{"NO CONTROLLER POWER.\r\n\r\nRe-enable the controller?"}));
    EXPECT_TRUE(logHas("ERROR:\r\nNO CONTROLLER POWER.\r\n\r\n"));
}

class JammedAxis : public test::MotionFixture, public ::testing::WithParamInterface<bool> {};

// Motor 0 is reported as M1. Its letter follows the swap setting: X normally, Y when X and Y are
// swapped. The log gets the same line under ERROR and closes with END ERROR.
TEST_P(JammedAxis, IsReportedByItsMotorAndLetter) {
    const bool swap = GetParam();
    writeConfig([swap](MachineConfig& c) { c.swapXY = swap; });
    ControlProgram& p = started();
    machine().machine().setAxisJammed(0, true);
    op.answerMessageBox(MessageAnswer::No);
    p.motion.moveAxis(0, 10, 2, 1.0);
    EXPECT_FALSE(p.motion.waitMotionDone(0));
    ASSERT_EQ(operatorMessages().size(), 1u);
    const std::string line =
        std::string("M1 POSITION ERROR.  (") + (swap ? "Y" : "X") + " AXIS)\r\n";
    EXPECT_EQ(operatorMessages()[0], line + "\r\nRe-enable the controller?");
    EXPECT_TRUE(logHas("ERROR:\r\n" + line + "\r\n"));
    EXPECT_TRUE(logHas("END ERROR"));
}

INSTANTIATE_TEST_SUITE_P(SwapXY, JammedAxis, ::testing::Bool());

class AxisOnItsSwitch : public test::MotionFixture, public ::testing::WithParamInterface<bool> {};

// With Z resting on its home switch, the error report names M3 at the end of travel only when Z is
// not rotary.
TEST_P(AxisOnItsSwitch, IsAtTheEndOfTravelUnlessRotary) {
    const bool rotary = GetParam();
    writeConfig([rotary](MachineConfig& c) { c.rotaryAxis[2] = rotary; });
    ControlProgram& p = started();
    // Z up onto its home switch (above 5.75 on a machine standing at 5.5; the encoder counts down
    // as Z goes up, as it does for the program).
    ASSERT_TRUE(p.motion.moveAxisAndWait(2, 10, 0.5, 0.35));
    ASSERT_TRUE(p.io.homeSwitchActive(2));
    const std::string report = p.motion.controllerErrorReport();
    EXPECT_EQ(report.find("M3 IS AT THE END OF TRAVEL.  (Z AXIS)") != std::string::npos, !rotary)
        << report;
}

INSTANTIATE_TEST_SUITE_P(Rotary, AxisOnItsSwitch, ::testing::Bool());

// With power on, the check answers Enabled without asking. With power off, No gives Declined and
// clears the carousel's homed flag, and Cancel gives Cancelled. Once power returns, Yes enables
// the amplifiers and gives EnabledNow, and the next check finds Enabled with no question.
TEST_F(AxisMotionTest, ControllerEnabledCheckAsksOnlyWhenPowerIsOff) {
    writeConfig();
    ControlProgram& p = started();
    EXPECT_EQ(p.motion.ensureControllerEnabled(), EnableCheck::Enabled);
    EXPECT_TRUE(operatorMessages().empty());

    p.serialLinks.setCarouselHomed(true);
    machine().machine().setControllerPower(false, machine().now());
    op.answerMessageBox(MessageAnswer::No);
    EXPECT_EQ(p.motion.ensureControllerEnabled(), EnableCheck::Declined);
    EXPECT_EQ(operatorMessages().back(),
              "Controller not enabled.\r\n\r\nEnable the controller now?");
    EXPECT_FALSE(p.serialLinks.carouselHomed());  // the carousel homes again before its next use
    op.answerMessageBox(MessageAnswer::Cancel);
    EXPECT_EQ(p.motion.ensureControllerEnabled(), EnableCheck::Cancelled);

    machine().machine().setControllerPower(true, machine().now());  // the operator switches it on
    // Power came back but the amplifiers are not latched: the power-disabled input stays set.
    op.answerMessageBox(MessageAnswer::Yes);
    EXPECT_EQ(p.motion.ensureControllerEnabled(), EnableCheck::EnabledNow);
    EXPECT_TRUE(machine().snapshot().amplifiersEnabled);
    EXPECT_EQ(p.motion.ensureControllerEnabled(), EnableCheck::Enabled);
}

// Re-enabling keeps the chips' positions; a chip that was reset meanwhile (the controller's power
// went and came back) counts from zero where the axis stands, so that axis is homed no more and
// the operator hears it. Each way the program re-arms the chips, and an untouched controller.
TEST_F(AxisMotionTest, AReEnableAfterTheControllerWasResetForgetsTheHoming) {
    struct Case {
        const char* what;
        bool powerCycled;
        std::function<void(ControlProgram&)> reenable;
    };
    const std::vector<Case> cases = {
        {"error report, yes", true,
         [this](ControlProgram& p) {
             op.answerMessageBox(MessageAnswer::Yes);
             p.motion.reportControllerError();
         }},
        {"error report, no", true,
         [this](ControlProgram& p) {
             op.answerMessageBox(MessageAnswer::No);
             p.motion.reportControllerError();
         }},
        {"enable before a start", true,
         [this](ControlProgram& p) {
             op.answerMessageBox(MessageAnswer::Yes);
             EXPECT_EQ(p.motion.ensureControllerEnabled(), EnableCheck::EnabledNow);
         }},
        {"error report, controller untouched", false,
         [this](ControlProgram& p) {
             op.answerMessageBox(MessageAnswer::Yes);
             p.motion.reportControllerError();
         }},
    };
    // Each case starts a fresh program, moves X to 1.5 and marks X, Y and Z homed, leaving A
    // unhomed. After a power cycle, every homed flag is cleared and the message names only X, Y
    // and Z. An untouched controller keeps the homing and the 1.5 position.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeConfig([](MachineConfig& config) { config.swapXY = false; });
        ControlProgram& p = started();
        ASSERT_TRUE(p.motion.moveAxisAndWait(0, 10, 2, 1.5));
        p.coordinates.homedAxes = {true, true, true, false};
        if (c.powerCycled) machine().powerCycle();
        // Counting the messages shown so far limits the untouched case's check to what the
        // re-enable itself showed.
        const std::size_t shownBefore = operatorMessages().size();
        c.reenable(p);
        const std::vector<std::string> told = operatorMessages();
        if (c.powerCycled) {
            EXPECT_EQ(p.coordinates.homedAxes, (std::array<bool, 4>{}));
            EXPECT_FALSE(p.motion.allAxesHomed());
            ASSERT_FALSE(told.empty());
            EXPECT_EQ(told.back(),
                      "The controller was reset: the positions of X, Y, Z are lost.\r\nHome the "
                      "machine before it works again.");
            EXPECT_TRUE(logHas("controller was reset: not homed X, Y, Z"));
        } else {
            EXPECT_TRUE(p.motion.allAxesHomed());
            EXPECT_NEAR(p.chips.desiredPosition(0), 1.5, 0.001);
            for (std::size_t i = shownBefore; i < told.size(); ++i)
                EXPECT_EQ(told[i].find("controller was reset"), std::string::npos);
        }
    }
}

// A is not homed, yet all axes count as homed. Raising the priority gives High, or RealTime when
// kernelPriorityNT is set. Lowering it gives Normal whatever that setting is.
TEST_F(AxisMotionTest, AllAxesHomedAndPriority) {
    writeConfig();
    ControlProgram& p = started();
    EXPECT_FALSE(p.motion.allAxesHomed());
    p.coordinates.homedAxes = {true, true, true, false};  // A is absent
    EXPECT_TRUE(p.motion.allAxesHomed());

    p.config().kernelPriorityNT = false;
    p.motion.setMotionPriority(true);
    EXPECT_EQ(priority.level, RecordingProcessPriority::Level::High);
    p.config().kernelPriorityNT = true;
    p.motion.setMotionPriority(true);
    EXPECT_EQ(priority.level, RecordingProcessPriority::Level::RealTime);
    p.motion.setMotionPriority(false);
    EXPECT_EQ(priority.level, RecordingProcessPriority::Level::Normal);
}

// A left button held over "Command4" asks for a stop, and so does escape alone. Over "command2_0"
// the centre jog button counts as held, and it still does with the left button up and escape down.
TEST_F(AxisMotionTest, StopGesturesReadTheInputsAsTheyAre) {
    writeConfig();
    ControlProgram& p = started();
    EXPECT_FALSE(p.motion.operatorStopRequested());
    input.leftButton = true;
    input.pointerOver = "Command4";
    EXPECT_TRUE(p.motion.operatorStopRequested());
    EXPECT_FALSE(p.motion.centreJogButtonHeld());
    input.pointerOver = "command2_0";
    EXPECT_TRUE(p.motion.centreJogButtonHeld());
    input.leftButton = false;
    input.escape = true;
    EXPECT_TRUE(p.motion.operatorStopRequested());
    EXPECT_TRUE(p.motion.centreJogButtonHeld());
}

}  // namespace
}  // namespace vantor
