// Touch-off, tool lengths and stand learning on the simulated machine, the Tool button and the
// small dialogs of the toolchanger.
#include <cmath>
#include <functional>

#include "tests/toolchanger/toolchanger_fixture.h"
#include "toolchanger/advanced_tool.h"
#include "toolchanger/carousel_dialog.h"
#include "toolchanger/touch_tool_pick.h"

namespace vantor {
namespace {

using Kind = ScriptedOperator::DialogKind;

// Used as the tolerance wherever a position comes from a touch. A contact is found to within about
// one count.
constexpr double kCount = 1.0 / 20320;  // one encoder count, inches
// The touchpad of the test machine: centre along the travels of axes 0 and 1, and its top.
constexpr double kPadAxis0 = 2;
constexpr double kPadAxis1 = 21;
// The pad's top on Z travel. A tool of length L touches it when the spindle nose is at travel
// kPadTop + L.
constexpr double kPadTop = 0.375;

// Touch-off and length-learning tests. Each starts the simulated parallel machine with a touch
// pad, then moves over the pad, or beside it, before acting.
class TouchOff : public test::ToolchangerFixture {
  protected:
    // Z's chip counts from low on its travel, so that position 0 lies below the pad; Z homes
    // slowly enough that the back-off finds the pad's edge within a fraction of a count.
    ControlProgram& startForTouchOff() {
        sim::MachineDescription m = parallelMachine();
        m.axes[2]->start = 0.5;
        return start(m, [](MachineConfig& c) {
            c.homeSpeed[2] = 20;
            c.touchTestPassed = true;
        });
    }
    // Machine position of a travel position.
    double machine(int axis, double travelPosition) { return travelPosition - travelStart(axis); }
    // The Z machine position at which the tip of a tool of `length` meets the pad's top.
    double contact(double length) { return machine(2, kPadTop + length); }
    // Z moves first, with X and Y held where they are. The move over the pad then happens at the
    // requested height rather than at wherever Z was.
    void overThePad(ControlProgram& p, double zTravel) {
        const MachineConfig& c = p.config();
        ASSERT_TRUE(p.motion.moveXYZAndWait(c.rapidAccel[0], c.rapidSpeed[0] / 60,
                                            p.chips.desiredPosition(0), p.chips.desiredPosition(1),
                                            machine(2, zTravel)));
        ASSERT_TRUE(p.motion.moveXYZAndWait(c.rapidAccel[0], c.rapidSpeed[0] / 60,
                                            machine(0, kPadAxis0), machine(1, kPadAxis1),
                                            machine(2, zTravel)));
    }
};

TEST_F(TouchOff, SetsTheZeroAtThePadLessItsThickness) {
    ControlProgram& p = startForTouchOff();
    overThePad(p, 3.5);
    const double startZ = p.chips.desiredPosition(2);

    // touchOff returns the new Z zero, sets it as the work origin, and brings Z back up to where
    // it started.
    const double zero = p.toolOperations.touchOff(2);

    // The tool in the chuck is taken as 3.0 long here. The zero is the contact position lowered by
    // the pad's thickness.
    const double expected = contact(3.0) - p.config().touchPadThickness;
    EXPECT_NEAR(zero, expected, kCount);
    EXPECT_DOUBLE_EQ(p.coordinates.workOrigin[2], zero);
    EXPECT_NEAR(p.chips.desiredPosition(2), startZ, kCount) << "back where it started";
}

// With a linear A axis the Tool button's touch-off asks which axis, with Z in the box: Enter
// goes on with Z (an empty answer would end the touch-off there, without a word).
TEST_F(TouchOff, WithALinearAAxisEnterTouchesOffZ) {
    sim::MachineDescription m = parallelMachine();
    m.axes[2]->start = 0.5;
    // Axis 3 copies Z's travel and scale but maps to no world axis. Seeing Z move while A stays
    // put shows which axis the answer picked.
    m.axes[3] = m.axes[2];  // a second slide, which does not carry the spindle nose
    m.axes[3]->worldAxis = -1;
    ControlProgram& p = start(m, [](MachineConfig& c) {
        c.homeSpeed[2] = 20;
        c.touchTestPassed = true;
        c.toolchangerPresent = false;
        c.axisScale[3] = c.axisScale[2];
        c.rotaryAxis[3] = false;
    });
    overThePad(p, 3.5);
    const double startZ = p.chips.desiredPosition(2);
    const double startA = p.chips.desiredPosition(3);
    double lowestZ = startZ;
    double farthestA = 0;
    // Called each time the program reads the input. This samples Z and A all through the
    // touch-off, not only at its end.
    input.beforeQuery = [&] {
        lowestZ = std::min(lowestZ, p.chips.desiredPosition(2));
        farthestA = std::max(farthestA, std::fabs(p.chips.desiredPosition(3) - startA));
    };
    // Pressing 'Z' in the operations window picks touch-off. The axis question is left unanswered,
    // so the default in its box is used.
    op->operateModalWindow(  // the operations: touch-off
        [](ModalWindow& w) { dynamic_cast<AdvancedTool&>(w).key('Z'); });
    p.toolOperations.onToolButton();
    // Cleared before the captured locals go out of scope, so no later input read calls into them.
    input.beforeQuery = nullptr;

    const auto asked = op->textsOf(Kind::TextEntry);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Touch off which axis? (Z or A)");
    EXPECT_LT(lowestZ, startZ - 0.5) << "Z went down towards the pad";
    EXPECT_LT(farthestA, kCount) << "A stayed where it was";
}

// Escape is raised one second into the approach. touchOff then returns 0 and leaves the old origin
// of 1.5 in place.
TEST_F(TouchOff, StoppedByTheOperatorSetsNoZero) {
    ControlProgram& p = startForTouchOff();
    overThePad(p, 3.5);
    p.coordinates.workOrigin[2] = 1.5;
    op->scheduleAt(now() + 1, [this] { input.escape = true; });

    EXPECT_EQ(p.toolOperations.touchOff(2), 0);

    EXPECT_EQ(p.coordinates.workOrigin[2], 1.5);
    // 3.375 is the travel at which a 3.0 tool meets the pad, so Z stopped before any contact.
    EXPECT_GT(travel(2), 3.375) << "stopped above the pad";
}

TEST_F(TouchOff, AnApproachThatNeverMeetsThePadSetsNoZero) {
    // Beside the pad the tool goes all the way down to position 0 without a contact: the pad
    // is open there, and that is no surface.
    ControlProgram& p = startForTouchOff();
    const MachineConfig& c = p.config();
    // Travel (8, 8) is away from the pad centre at (2, 21).
    ASSERT_TRUE(p.motion.moveXYZAndWait(c.rapidAccel[0], c.rapidSpeed[0] / 60, machine(0, 8),
                                        machine(1, 8), machine(2, 3.5)));
    p.coordinates.workOrigin[2] = 1.5;

    EXPECT_EQ(p.toolOperations.touchOff(2), 0);

    EXPECT_EQ(p.coordinates.workOrigin[2], 1.5);
    // Exactly one operator message, the pad-not-touched one, and no other.
    EXPECT_EQ(operatorMessages(), std::vector<std::string>{std::string(toolopmsg::kPadNotTouched)});
}

// Tools 2 and 5 are picked and confirmed with OK. Both are fetched and measured, and the starting
// tool 3 goes back into the chuck.
TEST_F(TouchOff, LearningTheLengthsOfTwoAndFiveEndsWithTheOriginalTool) {
    ControlProgram& p = startForTouchOff();
    overThePad(p, 3.5);
    op->operateModalWindow([](ModalWindow& w) {
        auto& pick = dynamic_cast<TouchToolPick&>(w);
        pick.click(pickctl::kTools[2]);
        pick.click(pickctl::kTools[5]);
        pick.click(pickctl::kOk);
    });

    p.toolOperations.learnToolLengths();

    EXPECT_EQ(chuckModel().toolInChuck(), 3);
    EXPECT_EQ(p.tools.currentTool(), 3);
    // A separate ConfigStore reloads from the folder, so the check reads what was written to disk,
    // not the program's in-memory config.
    ScriptedOperator quiet(*sim->clock());
    ConfigStore saved(folder.path(), quiet);
    saved.loadConfig();
    const double thickness = saved.config.touchPadThickness;
    // The simulated tools are 2.5 and 2.25 long. Each stored offset is its contact position less
    // the pad thickness, within two counts.
    EXPECT_NEAR(saved.config.tools[2].lengthOffset, contact(2.5) - thickness, 2 * kCount);
    EXPECT_NEAR(saved.config.tools[5].lengthOffset, contact(2.25) - thickness, 2 * kCount);
    EXPECT_TRUE(operatorMessages().empty());
}

// What learning the lengths of tools 2 and 5 leaves when something goes wrong on the way
// with tool 2: the learning ends there, tool 2 keeps its length and tool 5 is never fetched.
struct LearningEnd {
    const char* name;
    bool besideThePad;       // the learning begins where the pad is not
    bool escapeAfterChange;  // the operator holds Escape once tool 2 is in the chuck
    const char* message;     // the operator message shown, if any
};

class LearningEnds : public TouchOff, public ::testing::WithParamInterface<LearningEnd> {};

INSTANTIATE_TEST_SUITE_P(Cases, LearningEnds,
                         ::testing::Values(LearningEnd{"NoContact", true, false,
                                                       toolopmsg::kPadNotTouched.data()},
                                           LearningEnd{"EscapeOnTheWayDown", false, true, nullptr}),
                         [](const auto& one) { return std::string(one.param.name); });

// Tool 2's length is set to 0.75 and saved first. Its stored value staying exactly 0.75 shows that
// no measurement was written.
TEST_P(LearningEnds, AtToolTwo) {
    const LearningEnd& e = GetParam();
    ControlProgram& p = startForTouchOff();
    if (e.besideThePad) {
        const MachineConfig& c = p.config();
        ASSERT_TRUE(p.motion.moveXYZAndWait(c.rapidAccel[0], c.rapidSpeed[0] / 60, machine(0, 8),
                                            machine(1, 8), machine(2, 3.5)));
    } else {
        overThePad(p, 3.5);
    }
    p.config().tools[2].lengthOffset = 0.75f;
    p.configStore.saveConfig();
    op->operateModalWindow([](ModalWindow& w) {
        auto& pick = dynamic_cast<TouchToolPick&>(w);
        pick.click(pickctl::kTools[2]);
        pick.click(pickctl::kTools[5]);
        pick.click(pickctl::kOk);
    });
    // Polls every 0.01 s of simulated time and raises Escape once tool 2 is in the chuck with no
    // change under way. It is a std::function so the lambda can reschedule itself.
    std::function<void()> watch = [&] {
        if (p.tools.currentTool() == 2 && !p.run.toolChangeInProgress) {
            input.escape = true;
            return;
        }
        op->scheduleAt(now() + 0.01, watch);
    };
    // The first call only arms the polling; the scheduler keeps it going while learnToolLengths
    // runs.
    if (e.escapeAfterChange) watch();

    p.toolOperations.learnToolLengths();

    // The learning stopped with tool 2: it stays in the chuck, and tool 5 was never taken from its
    // stand.
    EXPECT_EQ(chuckModel().toolInChuck(), 2);
    EXPECT_EQ(chuckModel().toolInStand(5), 5);
    if (e.escapeAfterChange) {
        // Travel above 4.0 is well clear of the 2.5 tool's contact at 2.875, so the stop came
        // during the fast descent.
        EXPECT_GT(travel(2), 4.0) << "the rapid descent towards the pad was stopped";
    }
    ScriptedOperator quiet(*sim->clock());
    ConfigStore saved(folder.path(), quiet);
    saved.loadConfig();
    EXPECT_EQ(saved.config.tools[2].lengthOffset, 0.75f);
    // EscapeOnTheWayDown has no message, so its messages are not checked.
    if (e.message) {
        EXPECT_EQ(operatorMessages(), std::vector<std::string>{e.message});
    }
}

// Tool 7 is in the chuck at travel (17.5, 12, 3). The operator answers "7" to the tool question
// and Yes to ejecting.
TEST_F(TouchOff, TeachingStandSevenStoresItRelativeToTheHomeReference) {
    sim::MachineDescription m = parallelMachine();
    m.toolchanger.toolInChuck = 7;
    ControlProgram& p = start(m);
    // The spindle holds tool 7 where its stand is.
    const MachineConfig& c = p.config();
    ASSERT_TRUE(p.motion.moveXYZAndWait(c.rapidAccel[0], c.rapidSpeed[0] / 60,
                                        17.5 - travelStart(0), 12 - travelStart(1),
                                        3 - travelStart(2)));
    op->answerNumericEntry("7");
    op->answerMessageBox(MessageAnswer::Yes);  // eject it now

    p.toolOperations.learnToolStandLocation();

    // The first thing shown is the tool question, in the default placement.
    ASSERT_EQ(op->shown().front().kind, Kind::NumericEntry);
    EXPECT_EQ(op->shown().front().numericEntry().title, "Select Tool");
    EXPECT_EQ(op->shown().front().numericEntry().placement, WindowPlacement{}) << "centred";
    ScriptedOperator quiet(*sim->clock());
    ConfigStore saved(folder.path(), quiet);
    saved.loadConfig();
    const ToolEntry& stand = saved.config.tools[7];
    // Stand positions are stored as travel minus the home reference travel, per axis.
    EXPECT_NEAR(stand.standPosition[0], 17.5 - test::kHomeTravel[0], 1e-4);
    EXPECT_NEAR(stand.standPosition[1], 12 - test::kHomeTravel[1], 1e-4);
    EXPECT_NEAR(stand.standPosition[2], 3 - test::kHomeTravel[2], 1e-4);
    EXPECT_EQ(stand.standPosition[3], 0);
    EXPECT_TRUE(stand.autoChange);
    ASSERT_EQ(operatorMessages().size(), 1u);
    // The tool number is written in a two-character field, so 7 appears as " 7" after "Stand ".
    EXPECT_EQ(operatorMessages()[0],
              "Tool Stand  7 location saved.\r\nDo you want to eject this tool now?");
    EXPECT_EQ(chuckModel().toolInStand(7), 7) << "left on its stand";
    // After the eject, tool 7 sits in its stand and the program's current tool is 0.
    EXPECT_EQ(p.tools.currentTool(), 0);
}

// ---- the Tool button

struct ButtonCase {
    // `held` keeps the left button down through the press. `shown` and `text` are the one thing
    // the operator must then see.
    const char* name;
    bool held;
    bool spindleOn;
    Kind shown;
    const char* text;
};

class ToolButton : public test::ToolchangerFixture,
                   public ::testing::WithParamInterface<ButtonCase> {};

INSTANTIATE_TEST_SUITE_P(
    Presses, ToolButton,
    ::testing::Values(ButtonCase{"ClickOpensTheOperations", false, false, Kind::ModalWindow, ""},
                      ButtonCase{"HoldAsksForTheTool", true, false, Kind::NumericEntry,
                                 "Enter the new tool number"},
                      ButtonCase{"ClickWithTheSpindleOn", false, true, Kind::MessageBox,
                                 "Not available while the spindle is active."}),
    [](const auto& p) { return std::string(p.param.name); });

// A click reacts at once. A hold reacts only after kToolButtonHoldSeconds, measured here in
// simulated time with 0.05 s of slack. With the spindle on, a click gets only a message box.
TEST_P(ToolButton, ClickOrHold) {
    const ButtonCase& c = GetParam();
    ControlProgram& p = start(parallelMachine());
    if (c.spindleOn) p.io.spindleOn(true);
    input.leftButton = c.held;
    const double t = now();

    p.toolOperations.onToolButton();

    ASSERT_EQ(op->shown().size(), 1u);
    EXPECT_EQ(op->shown()[0].kind, c.shown);
    EXPECT_EQ(op->shown()[0].text, c.text);
    const double waited = op->shown()[0].at - t;
    EXPECT_NEAR(waited, c.held ? kToolButtonHoldSeconds : 0, 0.05);
    if (c.shown == Kind::NumericEntry) {
        // Titled for the tool and opened beside the Tool button, not over the positions.
        const NumericEntryRequest& asked = op->shown()[0].numericEntry();
        EXPECT_EQ(asked.title, "Select Tool");
        // The entry starts out holding the current tool number.
        EXPECT_EQ(asked.initialText, std::to_string(p.tools.currentTool()));
        EXPECT_EQ(asked.placement, (WindowPlacement{.anchor = WindowPlacement::Anchor::BottomLeft,
                                                    .across = 0.6,
                                                    .down = 0.955}));
    }
}

class ToolButtonGate : public test::ToolchangerFixture {};

TEST_F(ToolButtonGate, NeedsEveryAxisHomed) {
    ControlProgram& p = start(parallelMachine());
    // A single unhomed axis is enough to refuse the button.
    p.coordinates.homedAxes[1] = false;
    p.toolOperations.onToolButton();
    EXPECT_EQ(operatorMessages(),
              std::vector<std::string>{"You must HOME all axes before\r\nusing the toolchanger."});
}

// A key pressed in the operations dialog and the operation it must answer with.
struct KeyCase {
    char key;
    ToolOperation answer;
};

class OperationKeys : public ::testing::TestWithParam<KeyCase> {};

INSTANTIATE_TEST_SUITE_P(
    Keys, OperationKeys,
    ::testing::Values(KeyCase{'Z', ToolOperation::TouchOff},
                      KeyCase{'I', ToolOperation::IdentifyTool},
                      KeyCase{'K', ToolOperation::ChuckControl},
                      KeyCase{'T', ToolOperation::ToolChange}, KeyCase{'Q', ToolOperation::Cancel},
                      KeyCase{ModelWindow::kEscapeKey, ToolOperation::Cancel}));

// A single key both closes the dialog and sets its answer; Escape and 'Q' both cancel.
TEST_P(OperationKeys, AnswerTheirOperation) {
    AdvancedTool dialog;
    dialog.load(true, false, kMainDesignWidth, kMainDesignHeight);
    dialog.key(GetParam().key);
    EXPECT_TRUE(dialog.closed());
    EXPECT_EQ(dialog.answer(), GetParam().answer);
}

// Buttons are found by the ToolOperation value used as an index into kButtons.
TEST(OperationsDialog, EnablesByToolchangerAndPausedProgram) {
    AdvancedTool dialog;
    dialog.load(false, true, kMainDesignWidth, kMainDesignHeight);
    auto enabled = [&](ToolOperation o) {
        return dialog.model()[advctl::kButtons[static_cast<std::size_t>(o)]].enabled;
    };
    EXPECT_FALSE(enabled(ToolOperation::LearnToolLengths));
    EXPECT_FALSE(enabled(ToolOperation::LearnStandLocation));
    EXPECT_FALSE(enabled(ToolOperation::IdentifyTool));
    EXPECT_FALSE(enabled(ToolOperation::ChuckControl));
    EXPECT_TRUE(enabled(ToolOperation::TouchOff));
    // Focus given to button 6 ends up on button 0.
    dialog.focused(advctl::kButtons[6]);
    EXPECT_EQ(dialog.focus, advctl::kButtons[0]) << "the focus rests on Cancel";
    // Button 2 is disabled here, so the click leaves the dialog open.
    dialog.click(advctl::kButtons[2]);
    EXPECT_FALSE(dialog.closed()) << "a disabled button answers nothing";
}

// ---- the chuck dialog

class ChuckDialogTest : public test::ToolchangerFixture {
  protected:
    // Reads the chuck-open bit from the board's tool outputs.
    bool chuckOpenOutput() { return (program->board.toolOutputs() & reg::kChuckOpen) != 0; }
};

TEST_F(ChuckDialogTest, OpenWaitsForItsCountdownAndCancelStopsIt) {
    ControlProgram& p = start(parallelMachine());
    ChuckDialogFlags flags;
    ChuckDialog dialog(p.motionEnvironment, p.chuck, flags);
    dialog.load(kChuckControlTitle, "");
    EXPECT_TRUE(dialog.model()[chuckctl::kOpen].enabled) << "the drawbar is up";
    EXPECT_FALSE(dialog.model()[chuckctl::kClose].enabled);

    // Ten seconds, cancelled after three: nothing happens and the dialog stays.
    dialog.click(chuckctl::kDelay10);
    // Both callbacks fire while click(kOpen) below is still waiting out the countdown. At one
    // second the caption shows 9.0 of the ten seconds left.
    std::string shownAtOne;
    op->scheduleAt(now() + 1, [&] { shownAtOne = dialog.model()[chuckctl::kCountdown].caption; });
    op->scheduleAt(now() + 3, [&] { dialog.click(chuckctl::kCancel); });
    dialog.click(chuckctl::kOpen);
    EXPECT_EQ(shownAtOne, "You have 9.0 seconds");
    EXPECT_FALSE(chuckOpenOutput());
    EXPECT_FALSE(dialog.closed());
    EXPECT_FALSE(flags.abortRequested);
    EXPECT_TRUE(dialog.model()[chuckctl::kOpen].visible);

    // Two seconds, not cancelled: the chuck opens, without cone air.
    dialog.click(chuckctl::kDelay2);
    const double t = now();
    dialog.click(chuckctl::kOpen);
    // Open returns only once the two-second countdown has run out.
    EXPECT_GE(now() - t, 2.0);
    EXPECT_TRUE(chuckOpenOutput());
    EXPECT_EQ(p.board.toolOutputs() & reg::kConeCleaner, 0);
    // Half a second later, the drawbar timer tick moves the enabled state from Open to Close.
    pauseFor(*sim->clock(), 0.5);
    dialog.tick(chuckctl::kDrawbarTimer);
    EXPECT_FALSE(dialog.model()[chuckctl::kOpen].enabled) << "the drawbar is down";
    EXPECT_TRUE(dialog.model()[chuckctl::kClose].enabled);
}

TEST_F(ChuckDialogTest, EscapeClosesLeavingTheFlagsAndOkConfirms) {
    ControlProgram& p = start(parallelMachine());
    // Escape leaves confirmed false and abortRequested true, the values the flags start with. OK
    // then sets confirmed and clears abortRequested.
    ChuckDialogFlags flags{false, true};
    {
        ChuckDialog dialog(p.motionEnvironment, p.chuck, flags);
        dialog.load("Load Tool  5", "prompt");
        dialog.key(ModelWindow::kEscapeKey);
        EXPECT_TRUE(dialog.closed());
        EXPECT_FALSE(flags.confirmed);
        EXPECT_TRUE(flags.abortRequested);
    }
    ChuckDialog dialog(p.motionEnvironment, p.chuck, flags);
    dialog.load("Load Tool  5", "prompt");
    dialog.click(chuckctl::kOk);
    EXPECT_TRUE(flags.confirmed);
    EXPECT_FALSE(flags.abortRequested);
}

// ---- the carousel dialog

class CarouselDialogTest : public test::ToolchangerFixture {
  protected:
    // The lines the program has written to the carousel's serial line.
    std::vector<std::string> sent() { return toolchangerLine->writes(); }
};

// Save stays disabled until the carousel is homed. Each arrow sends a relative move of the 50
// step, one forward and one back.
TEST_F(CarouselDialogTest, ArrowsTurnByTheStepEitherWay) {
    ControlProgram& p = start(serialMachine());
    CarouselDialog dialog(p.serialLinks, p.dialogs, *op);
    dialog.load(kMainDesignWidth, kMainDesignHeight);
    EXPECT_FALSE(dialog.model()[carouselctl::kSave].enabled) << "not homed yet";
    EXPECT_EQ(dialog.model()[carouselctl::kStepValue].caption, "50");
    toolchangerLine->clearWrites();

    dialog.click(carouselctl::kRotate[0]);
    dialog.click(carouselctl::kRotate[1]);

    EXPECT_EQ(sent(), (std::vector<std::string>{"relmov,50;", "relmov,-50;"}));
    EXPECT_TRUE(operatorMessages().empty()) << "both turns completed in time";
}

TEST_F(CarouselDialogTest, HomingEnablesThePocketsAndNoPocketSendsNothing) {
    ControlProgram& p = start(serialMachine());
    CarouselDialog dialog(p.serialLinks, p.dialogs, *op);
    dialog.load(kMainDesignWidth, kMainDesignHeight);
    dialog.click(carouselctl::kHome);
    EXPECT_TRUE(p.serialLinks.carouselHomed());
    EXPECT_TRUE(dialog.model()[carouselctl::kMove].enabled);
    toolchangerLine->clearWrites();

    // A pocket of "0" and an empty answer to Save both send nothing to the carousel.
    op->answerNumericEntry("0");
    dialog.click(carouselctl::kMove);
    op->answerNumericEntry("");
    dialog.click(carouselctl::kSave);
    EXPECT_TRUE(sent().empty());
    // Asked over the carousel dialog, not the main window.
    ASSERT_EQ(op->shown().back().kind, Kind::NumericEntry);
    EXPECT_EQ(op->shown().back().numericEntry().placement,
              (WindowPlacement{.reference = WindowPlacement::Reference::DialogInFront,
                               .anchor = WindowPlacement::Anchor::TopLeft,
                               .across = 0.2,
                               .down = 0.3}));

    // A valid pocket is sent as one "gettool,4;" line, and the jog panel becomes enabled.
    op->answerNumericEntry("4");
    dialog.click(carouselctl::kMove);
    EXPECT_EQ(sent(), std::vector<std::string>{"gettool,4;"});
    EXPECT_TRUE(dialog.model()[carouselctl::kJogPanel].enabled);
}

}  // namespace
}  // namespace vantor
