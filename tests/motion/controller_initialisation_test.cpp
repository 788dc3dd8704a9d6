/*
 * Drives controller start-up and later chip checks against the simulated machine that the motion
 * fixture supplies, then checks both the simulated chips' state and what the operator saw. A cold
 * start should leave each checked chip powered, with its gains and stop error limit loaded and its
 * desired position at zero. A warm re-initialisation keeps positions. A chip that is silent at
 * start-up, or stops answering later, leads to operator messages and demo mode. An axis that
 * cannot follow its move is reported by the first-check timer.
 */
#include <gtest/gtest.h>

#include "tests/motion/motion_fixture.h"

namespace vantor {
namespace {

using ControllerInitialisation = test::MotionFixture;

TEST_F(ControllerInitialisation, ColdStartResetsChipsLoadsGainsAndHolds) {
    writeConfig();
    ControlProgram& p = started();
    EXPECT_FALSE(p.board.demoMode());
    for (int axis = 0; axis < 3; ++axis) {
        sim::Lm629Chip& chip = machine().chip(axis);
        EXPECT_TRUE(chip.motorOn()) << axis;
        EXPECT_EQ(chip.gains().kp, 125) << axis;
        EXPECT_EQ(chip.gains().kd, 600) << axis;
        EXPECT_EQ(chip.errorLimit(), 3000) << axis;
        EXPECT_EQ(chip.desiredPosition(), 0) << axis;
    }
    // Warm: the positions stay where they are.
    ASSERT_TRUE(p.motion.moveAxisAndWait(0, 10, 1, 0.5));
    machine().runFor(0.25);
    p.chips.initializeController(true, false);
    // The tolerance is two counts at 20320 counts per inch, about 0.0001 in, so the warm call must
    // leave the 0.5 in position in place rather than zeroing it.
    EXPECT_NEAR(p.chips.desiredPosition(0), 0.5, 2 / 20320.0);
    EXPECT_TRUE(operatorMessages().empty());
}

// One axis that never answers, the exact text the operator is shown for it, and the text expected
// in the log.
struct SilentChipCase {
    int axis;
    std::string message;
    std::string logged;
};

class ChipSilentAtStart : public test::MotionFixture,
                          public ::testing::WithParamInterface<SilentChipCase> {};

TEST_P(ChipSilentAtStart, GivesTheMessageTheErrorBlockAndDemoMode) {
    const SilentChipCase& c = GetParam();
    writeConfig();
    // The chip is silenced before the program is built, so the very first contact during start-up
    // already fails.
    machine().chip(c.axis).setAnswering(false);
    ControlProgram& p = make();
    runStartup(p, *window);
    EXPECT_TRUE(p.board.demoMode());
    ASSERT_EQ(operatorMessages().size(), 1u);
    EXPECT_EQ(operatorMessages()[0], c.message);
    EXPECT_TRUE(op.shown().back().messageBox().enlarged);
    EXPECT_TRUE(logHas(c.logged + "03-05-2003"));  // the block, then the dated "END ERROR"
    EXPECT_TRUE(logHas("END ERROR\r\n"));
    // Demo mode does not stop start-up from enabling the first-check timer.
    EXPECT_TRUE(p.mainWindow.timer("FirstCheckTimer").enabled);
}

// Axis 0 gives the general controller message; axis 2 gives the per-axis message naming AXIS 3.
// The logged copy uses single line breaks where the shown message has blank lines, and ends with a
// blank line.
INSTANTIATE_TEST_SUITE_P(
    Axes, ChipSilentAtStart,
    ::testing::Values(SilentChipCase{0,
                                     "\r\nError communicating with the servo "
                                     "controller.\r\n\r\nMake sure the controller power is "
                                     "turned on. \r\nMake sure the PCI card drivers are properly "
                                     "installed.\r\nCheck that all "
                                     "cables are connected securely.\r\n\r\nInterface will run in "
                                     "demo mode until re-started.",
                                     "ERROR:\r\nError communicating with the servo "
                                     "controller.\r\nMake sure the controller power "
                                     "is turned on. \r\nMake sure the PCI card drivers are "
                                     "properly installed.\r\nCheck that all "
                                     "cables are connected securely.\r\nInterface will run in demo "
                                     "mode until re-started.\r\n\r\n"},
                      SilentChipCase{2,
                                     "\r\nError communicating with controller AXIS 3.\r\n\r\nCheck "
                                     "the scale factors in Setup and "
                                     "make\r\nsure all cables are connected "
                                     "securely.\r\n\r\nInterface will run in demo mode "
                                     "until re-started.",
                                     "ERROR:\r\nError communicating with controller AXIS "
                                     "3.\r\nCheck the scale factors in Setup "
                                     "and make\r\nsure all cables are connected "
                                     "securely.\r\nInterface will run in demo mode "
                                     "until re-started.\r\n\r\n"}));

TEST_F(ControllerInitialisation, ChipThatStopsAnsweringLaterIsReportedNotWaitedOnForever) {
    writeConfig();
    ControlProgram& p = started();
    // Outputs are set first so the end of the test can show they were switched off.
    p.board.setToolOutputs(0x03);  // coolant and the chuck open, as inside a tool change
    machine().chip(1).setAnswering(false);
    // Yes is queued for the not-answering prompt, so the program tries to re-enable, meets the
    // same silence and gives the second message.
    op.answerMessageBox(MessageAnswer::Yes);  // re-enable: the chip still does not answer
    // Elapsed time on the fixture clock bounds the abort to under 10 s instead of an endless wait
    // on the silent chip.
    const double start = clock().monotonicSeconds();
    EXPECT_FALSE(p.motion.moveAxisAndWait(1, 10, 1, 1.0)) << "the silent chip aborts the move";
    EXPECT_LT(clock().monotonicSeconds() - start, 10.0);

    const std::vector<std::string> messages = operatorMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0],
              "M2 CONTROLLER NOT ANSWERING.  (X AXIS)\r\n\r\nRe-enable the controller?");
    EXPECT_EQ(messages[1],
              "Error communicating with controller.  Check the cables and make sure the controller "
              "power is on.");
    EXPECT_TRUE(p.board.demoMode());
    // Demo mode writes nothing to the card any more, the exit's outputs off among it: the
    // outputs went off before the program let go of the card.
    const sim::CardSnapshot outputs = machine().snapshot();
    // Both output registers read zero in the simulated machine's snapshot.
    EXPECT_EQ(outputs.toolOutputs, 0);
    EXPECT_EQ(outputs.controlOutputs, 0);
}

