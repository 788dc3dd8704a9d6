// Run control on the simulated card: the checks before a run, skip, the linear array, the feed
// override, faults in the middle of a block, closing while paused, a failed preprocess, the remote
// box.
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "execution/skip_dialog.h"
#include "testing/throwing_program_end.h"
#include "tests/execution/run_fixture.h"

namespace vantor {
namespace {

constexpr const char* kLongLine =
    "G20 G90\n"
    "G0 X0 Y0 Z0\n"
    "G1 X4 F30\n"
    "M30\n";

// A block, the coolant output switched on, a misc pause, a second block.
constexpr const char* kTwoPartsWithOutput =
    "G20 G90\n"
    "G0 X0 Y0 Z0\n"
    "G1 X1 F60\n"
    "M8\n"
    "M0\n"
    "G1 X2 F60\n"
    "M30\n";

constexpr const char* kShort =
    "G20 G90\n"
    "G0 X0 Y0 Z0\n"
    "G1 X0.2 F60\n"
    "M30\n";

std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class RunControlTest : public test::RunFixture {
  protected:
    // Presses the left mouse button for 50 ms once `when` holds (checked on every poll).
    void clickWhen(std::function<bool()> when) {
        input.beforeQuery = [this, when = std::move(when)] {
            if (!clicked && when()) {
                clicked = true;
                input.leftButton = true;
                releaseAt = now() + 0.05;
            }
            if (input.leftButton && now() >= releaseAt) input.leftButton = false;
        };
    }
    bool clicked = false;
    double releaseAt = 0;

    // Runs `action` from the first event handling at or after `seconds` from now.
    void later(double seconds, std::function<void()> action) {
        op.scheduleAt(now() + seconds, std::move(action));
    }
    // Repeats the check until the run waits in a pause, then acts.
    void whenPaused(std::function<void()> action) {
        op.scheduleAt(now() + 0.05, [this, action = std::move(action)]() mutable {
            if (program->run.phase == RunPhase::Paused) {
                action();
            } else {
                whenPaused(std::move(action));
            }
        });
    }
};

TEST_F(RunControlTest, StartRefusesStaleOrFutureFilesAndShiftOverrides) {
    started();
    ASSERT_TRUE(preprocessed(kShort));
    struct Case {
        const char* what;
        CalendarTime program;
        CalendarTime opFile;
        bool shift;
        const char* message;  // shown, or nothing when the run goes on
        const char* logLine;
    };
    const Case cases[] = {
        {"saved after the preprocess",
         {2003, 3, 5, 9, 0, 5},
         {2003, 3, 5, 9, 0, 1},
         false,
         "You must Preprocess bracket.nc first.",
         ""},
        {"the day before",
         {2003, 3, 5, 9, 0, 0},
         {2003, 3, 4, 23, 0, 0},
         false,
         "You must Preprocess bracket.nc first.",
         ""},
        {"shift by seconds",
         {2003, 3, 5, 9, 0, 5},
         {2003, 3, 5, 9, 0, 1},
         true,
         "",
         "old (by seconds) preprocess data operator override"},
        {"shift by days",
         {2003, 3, 5, 9, 0, 0},
         {2003, 3, 4, 9, 0, 0},
         true,
         "",
         "old (by days) preprocess data operator override"},
        {"dated tomorrow",
         {2003, 3, 6, 9, 0, 0},
         {2003, 3, 6, 9, 0, 1},
         false,
         "The file  BRACKET.NC  is dated in the future.\r\nOpen and save it in the Editor "
         "first, then Preprocess again.",
         ""},
    };
    for (const Case& c : cases) {
        datePart(c.program, c.opFile);
        input.shift = c.shift;
        const std::size_t shownBefore = operatorMessages().size();
        const std::size_t runsBefore = countOf(logText(), "START bracket.nc");
        window->startButton();
        const std::vector<std::string> shown = operatorMessages();
        if (*c.message != '\0') {
            ASSERT_EQ(shown.size(), shownBefore + 1) << c.what;
            EXPECT_EQ(shown.back(), c.message) << c.what;
            EXPECT_EQ(countOf(logText(), "START bracket.nc"), runsBefore) << c.what;
        } else {
            EXPECT_EQ(shown.size(), shownBefore) << c.what;
            EXPECT_EQ(countOf(logText(), "START bracket.nc"), runsBefore + 1) << c.what;
            EXPECT_NE(logText().find(c.logLine), std::string::npos) << c.what;
        }
    }
    // The future-dated message is the enlarged one that stays out of the log.
    EXPECT_EQ(logText().find("is dated in the future"), std::string::npos);
}

TEST_F(RunControlTest, AProgramWhosePreprocessFailedShowsItsLineAndCannotStart) {
    started();
    EXPECT_FALSE(preprocessed("G20\nG0 X0\nG1 X1 W3 F10\n"));
    ASSERT_FALSE(operatorMessages().empty());
    EXPECT_NE(operatorMessages().back().find("line 3: unsupported word"), std::string::npos)
        << operatorMessages().back();
    EXPECT_EQ(program->mainWindow[ctl::kProgressPercent].caption, "0%");
    window->startButton();
    EXPECT_EQ(operatorMessages().back(), "You must Preprocess bracket.nc first.");
    EXPECT_EQ(logText().find("START bracket.nc"), std::string::npos);
}

TEST_F(RunControlTest, SkipToFiftyPercentPausesThereAndGoesOnFromThePath) {
    started([](MachineConfig& c) {
        c.pauseRetractRelative = true;
        c.pauseRetractDistance = 0.1f;
    });
    ASSERT_TRUE(preprocessed(kLongLine));
    const double runStart = now();
    clickWhen([&] { return now() > runStart + 2.0; });
    double skipPausePercent = -1;
    std::int64_t xAtSkipPause = 0;
    op.operateModalWindow([](ModalWindow& w) {
        auto& skip = dynamic_cast<SkipDialog&>(w);
        skip.shown();
        skip.type(skipctl::kPercentBox, "50");
        skip.click(skipctl::kAccept);
    });
    whenPaused([&] {
        window->skipButton();
        EXPECT_EQ(program->mainWindow[ctl::kStatusLine2].caption,
                  "RESUME to advance to skip point");
        window->startButton();  // resume: the skip runs without motion
        whenPaused([&] {
            skipPausePercent = program->run.lastRunPercent;
            xAtSkipPause = desiredCounts(0);
            window->startButton();
        });
    });

    window->startButton();

    EXPECT_NEAR(skipPausePercent, 50, 1);
    EXPECT_NE(logText().find("skip"), std::string::npos);
    EXPECT_NE(logText().find("END   bracket.nc"), std::string::npos);
    EXPECT_LE(std::abs(desiredCounts(0) - countsOf(0, 4)), 1);
    // Nothing moved while skipping: the skip pause found X where the first pause left it.
    EXPECT_LT(std::abs(xAtSkipPause - desiredCounts(0)), std::abs(countsOf(0, 4)));
}

TEST_F(RunControlTest, SkipToTheMiscPauseAndSkipWhileIdle) {
    started();
    window->skipButton();
    EXPECT_EQ(operatorMessages().back(), "A file must be started and paused before using Skip.");

    ASSERT_TRUE(preprocessed(kTwoPartsWithOutput));
    program->io.spindleCoolant.coolantAuto = true;  // the program may switch the coolant
    const double runStart = now();
    clickWhen([&] { return now() > runStart + 0.8; });
    op.operateModalWindow([](ModalWindow& w) {
        auto& skip = dynamic_cast<SkipDialog&>(w);
        skip.click(skipctl::kMiscPauseMode);
        skip.click(skipctl::kAccept);
    });
    int pauses = 0;
    bool outputSetAtSkipPoint = false;
    std::function<void()> onPause = [&] {
        ++pauses;
        // The output op was skipped over on the way: the run goes on with its output on.
        if (pauses == 2) outputSetAtSkipPoint = (program->board.toolOutputs() & 0x01) != 0;
        if (pauses == 1) window->skipButton();
        window->startButton();
        if (pauses < 2) whenPaused(onPause);
    };
    whenPaused(onPause);

    window->startButton();

    // The click, then the skip point: the M0 is where the skip ends, so the run pauses as the
    // motion after it begins.
    EXPECT_EQ(pauses, 2);
    EXPECT_TRUE(outputSetAtSkipPoint);
    EXPECT_NE(logText().find("END   bracket.nc"), std::string::npos);
    EXPECT_LE(std::abs(desiredCounts(0) - countsOf(0, 2)), 1);
}

// Skipping over a dwell, a tool change and a point-to-point move to the misc pause: the dwell
// is not waited, the tool is not changed, the move is made (the program's position must be
// where the skip point finds it), and the run goes on from there to its end.
TEST_F(RunControlTest, SkipGoesOverDwellAndToolChangeButMakesThePointToPointMoves) {
    started();
    ASSERT_TRUE(
        preprocessed("G20 G90\n"
                     "G0 X0 Y0 Z0\n"
                     "G1 X1 F60\n"
                     "G4 P3\n"
                     "T2 M6\n"
                     "G0 X3\n"
                     "M0\n"
                     "G1 X2 F60\n"
                     "M30\n"));
    const int toolBefore = program->tools.currentTool();
    const double runStart = now();
    clickWhen([&] { return now() > runStart + 0.3; });
    op.operateModalWindow([](ModalWindow& w) {
        auto& skip = dynamic_cast<SkipDialog&>(w);
        skip.click(skipctl::kMiscPauseMode);
        skip.click(skipctl::kAccept);
    });
    int pauses = 0;
    double skipStarted = 0;
    double skipSeconds = -1;
    std::string logAtSkipPoint;
    std::int64_t xAtSkipPoint = 0;
    int toolAtSkipPoint = -1;
    std::function<void()> onPause = [&] {
        ++pauses;
        if (pauses == 1) {
            window->skipButton();
            skipStarted = now();
        } else if (pauses == 2) {
            skipSeconds = now() - skipStarted;
            logAtSkipPoint = logText();
            xAtSkipPoint = desiredCounts(0);
            toolAtSkipPoint = program->tools.currentTool();
        }
        window->startButton();
        if (pauses < 2) whenPaused(onPause);
    };
    whenPaused(onPause);

    window->startButton();

    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(logAtSkipPoint.find("CMRUN: dwell"), std::string::npos);
    EXPECT_EQ(logAtSkipPoint.find("toolchange"), std::string::npos);
    EXPECT_EQ(toolAtSkipPoint, toolBefore);
    EXPECT_LT(skipSeconds, 3);  // the dwell's three seconds were not waited
    EXPECT_LE(std::abs(xAtSkipPoint - countsOf(0, 3)), 1);
    EXPECT_NE(logText().find("END   bracket.nc"), std::string::npos);
    EXPECT_LE(std::abs(desiredCounts(0) - countsOf(0, 2)), 1);
}

TEST_F(RunControlTest, ALinearArrayRunsEachCellAndRestoresTheOrigin) {
    started([](MachineConfig& c) {
        c.arrayEnabled = true;
        c.arrayCountX = 3;
        c.arrayCountY = 2;
        c.arrayStepoverX = 0.5f;
        c.arrayStepoverY = 0.25f;
    });
    ASSERT_TRUE(preprocessed(kShort));
    program->coordinates.workOrigin = {0.1, 0.2, 0, 0};

    window->startButton();

    EXPECT_EQ(countOf(logText(), "CMRUN " + part.string()), 6u);
    EXPECT_EQ(countOf(logText(), "END   bracket.nc"), 6u);
    // The last cell: column 2, row 1.
    EXPECT_LE(std::abs(desiredCounts(0) - countsOf(0, 0.1 + 1.0 + 0.2)), 1);
    EXPECT_LE(std::abs(desiredCounts(1) - countsOf(1, 0.2 + 0.25)), 1);
    EXPECT_DOUBLE_EQ(program->coordinates.workOrigin[0], 0.1);
    EXPECT_DOUBLE_EQ(program->coordinates.workOrigin[1], 0.2);
}

TEST_F(RunControlTest, StopInTheSecondCellEndsTheArray) {
    started([](MachineConfig& c) {
        c.arrayEnabled = true;
        c.arrayCountX = 3;
        c.arrayCountY = 2;
        c.arrayStepoverX = 0.5f;
        c.arrayStepoverY = 0.25f;
    });
    ASSERT_TRUE(preprocessed(kShort));
    // The first positioning move of the second cell takes the Stop button's press.
    std::function<void()> stopInSecond = [&] {
        if (countOf(logText(), "END   bracket.nc") == 1) {
            window->stopButtonDown();
        } else {
            later(0.01, stopInSecond);
        }
    };
    later(0.01, stopInSecond);

    window->startButton();

    EXPECT_EQ(countOf(logText(), "CMRUN " + part.string()), 2u);
    EXPECT_EQ(countOf(logText(), "ABORT bracket.nc |at "), 1u);
    EXPECT_DOUBLE_EQ(program->coordinates.workOrigin[0], 0);
}

TEST_F(RunControlTest, FeedOverrideAt59ShowsAHundredAndFiftyAndStreamsFaster) {
    started();
    ASSERT_TRUE(preprocessed(kLongLine));
    auto runTime = [&](int divisor) {
        bool set = false;
        const std::size_t blocksBefore = countOf(logText(), "CMRUN: CM move");
        input.beforeQuery = [&, divisor] {
            // Moved while the run positions for the block (the run's start puts the bar back to
            // 89); the stream takes it at its first ticks, which move less than a count.
            if (!set && countOf(logText(), "CMRUN: CM move") > blocksBefore) {
                set = true;
                window->feedOverrideChanged(divisor);
            }
        };
        const double start = now();
        window->startButton();
        input.beforeQuery = nullptr;
        return now() - start;
    };
    (void)runTime(89);  // from where the machine stood to the end of the line
    // Both measured runs start at the line's end and go back to its start first.
    const double normal = runTime(89);
    const double fast = runTime(59);
    EXPECT_EQ(program->mainWindow[ctl::kFeedOverridePercent].caption, "150%");
    EXPECT_EQ(program->run.feedDivisorApplied, 59);
    EXPECT_EQ(machine().timer().count(1), 59u);
    // 8 s of streaming at 100 %; the positioning before it is the same in both runs.
    EXPECT_NEAR(normal - fast, 8.0 - 8.0 * 59 / 89, 0.3);
}

struct FaultCase {
    const char* name;
    std::function<void(sim::SimulatedCard&)> fault;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class FaultInBlock : public RunControlTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultInBlock, ReportsTheControllerErrorAndAbortsTheRun) {
    started();
    ASSERT_TRUE(preprocessed(kLongLine));
    const double runStart = now();
    bool faulted = false;
    input.beforeQuery = [&] {
        if (!faulted && now() > runStart + 2.0) {
            faulted = true;
            GetParam().fault(machine());
        }
    };
    window->startButton();
    input.beforeQuery = nullptr;
    EXPECT_TRUE(faulted);
    const std::string log = logText();
    EXPECT_NE(log.find("ABORT bracket.nc |at "), std::string::npos);
    EXPECT_EQ(log.find("END   bracket.nc"), std::string::npos);
    EXPECT_NE(log.find("ERROR:"), std::string::npos);
    EXPECT_EQ(program->run.phase, RunPhase::Idle);
    EXPECT_FALSE(machine().snapshot().spindleRunning);
}

INSTANTIATE_TEST_SUITE_P(
    PowerCableJam, FaultInBlock,
    ::testing::Values(
        FaultCase{
            "power_loss",
            [](sim::SimulatedCard& card) { card.machine().setControllerPower(false, card.now()); }},
        FaultCase{"cable_pull",
                  [](sim::SimulatedCard& card) { card.machine().setCablePulled(0, true); }},
        FaultCase{"jam", [](sim::SimulatedCard& card) { card.machine().setAxisJammed(0, true); }}),
    [](const ::testing::TestParamInfo<FaultCase>& instance) {
        return std::string(instance.param.name);
    });

// However a run ends early, the coolant and the outputs the program switched (output 5 here) are
// off, and stay off when the controller's power comes back; the program's own end is the
// program's business (it switched them on).
TEST_F(RunControlTest, ARunEndedEarlyLeavesCoolantAndTheProgramsOutputsOff) {
    constexpr const char* kCoolantAndOutputThenLongLine =
        "G20 G90\n"
        "G0 X0 Y0 Z0\n"
        "M8\n"
        "M62 P5\n"
        "G1 X4 F30\n"
        "M30\n";
    constexpr std::uint8_t kProgramOutputs = 0x11;  // coolant and output 5
    struct Case {
        const char* name;
        std::function<void()> endRun;  // called 3 s into the run, in the middle of the line
        const char* logLine;
    };
    const Case cases[] = {
        {"stop", [&] { window->stopButtonDown(); }, "ABORT bracket.nc"},
        {"reset in a pause",
         [&] {
             window->pauseButton();
             op.answerMessageBox(MessageAnswer::Yes);  // "rewind the program?"
             whenPaused([&] { window->stopButtonDown(); });
         },
         "RESET bracket.nc"},
        {"controller fault",
         [&] { machine().machine().setControllerPower(false, machine().now()); },
         "ABORT bracket.nc"},
    };
    started();
    ASSERT_TRUE(preprocessed(kCoolantAndOutputThenLongLine));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program->io.spindleCoolant.coolantAuto = true;  // the program may switch the coolant
        std::uint8_t outputsBefore = 0;
        bool coolantBefore = false;
        const std::size_t endsBefore = countOf(logText(), c.logLine);
        const double runStart = now();
        bool ended = false;
        input.beforeQuery = [&] {
            if (ended || now() < runStart + 3.0) return;
            ended = true;
            outputsBefore = machine().snapshot().toolOutputs;
            coolantBefore = machine().snapshot().coolant;
            c.endRun();
        };

        window->startButton();
        input.beforeQuery = nullptr;

        EXPECT_EQ(countOf(logText(), c.logLine), endsBefore + 1);
        EXPECT_TRUE(coolantBefore);
        EXPECT_EQ(outputsBefore & kProgramOutputs, kProgramOutputs);
        machine().machine().setControllerPower(true, machine().now());
        pauseFor(clock(), 0.5);
        EXPECT_FALSE(machine().snapshot().coolant);
        EXPECT_EQ(machine().snapshot().toolOutputs & kProgramOutputs, 0);
        EXPECT_FALSE(machine().snapshot().spindleRunning);
        ASSERT_EQ(program->run.phase, RunPhase::Idle);
    }
}

// After a fault ends a run the window keeps saying that the controller is disabled, until the
// operator enables it again.
TEST_F(RunControlTest, TheStatusLineSaysTheControllerIsDisabledUntilItIsEnabledAgain) {
    started();
    ASSERT_TRUE(preprocessed(kLongLine));
    ControlState& line = program->mainWindow[ctl::kStatusLine1];
    window->positionTimerTick();
    EXPECT_EQ(line.caption, "");
    const double runStart = now();
    bool faulted = false;
    input.beforeQuery = [&] {
        if (faulted || now() < runStart + 2.0) return;
        faulted = true;
        machine().machine().setAmplifierFault(0, true);
    };
    // "Re-enable the controller?" is answered No.
    window->startButton();
    input.beforeQuery = nullptr;
    ASSERT_TRUE(faulted);
    ASSERT_EQ(program->run.phase, RunPhase::Idle);
    EXPECT_FALSE(machine().machine().amplifiersEnabled());

    window->positionTimerTick();
    EXPECT_EQ(line.caption, "CONTROLLER DISABLED");
    EXPECT_EQ(line.foreground, kRed);
    window->positionTimerTick();  // a later tick keeps it
    EXPECT_EQ(line.caption, "CONTROLLER DISABLED");

    machine().machine().setAmplifierFault(0, false);
    op.answerMessageBox(MessageAnswer::Yes);  // "Enable the controller now?"
    ASSERT_EQ(program->motion.ensureControllerEnabled(), EnableCheck::EnabledNow);
    ASSERT_TRUE(machine().machine().amplifiersEnabled());
    window->positionTimerTick();
    EXPECT_EQ(line.caption, "");
    EXPECT_EQ(line.foreground, kBlack);
}

TEST_F(RunControlTest, ClosingWhilePausedLogsTheAbortBeforeTheExit) {
    started();
    ASSERT_TRUE(preprocessed(kLongLine));
    const double runStart = now();
    clickWhen([&] { return now() > runStart + 2.0; });
    whenPaused([&] { window->onClose(); });
    EXPECT_THROW(window->startButton(), ProgramEnded);
    const std::string log = logText();
    ASSERT_NE(log.find("START bracket.nc"), std::string::npos);
    const std::size_t abort = log.find("ABORT bracket.nc |at ");
    ASSERT_NE(abort, std::string::npos);
    EXPECT_NE(log.find("%", abort), std::string::npos);
    EXPECT_LT(abort, log.find("interface exit"));
}

// Cancel in the controller error's question ends the program in the middle of a run: the run is
// logged as aborted first, so that the reports do not count it as still open.
TEST_F(RunControlTest, CancelInTheControllerErrorDuringARunLogsItsAbortBeforeTheExit) {
    started();
    ASSERT_TRUE(preprocessed(kLongLine));
    op.answerMessageBox(MessageAnswer::Cancel);  // "Re-enable the controller?"
    const double runStart = now();
    input.beforeQuery = [&] {
        if (now() > runStart + 2.0) machine().machine().setAxisJammed(0, true);
    };
    EXPECT_THROW(window->startButton(), ProgramEnded);
    input.beforeQuery = nullptr;
    const std::string log = logText();
    ASSERT_NE(log.find("START bracket.nc"), std::string::npos);
    const std::size_t abort = log.find("ABORT bracket.nc |at ");
    ASSERT_NE(abort, std::string::npos);
    EXPECT_LT(log.find("reenable controller: cancel selected"), abort);
    EXPECT_LT(abort, log.rfind("exit"));
    EXPECT_EQ(countOf(log, "ABORT "), 1u);
}

// The remote box (wired to the accessory inputs): its stop button pauses a run in the middle of a
// block, its start button resumes it, and the run ends as if nothing had happened.
class RemoteBoxRun : public test::RunFixture {
  protected:
    RemoteBoxRun() : RunFixture(withRemoteBox()) {}

