// The tool change on the simulated machine, driven as an operator would: automatic changes on
// stands and from the carousel, manual loads and unloads, and the ways a change fails.
#include <cmath>

#include "platform/card_registers.h"
#include "tests/toolchanger/toolchanger_fixture.h"

namespace vantor {
namespace {

using Kind = ScriptedOperator::DialogKind;

// Offsets that make every shift of the origin visible.
void giveOffsets(MachineConfig& c) {
    // Tools 3 and 5 get length and XY offsets that differ in size and sign, so a shift left out on
    // any axis, or applied with the wrong sign, shows in the origin. Tool numbers are used
    // directly as indexes into both tables.
    c.tools[3].lengthOffset = -1.25f;
    c.toolXYOffsets[3] = {0.125f, -0.25f};
    c.tools[5].lengthOffset = -2.5f;
    c.toolXYOffsets[5] = {0.5f, 0.75f};
}

// workOrigin after removing tool 3's offsets and applying tool 5's (X and Y exchanged).
std::array<double, 4> shiftedFrom3To5(std::array<double, 4> origin, const MachineConfig& c) {
    // With giveOffsets and an origin of {1, 2, -0.5, 0}: axis 1 gains -0.125 + 0.5 and becomes
    // 2.375; axis 0 loses 0.25 + 0.75 and becomes 0; Z gains 1.25 - 2.5 and becomes -1.75; the
    // fourth axis is left as it was.
    const ToolXYOffset& o3 = c.toolXYOffsets[3];
    const ToolXYOffset& o5 = c.toolXYOffsets[5];
    // A tool's X offset moves axis 1 with its own sign, and its Y offset moves axis 0 with the
    // opposite sign.
    origin[1] += -o3.x + o5.x;
    origin[0] -= -o3.y + o5.y;
    origin[2] += -c.tools[3].lengthOffset + c.tools[5].lengthOffset;
    return origin;
}

// Only the three linear axes are compared. The tolerance covers the offsets being floats added
// into doubles.
void expectOrigin(const std::array<double, 4>& actual, const std::array<double, 4>& expected) {
    for (std::size_t a = 0; a < 3; ++a)
        EXPECT_NEAR(actual[a], expected[a], 1e-6) << "axis " << a;
}

// The parameter chooses the drive: true runs the serial machine, false the card's.
class AutomaticChange : public test::ToolchangerFixture,
                        public ::testing::WithParamInterface<bool> {
  protected:
    sim::MachineDescription machine() const {
        return GetParam() ? serialMachine() : parallelMachine();
    }
};

// Names the instances "Card" and "Serial", so a failure shows which drive it came from.
INSTANTIATE_TEST_SUITE_P(Drives, AutomaticChange, ::testing::Values(false, true),
                         [](const auto& p) { return std::string(p.param ? "Serial" : "Card"); });

// The fixture starts with tool 3 clamped. Here the change is called directly, with no program
// running.
TEST_P(AutomaticChange, PutsToolThreeOnItsStandAndClampsToolFive) {
    ControlProgram& p = start(machine(), giveOffsets);
    p.coordinates.workOrigin = {1, 2, -0.5, 0};
    const std::array<double, 4> before = p.coordinates.workOrigin;
    // The spindle runs before the change so the test can see the change turn it back on
    // afterwards.
    p.io.spindleOn(true);

    EXPECT_TRUE(p.toolChanger.changeTool(5, false).succeeded());

    EXPECT_EQ(chuckModel().toolInChuck(), 5);
    EXPECT_EQ(chuckModel().toolInStand(3), 3);
    EXPECT_EQ(chuckModel().toolInStand(5), 0);
    EXPECT_EQ(p.tools.currentTool(), 5);
    // This is the worked example under shiftedFrom3To5, since the test sets the same origin.
    expectOrigin(p.coordinates.workOrigin, shiftedFrom3To5(before, p.config()));
    EXPECT_TRUE(p.io.spindleIsOn()) << "the spindle that ran before runs again";
    EXPECT_FALSE(p.run.stopRequested);
    EXPECT_FALSE(p.run.toolChangeInProgress);
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);
    EXPECT_TRUE(sim->card().machine().events().empty()) << "nothing was dropped";
    // It ends at tool 5's approach point at safe height.
    EXPECT_NEAR(travel(2), test::kHomeTravel[2], 0.01);
    // A change that succeeds shows nothing to the operator.
    EXPECT_TRUE(operatorMessages().empty());
}

TEST_P(AutomaticChange, AFailedChangeLeavesTheSpindleOffAndAsksForTheTool) {
    // The program believes the chuck empty while tool 3 is in it: the operator declines to
    // take it out.
    ControlProgram& p = start(machine());
    // The program now believes the chuck empty while the simulated chuck still holds tool 3. That
    // mismatch is what makes the change fail.
    p.tools.setCurrentTool(0);
    p.io.spindleOn(true);
    // The answers are given in the order the change is expected to ask its questions.
    op->answerMessageBox(MessageAnswer::No);   // "There is a tool in the spindle..."
    op->answerMessageBox(MessageAnswer::No);   // "Toolchange aborted."
    op->answerNumericEntry("3");               // the tool in the chuck
    op->answerMessageBox(MessageAnswer::Yes);  // the warning of identification

    EXPECT_TRUE(p.toolChanger.changeTool(5, false).failed());

    // Unlike a change that succeeds, a failed one leaves the spindle off, even though it ran
    // before.
    EXPECT_FALSE(p.io.spindleIsOn());
    // A failure asks for a stop, so a running program does not go on.
    EXPECT_TRUE(p.run.stopRequested);
    const std::vector<std::string> messages = operatorMessages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], toolmsg::kToolInSpindle);
    // The box is expected to show kAborted without its first character.
    EXPECT_EQ(messages[1], std::string(toolmsg::kAborted).substr(1));
    // Only one numeric entry appears, the identify prompt. Each entry shown must carry the "Select
    // Tool" title and the default placement.
    const auto entries = op->textsOf(Kind::NumericEntry);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], toolmsg::kIdentifyPrompt);
    for (const auto& shown : op->shown()) {
        if (shown.kind != Kind::NumericEntry) continue;
        EXPECT_EQ(shown.numericEntry().title, "Select Tool");
        EXPECT_EQ(shown.numericEntry().placement, WindowPlacement{}) << "centred";
    }
    // Answering the identify prompt with "3" makes the program's current tool agree with the chuck
    // again.
    EXPECT_EQ(p.tools.currentTool(), 3);
    EXPECT_EQ(chuckModel().toolInChuck(), 3);
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled) << "the panels come back";
}