TEST_F(ControllerInitialisation, ChipSilentWhileTheMachineStandsIsFoundByThePositionDisplay) {
    writeConfig();
    started();
    machine().chip(0).setAnswering(false);
    // No declines re-enabling, so only the report and the follow-up message appear.
    op.answerMessageBox(MessageAnswer::No);
    window->positionTimerTick();  // finds the chip silent
    window->positionTimerTick();  // reports it
    ASSERT_EQ(operatorMessages().size(), 2u);
    // Chip 0 is reported as M1 with the Y axis; chip 1 above was M2 with X, and chip 2 below is M3
    // with Z.
    EXPECT_EQ(operatorMessages()[0].substr(0, 37), "M1 CONTROLLER NOT ANSWERING.  (Y AXIS");
}

TEST_F(ControllerInitialisation, FirstCheckReportsAnAxisWithExcessError) {
    writeConfig();
    ControlProgram& p = make();
    runStartup(p, *window);
    // Axis 2 is jammed, then moved without waiting, and one second runs so its following error can
    // grow before the first check looks.
    machine().machine().setAxisJammed(2, true);
    p.chips.moveAxis(2, 10, 1, 1.0);
    machine().runFor(1.0);
    op.answerMessageBox(MessageAnswer::No);
    window->firstCheckTick();
    ASSERT_EQ(operatorMessages().size(), 1u);
    EXPECT_EQ(operatorMessages()[0].substr(0, 30), "M3 POSITION ERROR.  (Z AXIS)\r\n");
}

}  // namespace
}  // namespace vantor