    static sim::MachineDescription withRemoteBox() {
        sim::MachineDescription machine = test::defaultTestMachine();
        machine.remoteBoxMode = 1;
        return machine;
    }
    // Holds a remote box button for 0.1 s of the card's time.
    void pressFor(void (sim::VirtualMachine::*press)(bool)) {
        (machine().machine().*press)(true);
        op.scheduleAt(now() + 0.1, [this, press] { (machine().machine().*press)(false); });
    }
};

TEST_F(RemoteBoxRun, ItsStopPausesTheRunAndItsStartResumesIt) {
    started([](MachineConfig& c) { c.remoteBoxMode = 1; });
    ASSERT_TRUE(preprocessed(kLongLine));
    const double runStart = now();
    bool stopPressed = false;
    input.beforeQuery = [&] {
        if (stopPressed || now() < runStart + 2.0) return;
        stopPressed = true;
        pressFor(&sim::VirtualMachine::pressRemoteStop);
    };
    bool paused = false;
    std::function<void()> resumeWhenPaused = [&] {
        if (program->run.phase == RunPhase::Paused) {
            paused = true;
            input.beforeQuery = nullptr;
            pressFor(&sim::VirtualMachine::pressRemoteStart);
        } else {
            op.scheduleAt(now() + 0.05, resumeWhenPaused);
        }
    };
    op.scheduleAt(runStart + 2.0, resumeWhenPaused);
    window->startButton();
    input.beforeQuery = nullptr;
    EXPECT_TRUE(stopPressed);
    EXPECT_TRUE(paused) << "the box's stop paused the run";
    const std::string log = logText();
    EXPECT_NE(log.find("END   bracket.nc"), std::string::npos) << log;
    EXPECT_EQ(log.find("ABORT"), std::string::npos) << log;
    EXPECT_EQ(program->run.phase, RunPhase::Idle);
    EXPECT_NEAR(static_cast<double>(desiredCounts(0)), static_cast<double>(countsOf(0, 4.0)), 1);
}

}  // namespace
}  // namespace vantor