class Changes : public test::ToolchangerFixture {};

// Tool numbers above 100 are refused by the platform's own message box. The change still ends
// through the aborted message and the identify prompt.
TEST_F(Changes, ToolOutOfRangeIsRefusedWithTheExactText) {
    ControlProgram& p = start(parallelMachine());
    // Z is recorded before the change so the test can prove that a refused change never lifts or
    // lowers it.
    const double z = travel(2);

    EXPECT_TRUE(p.toolChanger.changeTool(101, false).failed());

    const auto boxes = systemMessages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Tool # 101 is out of range.  Use tools 1 to 100.");
    ASSERT_FALSE(operatorMessages().empty());
    EXPECT_EQ(operatorMessages()[0], std::string(toolmsg::kAborted).substr(1));
    EXPECT_EQ(op->textsOf(Kind::NumericEntry).size(), 1u) << "the identify prompt";
    EXPECT_EQ(p.tools.currentTool(), 3);
    EXPECT_NEAR(travel(2), z, 0.001);
}

// A stand position whose Y is 0 counts as not learned, so the change refuses tool 6 before any
// axis moves.
TEST_F(Changes, AnAutomaticToolWithNoStandLearnedIsRefusedWithoutMoving) {
    ControlProgram& p = start(parallelMachine(), [](MachineConfig& c) {
        c.tools[6].autoChange = true;
        c.tools[6].standPosition = {5, 0, 1, 0};  // stand Y never learned
        c.tools[6].lengthOffset = -2;
    });
    // Positions and origin are kept from before the change, so the test can show that the refusal
    // changed neither.
    const std::array<double, 3> at{travel(0), travel(1), travel(2)};
    const std::array<double, 4> origin = p.coordinates.workOrigin;

    EXPECT_TRUE(p.toolChanger.changeTool(6, false).failed());

    EXPECT_TRUE(p.run.stopRequested) << "a running program stops";
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(travel(axis), at[static_cast<std::size_t>(axis)], 0.001);
    EXPECT_EQ(p.tools.currentTool(), 3);
    EXPECT_EQ(chuckModel().toolInChuck(), 3);
    expectOrigin(p.coordinates.workOrigin, origin);
    EXPECT_EQ(operatorMessages(),
              std::vector<std::string>{"Tool 6" + std::string(toolmsg::kStandNotLearned)});
    // No identify prompt appears, since the chuck was never opened.
    EXPECT_TRUE(op->textsOf(Kind::NumericEntry).empty()) << "the chuck was never touched";
}

// The approach to a stand at safe height, sampled as the carriage moves.
struct ApproachCase {
    const char* name;
    // Clearances are added to the stand and exit distance to give the approach point, axis by
    // axis.
    float clearanceX;
    float clearanceY;
    bool xFirst;  // X reaches the approach point while Y has not moved
};

class Approach : public test::ToolchangerFixture,
                 public ::testing::WithParamInterface<ApproachCase> {};

// Without clearance, one straight XY move reaches the approach point. With 0.25 of X clearance, X
// is expected to get there alone first while Y waits.
INSTANTIATE_TEST_SUITE_P(Clearances, Approach,
                         ::testing::Values(ApproachCase{"NoClearanceOneMove", 0, 0, false},
                                           ApproachCase{"ClearanceXMovesXFirst", 0.25f, 0, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_P(Approach, FollowsTheClearanceRule) {
    const ApproachCase& c = GetParam();
    // The chuck is empty and tool 5 is fetched from where the carriage stands, left of its
    // approach point in X.
    sim::MachineDescription m = parallelMachine();
    // With the chuck empty the change only fetches, so tool 5's approach is the first one the
    // samples see.
    m.toolchanger.toolInChuck = 0;
    ControlProgram& p = start(m, [&c](MachineConfig& config) {
        config.approachClearance[0] = c.clearanceX;
        config.approachClearance[1] = c.clearanceY;
    });
    // The carriage stands in front, off the approach line in both directions.
    const MachineConfig& config = p.config();
    // The carriage is sent to travel X 9, Y 5 at safe-height Z. Each target is given as a travel
    // minus travelStart for its axis.
    ASSERT_TRUE(p.motion.moveXYZAndWait(config.rapidAccel[0], config.rapidSpeed[0] / 60,
                                        9 - travelStart(0), 5 - travelStart(1),
                                        test::kHomeTravel[2] - travelStart(2)));
    struct Sample {
        double x, y, z;
    };
    // The samples are taken every 0.01 s of simulated time for almost 40 s. They are scheduled
    // before the change, so they run during its waits; before the change begins they just record
    // the start position.
    std::vector<Sample> samples;
    for (int i = 1; i < 4000; ++i)
        op->scheduleAt(now() + i * 0.01, [&] {
            samples.push_back({travel(0), travel(1), travel(2)});
        });
    const double startX = travel(0);
    const double startY = travel(1);
    // Tool 5's approach point along the travels: stand + exit + clearance.
    const double approachX = 17.5 + config.exitDistance[0] + c.clearanceX;
    const double approachY = 10 + config.exitDistance[1] + c.clearanceY;
    // A start left of the approach keeps the denominator of fx positive and non-zero.
    ASSERT_LT(startX, approachX);

    EXPECT_TRUE(p.toolChanger.changeTool(5, false).succeeded());
    EXPECT_EQ(chuckModel().toolInChuck(), 5);

    bool xAloneReached = false;
    bool straight = true;
    for (const Sample& s : samples) {
        // X has reached the approach point while Y is still at its start, to within 0.001: this
        // happens only on the X-first path.
        if (std::fabs(s.x - approachX) < 0.001 && std::fabs(s.y - startY) < 0.001)
            xAloneReached = true;
        // On a single XY move both axes leave their start together and arrive together.
        const double fx = (s.x - startX) / (approachX - startX);
        const double fy = (s.y - startY) / (approachY - startY);
        if (s.z > test::kHomeTravel[2] - 0.01 && fx > 0.01 && fx < 0.99 && fy < 1.0 &&
            std::fabs(fx - fy) > 0.01)
            straight = false;
    }
    // Each case must show exactly one of the two behaviours, never both.
    EXPECT_EQ(xAloneReached, c.xFirst);
    EXPECT_EQ(straight, !c.xFirst);
}

TEST_F(Changes, LoadFailureRetriesAfterTwoSecondsAndNoEndsTheProgram) {
    // Tool 6's stand is learned but empty.
    sim::MachineDescription m = parallelMachine();
    m.toolchanger.toolInChuck = 0;
    // The stand of tool 6 is learned but holds no tool, so loading finds nothing in the chuck.
    ControlProgram& p = start(m, [](MachineConfig& c) { setStand(c, 6, 14, 17.5, 3); });
    // The first retry box is answered Yes, which retries. The second is answered No, which ends
    // the program with status 1.
    op->answerSystemMessageBox(SystemAnswer::Yes);
    op->answerSystemMessageBox(SystemAnswer::No);

    try {
        (void)p.toolChanger.changeTool(6, false);
        FAIL() << "the program went on";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 1);
    }

    // Records the simulated time at which each retry box was shown.
    std::vector<double> at;
    for (const auto& shown : op->shown())
        if (shown.kind == Kind::SystemMessageBox && shown.text == kLoadFailureRetry)
            at.push_back(shown.at);
    ASSERT_EQ(at.size(), 2u);
    // Reopened, 2 s, closed again (the drawbar's travel) and 3 s of the sensor's check.
    EXPECT_GE(at[1] - at[0], 2 + kToolSensorCheckSeconds);
    // The upper bound allows 1.5 s for the drawbar's travel. A longer gap means an extra wait has
    // crept in.
    EXPECT_LT(at[1] - at[0], 2 + kToolSensorCheckSeconds + 1.5);
    // After the program ends, every tool output is off and the spindle is stopped.
    const sim::CardSnapshot after = sim->card().snapshot();
    EXPECT_EQ(after.toolOutputs, 0);
    EXPECT_FALSE(after.spindleRunning);
    EXPECT_EQ(programEnd.ends, 1);
}

// A chuck whose drawbar never moves (the machine's chuck is not wired to the card).
struct StuckDrawbarCase {
    const char* name;
    // Escape is set only after the wait has begun, so it is the wait that sees it and not some
    // earlier step.
    bool escapeHeld;    // the operator holds Escape once the wait has begun
    double minSeconds;  // how long the wait lasts
    double maxSeconds;
};

class StuckDrawbar : public test::ToolchangerFixture,
                     public ::testing::WithParamInterface<StuckDrawbarCase> {};

// Without Escape, the wait lasts between its limit and one second more. With Escape it ends within
// 0.2 s.
INSTANTIATE_TEST_SUITE_P(Waits, StuckDrawbar,
                         ::testing::Values(StuckDrawbarCase{"EndsAfterItsLimit", false,
                                                            kDrawbarWaitLimitSeconds,
                                                            kDrawbarWaitLimitSeconds + 1},
                                           StuckDrawbarCase{"EscapeStopsIt", true, 0, 0.2}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_P(StuckDrawbar, EndsInTheFailurePath) {
    const StuckDrawbarCase& c = GetParam();
    sim::MachineDescription m = parallelMachine();
    // With no chuck drive, the drawbar never answers the opening command.
    m.toolchanger.drive = sim::ChuckDrive::None;
    ControlProgram& p = start(m);
    // The second status line is kept so the test can check that the failure puts it back.
    const std::string statusBefore = p.mainWindow[ctl::kStatusLine2].caption;
    double waitBegan = -1;
    const auto showStatus = p.events.statusText;
    // Wraps the status callback and always forwards to the original. Only the first "opening
    // chuck" status marks when the wait began, so a repeated status cannot move that time.
    p.events.statusText = [&](std::string_view text) {
        if (text == kOpeningChuckStatus && waitBegan < 0) {
            waitBegan = now();
            input.escape = c.escapeHeld;
        }
        showStatus(text);
    };
    op->answerNumericEntry("");  // the identify prompt: nothing entered

    EXPECT_TRUE(p.toolChanger.changeTool(5, false).failed());

    const auto messages = operatorMessages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], std::string("The chuck did not open.") +
                               (c.escapeHeld ? "  Stopped by the operator." : ""));
    EXPECT_EQ(messages[1], std::string(toolmsg::kAborted).substr(1));
    ASSERT_GE(waitBegan, 0);
    // The first box shown is the chuck failure itself, so its time is where the wait ended.
    const double waited = op->shown()[0].at - waitBegan;
    EXPECT_GE(waited, c.minSeconds);
    EXPECT_LE(waited, c.maxSeconds);
    EXPECT_TRUE(p.run.stopRequested);
    EXPECT_FALSE(p.run.toolChangeInProgress);
    EXPECT_EQ(p.mainWindow[ctl::kStatusLine2].caption, statusBefore) << "the status line is back";
    // The cone-cleaner output must be cleared on the failure path as well.
    EXPECT_EQ(p.board.toolOutputs() & reg::kConeCleaner, 0) << "the cone air is off again";
}

TEST_F(Changes, ASilentSerialToolchangerRefusesTheChangeBeforeAnyMove) {
    // Set before start, so the serial link to the toolchanger never comes up.
    toolchangerUnplugged = true;
    ControlProgram& p = start(serialMachine());
    ASSERT_FALSE(p.serialLinks.toolchangerLinkUp());
    const std::array<double, 3> before{travel(0), travel(1), travel(2)};
    op->answerNumericEntry("");  // the identify prompt: nothing entered

    EXPECT_TRUE(p.toolChanger.changeTool(5, false).failed());

    const auto messages = operatorMessages();
    ASSERT_FALSE(messages.empty());
    // The silent toolchanger is reported exactly once, and no axis moves before the refusal.
    EXPECT_EQ(countOf(messages, std::string(toolmsg::kToolchangerSilent)), 1);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(travel(axis), before[static_cast<std::size_t>(axis)], 1e-3) << axis;
    EXPECT_EQ(chuckModel().toolInChuck(), 3);
    EXPECT_TRUE(p.run.stopRequested);
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);
}

TEST_F(Changes, OnAnHskMachineTheToolCoverOpensForTheChangeAndClosesAfter) {
    sim::MachineDescription m = parallelMachine();
    m.toolchanger.hsk = true;
    ControlProgram& p = start(m, [](MachineConfig& c) { c.hskToolchanger = true; });
    bool coverOpenAtTheStand = false;
    const auto showStatus = p.events.statusText;
    p.events.statusText = [&](std::string_view text) {
        if (text == kOpeningChuckStatus)
            coverOpenAtTheStand = (p.board.readPort(p.board.toolPort()) & reg::kToolCoverOpen) != 0;
        showStatus(text);
    };

    EXPECT_TRUE(p.toolChanger.changeTool(5, false).succeeded());

    EXPECT_TRUE(coverOpenAtTheStand);
    EXPECT_EQ(chuckModel().toolInChuck(), 5);
    EXPECT_EQ(chuckModel().toolInStand(3), 3);
    // The safety slide output must be clear once the change is done.
    EXPECT_EQ(p.board.toolOutputs() & reg::kSafetySlide, 0) << "the cover closed again";
}

// ---- the carousel

class Carousel : public test::ToolchangerFixture {
  protected:
    // Tool 9 lives in pocket 3; its stand is the carousel's station.
    ControlProgram& startWithCarousel() {
        // Tool 9 has a learned stand and carousel slot 3, on the serial machine.
        return start(serialMachine(), [](MachineConfig& c) {
            setStand(c, 9, 20, 17.5, 3);
            c.tools[9].carouselSlot = 3;
            c.approachClearance[1] = 1;  // the station is near the end of the travel
        });
    }
    // Counts writes equal to the whole command, terminator included, so "gettool,3;" does not also
    // match longer commands.
    int writesOf(const std::string& command) {
        const auto& w = toolchangerLine->writes();
        return static_cast<int>(std::count(w.begin(), w.end(), command));
    }
};

TEST_F(Carousel, FetchesThePocketWithGettoolAndClampsTheTool) {
    ControlProgram& p = startWithCarousel();
    // Writes made during start-up are cleared, so only this change's commands are counted.
    toolchangerLine->clearWrites();

    EXPECT_TRUE(p.toolChanger.changeTool(9, false).succeeded());

    EXPECT_EQ(writesOf("home;"), 1) << "homed before its first use";
    EXPECT_EQ(writesOf("gettool,3;"), 1);
    EXPECT_TRUE(p.serialLinks.carouselHomed());
    EXPECT_EQ(chuckModel().toolInChuck(), 9);
    // Tool 3 went onto its stand before the carousel's tool was fetched.
    EXPECT_EQ(chuckModel().toolInStand(3), 3);
    EXPECT_EQ(p.tools.currentTool(), 9);
    EXPECT_TRUE(operatorMessages().empty()) << "no wait ran out and nothing failed";
}

TEST_F(Carousel, AFailureIsReportedAndEndsInTheIdentifyPrompt) {
    ControlProgram& p = startWithCarousel();
    // The jammed carousel makes gettool fail.
    sim->card().machine().carousel().setJammed(true, sim->card().now());
    // The identify prompt is answered "0", so the current tool becomes 0.
    op->answerNumericEntry("0");
    op->answerMessageBox(MessageAnswer::No);   // the failure (level 2)
    op->answerMessageBox(MessageAnswer::No);   // "Toolchange aborted."
    op->answerMessageBox(MessageAnswer::Yes);  // identify: proceed

    EXPECT_TRUE(p.toolChanger.changeTool(9, false).failed());

    const auto messages = operatorMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), toolmsg::kCarouselFailure),
              messages.end());
    EXPECT_EQ(op->textsOf(Kind::NumericEntry),
              std::vector<std::string>{"Enter the new tool number"});
    EXPECT_EQ(p.tools.currentTool(), 0);
    EXPECT_TRUE(p.toolChanger.chuckFlags.abortRequested);
    // The homed flag is cleared after a failure.
    EXPECT_FALSE(p.serialLinks.carouselHomed()) << "it homes again before its next use";
}

// ---- manual changes

struct ManualCase {
    const char* name;
    bool changer;
    bool pause;
    // Each chuck dialog is counted as one modal window shown.
    int chuckDialogs;  // load and unload dialogs shown
    int questions;     // standard message boxes asking the operator
};

class ManualChange : public test::ToolchangerFixture,
                     public ::testing::WithParamInterface<ManualCase> {};

// Only a machine with a changer that pauses shows the unload and load dialogs. Only one without a
// changer that pauses asks the operator to load tool 5. In all four cases the offsets follow tool
// 5.
INSTANTIATE_TEST_SUITE_P(Options, ManualChange,
                         ::testing::Values(ManualCase{"ChangerPauses", true, true, 2, 0},
                                           ManualCase{"ChangerDoesNotPause", true, false, 0, 0},
                                           ManualCase{"NoChangerAsks", false, true, 0, 1},
                                           ManualCase{"NoChangerAsksNothing", false, false, 0, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_P(ManualChange, TheOffsetsFollowTheNewTool) {
    const ManualCase& c = GetParam();
    ControlProgram& p = start(parallelMachine(), [&c](MachineConfig& config) {
        giveOffsets(config);
        config.toolchangerPresent = c.changer;
        config.pauseForManualChange = c.pause;
        config.tools[3].autoChange = false;
        config.tools[5].autoChange = false;
    });
    const std::array<double, 4> before = p.coordinates.workOrigin;
    sim::ChuckModel& chuck = chuckModel();
    // At the unload the operator takes tool 3 out; at the load they hold tool 5 in.
    int takenOut = -1;
    // The unload: the operator's empty hand is at the chuck, the chuck opens, and the hand
    // withdraws with what fell into it. withdrawOperatorHand returns that tool number.
    op->operateModalWindow([&](ModalWindow& w) {
        auto& dialog = dynamic_cast<ChuckDialog&>(w);
        chuck.putOperatorHandAtChuck(0);
        dialog.click(chuckctl::kOpen);
        pauseFor(*sim->clock(), 0.5);  // the drawbar comes down
        takenOut = chuck.withdrawOperatorHand();
        dialog.click(chuckctl::kOk);
    });
    // The load: the chuck opens and tool 5 is held into it before OK clamps it.
    op->operateModalWindow([&](ModalWindow& w) {
        auto& dialog = dynamic_cast<ChuckDialog&>(w);
        dialog.click(chuckctl::kOpen);
        pauseFor(*sim->clock(), 0.5);
        chuck.putOperatorHandAtChuck(5);
        dialog.click(chuckctl::kOk);
    });
    // Shown again: the change did not see what the operator did.
    op->operateModalWindow([](ModalWindow&) { throw std::runtime_error("chuck dialog again"); });
    // Answers the load question in the case that asks one.
    op->answerSystemMessageBox(SystemAnswer::Ok);

    EXPECT_TRUE(p.toolChanger.changeTool(5, false).succeeded());

    EXPECT_EQ(p.tools.currentTool(), 5);
    expectOrigin(p.coordinates.workOrigin, shiftedFrom3To5(before, p.config()));
    EXPECT_EQ(static_cast<int>(op->textsOf(Kind::ModalWindow).size()), c.chuckDialogs);
    const auto asked = systemMessages();
    EXPECT_EQ(static_cast<int>(asked.size()), c.questions);
    if (c.questions > 0) {
        EXPECT_EQ(asked[0], "Please load tool 5 now.  Click OK to proceed.");
        // The question is the last thing shown, and its title names the tool.
        EXPECT_EQ(op->shown().back().systemMessage().title, "Load Tool 5");
    }
    if (c.chuckDialogs > 0) {
        EXPECT_EQ(takenOut, 3) << "tool 3 came out into the hand";
        EXPECT_EQ(chuck.toolInChuck(), 5) << "clamped from the operator's hand";
    }
    EXPECT_TRUE(operatorMessages().empty());
}

// Cancel in the chuck dialog of a manual unload or load asks whether to abort the change. Yes
// ends the change as failed with the chuck closed on what it holds and the operator asked which
// tool that is; No shows the dialog again and the change goes on.
struct ManualCancelCase {
    const char* name;
    bool inTheLoad;  // Cancel in the load (tool 5), else in the unload (tool 3)
    SystemAnswer abort;
};

class ManualCancel : public test::ToolchangerFixture,
                     public ::testing::WithParamInterface<ManualCancelCase> {};

INSTANTIATE_TEST_SUITE_P(
    Answers, ManualCancel,
    ::testing::Values(ManualCancelCase{"InTheUnloadAbortsTheChange", false, SystemAnswer::Yes},
                      ManualCancelCase{"InTheLoadThenGoOn", true, SystemAnswer::No}),
    [](const auto& one) { return std::string(one.param.name); });

TEST_P(ManualCancel, AsksAndEndsOrGoesOnAsAnswered) {
    const ManualCancelCase& c = GetParam();
    ControlProgram& p = start(parallelMachine(), [](MachineConfig& config) {
        giveOffsets(config);
        config.pauseForManualChange = true;
        config.tools[3].autoChange = false;
        config.tools[5].autoChange = false;
    });
    const std::array<double, 4> before = p.coordinates.workOrigin;
    sim::ChuckModel& chuck = chuckModel();
    // Cancel asks the abort question. Its answer is scripted below with answerSystemMessageBox.
    auto cancel = [](ModalWindow& w) { dynamic_cast<ChuckDialog&>(w).click(chuckctl::kCancel); };
    auto unload = [&](ModalWindow& w) {
        auto& dialog = dynamic_cast<ChuckDialog&>(w);
        chuck.putOperatorHandAtChuck(0);
        dialog.click(chuckctl::kOpen);
        pauseFor(*sim->clock(), 0.5);  // the drawbar comes down
        (void)chuck.withdrawOperatorHand();
        dialog.click(chuckctl::kOk);
    };
    auto load = [&](ModalWindow& w) {
        auto& dialog = dynamic_cast<ChuckDialog&>(w);
        dialog.click(chuckctl::kOpen);
        pauseFor(*sim->clock(), 0.5);
        chuck.putOperatorHandAtChuck(5);
        dialog.click(chuckctl::kOk);
    };
    // Cancel in the load is followed by No, which shows the load dialog again: three dialogs.
    // Cancel in the unload is followed by Yes, which aborts and shows only one dialog. Hence 3
    // minus 0, or 3 minus 2.
    if (c.inTheLoad) {
        op->operateModalWindow(unload);
        op->operateModalWindow(cancel);
        op->operateModalWindow(load);  // shown again after No
    } else {
        op->operateModalWindow(cancel);
        // After the abort, the identify prompt is answered with tool 3.
        op->answerNumericEntry("3");               // the tool in the chuck
        op->answerMessageBox(MessageAnswer::No);   // "Toolchange aborted."
        op->answerMessageBox(MessageAnswer::Yes);  // the warning of identification
    }
    op->answerSystemMessageBox(c.abort);

    const bool changed = p.toolChanger.changeTool(5, false).succeeded();

    EXPECT_EQ(changed, c.abort == SystemAnswer::No);
    const auto asked = systemMessages();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], c.inTheLoad ? toolmsg::kAbortLoad : toolmsg::kAbortUnload);
    EXPECT_EQ(op->textsOf(Kind::ModalWindow).size(), 3u - (c.inTheLoad ? 0u : 2u));
    // Whichever way the cancel is answered, the chuck ends closed and the spindle off.
    EXPECT_EQ(sim->card().snapshot().toolOutputs & reg::kChuckOpen, 0) << "the chuck is closed";
    EXPECT_FALSE(p.io.spindleIsOn());
    if (changed) {
        EXPECT_EQ(chuck.toolInChuck(), 5);
        EXPECT_EQ(p.tools.currentTool(), 5);
        expectOrigin(p.coordinates.workOrigin, shiftedFrom3To5(before, p.config()));
        EXPECT_TRUE(operatorMessages().empty());
    } else {
        EXPECT_EQ(chuck.toolInChuck(), 3) << "never taken out";
        EXPECT_EQ(p.tools.currentTool(), 3);
        // An aborted change leaves the origin with tool 3's offsets.
        expectOrigin(p.coordinates.workOrigin, before);
        ASSERT_FALSE(operatorMessages().empty());
        EXPECT_EQ(operatorMessages()[0], std::string(toolmsg::kAborted).substr(1));
        EXPECT_TRUE(p.run.stopRequested);
    }
}

// ---- the exit

TEST_F(Changes, TheExitPutsToolFiveBackOnItsStandWhenTheOperatorSaysYes) {
    sim::MachineDescription m = parallelMachine();
    m.toolchanger.toolInChuck = 5;
    ControlProgram& p = start(m);
    // Yes answers the question whether to return tool 5 before exiting.
    op->answerMessageBox(MessageAnswer::Yes);

    try {
        // Closing the window ends the program with status 0, where the failure tests above end
        // with 1.
        window->onClose();
        FAIL() << "the program went on";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 0);
    }

    ASSERT_FALSE(operatorMessages().empty());
    EXPECT_EQ(operatorMessages()[0],
              "There is a tool in the chuck.\r\nReturn tool 5 to the stand before exiting?");
    EXPECT_EQ(chuckModel().toolInStand(5), 5);
    EXPECT_EQ(chuckModel().toolInChuck(), 0);
    // Once tool 5 is back on its stand, the program's current tool is 0, matching the empty chuck.
    EXPECT_EQ(p.tools.currentTool(), 0);
    EXPECT_NE(test::readText(folder / "log.dat").find("exit"), std::string::npos);
}

TEST_F(Changes, TheExitLeavesTheToolInTheChuckWhenAnAxisIsNotHomed) {
    // The stands are known from the home references: without them there is no way back.
    sim::MachineDescription m = parallelMachine();
    m.toolchanger.toolInChuck = 5;
    ControlProgram& p = start(m);
    // One axis not homed is enough for the exit to skip the question and leave tool 5 in the
    // chuck.
    p.coordinates.homedAxes[0] = false;
    const double z = travel(2);

    try {
        window->onClose();
        FAIL() << "the program went on";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 0);
    }

    EXPECT_EQ(
        countOf(operatorMessages(),
                "There is a tool in the chuck.\r\nReturn tool 5 to the stand before exiting?"),
        0);
    EXPECT_EQ(chuckModel().toolInChuck(), 5);
    EXPECT_NEAR(travel(2), z, 1e-3) << "nothing moved";
    // All tool outputs are off at exit, so the chuck was never opened.
    EXPECT_EQ(sim->card().snapshot().toolOutputs, 0);
}

}  // namespace
}  // namespace vantor
