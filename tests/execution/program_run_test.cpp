// Part programs run on the simulated card in virtual time, driven as an operator would: the
// window's Preprocess, Start, a click, Resume, Reset, Skip, the feed override.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/supervised_wait.h"
#include "program_files/plot_file.h"
#include "program_files/program_files.h"
#include "tests/execution/run_fixture.h"

namespace vantor {
namespace {

// Rapids, a continuous block of lines and an arc, spindle, coolant, a dwell, the end.
constexpr const char* kBracket =
    "G20 G90 G17\n"
    "G0 X0 Y0 Z0.1\n"
    "M3 S10000\n"
    "M8\n"
    "G1 Z-0.05 F20\n"
    "G1 X1 F60\n"
    "G3 X1.5 Y0.5 I0 J0.5\n"
    "G1 X0.5 Y1\n"
    "G4 P0.5\n"
    "G0 Z0.2\n"
    "M9\n"
    "M5\n"
    "M30\n";

// One straight block of 8 s at 0.5 inch per second.
constexpr const char* kLongLine =
    "G20 G90\n"
    "G0 X0 Y0 Z0\n"
    "M3\n"
    "G1 X4 F30\n"
    "M5\n"
    "M30\n";

// The largest distance in XY between where a tick sent the axes and where they were.
double worstFollowingError(const PlotFileContents& plot) {
    double worst = 0;
    for (std::size_t i = 0; i < plot.actual.size() && i < plot.commanded.size(); ++i)
        worst = std::max(worst, std::hypot(plot.actual[i].x - plot.commanded[i].x,
                                           plot.actual[i].y - plot.commanded[i].y));
    return worst;
}

std::vector<std::string> logLinesWith(const std::string& log, const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) lines.push_back(line);
    return lines;
}

class ProgramRunTest : public test::RunFixture {
  protected:
    // Holds the left mouse button for a moment `after` seconds into the run (once).
    void clickAfter(double after) {
        const double at = now() + after;
        clicked = false;
        input.beforeQuery = [this, at] {
            const double t = now();
            if (!clicked && t >= at) {
                clicked = true;
                clickX = desiredCounts(0);
                input.leftButton = true;
                releaseAt = t + 0.05;
            }
            if (input.leftButton && t >= releaseAt) input.leftButton = false;
        };
    }
    bool clicked = false;
    double releaseAt = 0;
    std::int64_t clickX = 0;

    // Once the run waits in a pause, `action` runs (from the wait's event handling).
    void whenPaused(std::function<void()> action) {
        pausedAction = std::move(action);
        schedulePausedCheck();
    }
    void schedulePausedCheck() {
        op.scheduleAt(now() + 0.05, [this] {
            if (program->run.phase == RunPhase::Paused && pausedAction) {
                auto action = std::exchange(pausedAction, nullptr);
                action();
            } else {
                schedulePausedCheck();
            }
        });
    }
    std::function<void()> pausedAction;
};

TEST_F(ProgramRunTest, APreprocessedProgramRunsToItsEndAndPlotsItsPath) {
    started([](MachineConfig& c) { c.plotsEnabled = true; });
    ASSERT_TRUE(preprocessed(kBracket));
    program->io.spindleCoolant.coolantAuto = true;  // the coolant option at AUTO
    const double repaintsBefore = op.repaints();
    const double startTime = now();

    window->startButton();

    const std::string log = logText();
    EXPECT_NE(log.find("START bracket.nc"), std::string::npos);
    EXPECT_NE(log.find("CMRUN " + part.string()), std::string::npos);
    for (const char* line :
         {"CMRUN: spindle on", "CMRUN: outputs 1", "CMRUN: CM move", "CMRUN: dwell ",
          "CMRUN: outputs 0", "CMRUN: spindle off", "CMRUN: eof", "END   bracket.nc"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("ABORT"), std::string::npos);
    // The axes end where the program does, within a count.
    EXPECT_LE(std::abs(desiredCounts(0) - countsOf(0, 0.5)), 1);
    EXPECT_LE(std::abs(desiredCounts(1) - countsOf(1, 1.0)), 1);
    EXPECT_LE(std::abs(desiredCounts(2) - countsOf(2, 0.2)), 1);
    EXPECT_EQ(program->run.phase, RunPhase::Idle);
    EXPECT_EQ(program->mainWindow[ctl::kStartButton].caption, "&Start");
    EXPECT_EQ(program->mainWindow[ctl::kProgressPercent].caption, "100%");
    EXPECT_FALSE(machine().snapshot().spindleRunning);
    // The window was painted at least ten times a second of the run.
    EXPECT_GE(op.repaints() - repaintsBefore, 10 * (now() - startTime) * 0.9);

    // The actual path stays within the servo's following error of the commanded one.
    const auto plot = readPlotFile(part.string() + ".NCP");
    ASSERT_TRUE(plot);
    ASSERT_EQ(plot->actual.size(), plot->commanded.size());
    ASSERT_GT(plot->actual.size(), 600u);
    const double worst = worstFollowingError(*plot);
    RecordProperty("worst_following_error_inch", std::to_string(worst));
    EXPECT_LT(worst, 0.01);
}

TEST_F(ProgramRunTest, AClickPausesAlongThePathAndResumeFinishesTheProgram) {
    started([](MachineConfig& c) {
        c.pauseRetractRelative = true;
        c.pauseRetractDistance = 0.25f;
    });
    ASSERT_TRUE(preprocessed(kLongLine));
    clickAfter(3.0);
    std::int64_t pausedX = 0;
    std::int64_t pausedZ = 0;
    bool spindleDuringPause = true;
    bool resumed = false;
    whenPaused([&] {
        EXPECT_EQ(program->mainWindow[ctl::kStartButton].caption, "Resu&me");
        EXPECT_EQ(program->mainWindow[ctl::kStopButton].caption, "Reset");
        EXPECT_TRUE(program->mainWindow[ctl::kJogPanel].enabled);
        pausedX = desiredCounts(0);
        pausedZ = desiredCounts(2);
        spindleDuringPause = machine().snapshot().spindleRunning;
        resumed = true;
        window->startButton();  // Resume
    });
    // Half an inch of the line after the resume: the program's spindle turns again.
    std::optional<bool> spindleCuttingOn;
    const auto click = input.beforeQuery;
    input.beforeQuery = [&, click] {
        click();
        if (resumed && !spindleCuttingOn && desiredCounts(0) > pausedX + countsOf(0, 0.5))
            spindleCuttingOn = machine().snapshot().spindleRunning;
    };

    window->startButton();

    ASSERT_TRUE(clicked);
    EXPECT_FALSE(spindleDuringPause);
    ASSERT_TRUE(spindleCuttingOn.has_value()) << "the line went on after the resume";
    EXPECT_TRUE(*spindleCuttingOn);
    // The deceleration went on along the path for about 75.5 ticks of the feed.
    const double perTick = 0.5 / 600 * std::fabs(program->config().axisScale[0]);
    EXPECT_NEAR(std::fabs(static_cast<double>(pausedX - clickX)), 75.5 * perTick, 4 * perTick);
    EXPECT_LE(std::abs(pausedZ - countsOf(2, 0.25)), 1);
    const std::string log = logText();
    EXPECT_NE(log.find("CMRUN: pauseflag 2"), std::string::npos);
    EXPECT_NE(log.find("RESUME"), std::string::npos);
    EXPECT_NE(log.find("CMRUN: unpaused 2"), std::string::npos);
    EXPECT_NE(log.find("END   bracket.nc"), std::string::npos);
    EXPECT_LE(std::abs(desiredCounts(0) - countsOf(0, 4)), 1);
    EXPECT_LE(std::abs(desiredCounts(2)), 1);  // back down to the stream's Z
}

TEST_F(ProgramRunTest, TheRestOfAPausedBlockFollowsAZeroSetInThePause) {
    // A touch-off or a tool change in the pause moves the work origin: X by a tool's offset, Z
    // down by a longer tool. What is left of the line must be cut from the new zero.
    started([](MachineConfig& c) {
        c.pauseRetractRelative = true;
        c.pauseRetractDistance = 0.25f;
    });
    // The line sinks a little, so that its block streams Z too.
    ASSERT_TRUE(preprocessed("G20 G90\nG0 X0 Y0 Z0\nG1 X4 Z-0.0625 F30\nM30\n"));
    clickAfter(3.0);
    whenPaused([&] {
        program->coordinates.workOrigin[0] += 0.5;
        program->coordinates.workOrigin[2] -= 0.125;
        window->startButton();  // Resume
    });

    window->startButton();

    ASSERT_TRUE(clicked);
    EXPECT_NE(logText().find("END   bracket.nc"), std::string::npos);
    EXPECT_LE(std::abs(desiredCounts(0) - countsOf(0, 4.5)), 1);
    EXPECT_LE(std::abs(desiredCounts(2) - countsOf(2, -0.1875)), 1);
}

// A program whose first move is a cut goes to the work origin first, by the safe way round: from
// above the origin the table moves before Z comes down; from below, Z rises before the table
// moves.
TEST_F(ProgramRunTest, TheFirstBlockStartsFromTheWorkOriginReachedTheSafeWay) {
    started();
    ASSERT_TRUE(preprocessed("G20 G90\nG1 X0.5 Y0 Z0 F30\nM30\n"));
    ControlProgram& p = *program;
    const MachineConfig& c = p.config();
    for (const double zStart : {0.5, -0.5}) {
        SCOPED_TRACE(zStart);
        ASSERT_TRUE(p.motion.moveXYZAndWait(c.rapidAccel[0], 1, 2, 1, zStart));
        std::optional<double> zWhenTheTableMoved;
        input.beforeQuery = [&] {
            if (!zWhenTheTableMoved && std::fabs(p.chips.desiredPosition(0) - 2) > 0.01)
                zWhenTheTableMoved = p.chips.desiredPosition(2);
        };

        window->startButton();
        input.beforeQuery = nullptr;

        EXPECT_NE(logText().find("CMRUN: noncm move which=7 endp=0,0,0,0"), std::string::npos);
        ASSERT_TRUE(zWhenTheTableMoved.has_value());
        EXPECT_NEAR(*zWhenTheTableMoved, zStart > 0 ? zStart : 0.0, 0.01);
        EXPECT_LE(std::abs(desiredCounts(0) - countsOf(0, 0.5)), 1) << "then cut from there";
        EXPECT_LE(std::abs(desiredCounts(2)), 1);
    }
}

TEST_F(ProgramRunTest, ALegAfterAPauseStartsFromWhereTheOperatorJogged) {
    // The pointer is off the window as the run starts: it pauses before its first positioning
    // leg. There the operator jogs X over and Z down; the way back to the program position
    // raises Z alone, over the jogged X, before any table axis moves.
    started();
    ASSERT_TRUE(preprocessed("G20 G90\nG0 X0.5 Y0 Z0\nM30\n"));
    ControlProgram& p = *program;
    input.pointerOutside = true;
    bool resumed = false;
    whenPaused([&] {
        const MachineConfig& c = p.config();
        ASSERT_TRUE(p.motion.moveXYZAndWait(c.rapidAccel[0], 1, 2, 0, -0.5));
        input.pointerOutside = false;
        resumed = true;
        window->startButton();  // Resume
    });
    struct Sample {
        double x, z;
    };
    std::vector<Sample> samples;
    for (double t = now(); t < now() + 20; t += 0.01)
        op.scheduleAt(t, [&] {
            if (resumed)
                samples.push_back({p.chips.desiredPosition(0), p.chips.desiredPosition(2)});
        });

    window->startButton();

    EXPECT_NE(logText().find("END   bracket.nc"), std::string::npos);
    bool zRose = false;
    for (const Sample& s : samples) {
        if (s.z <= -0.45 || s.z >= -0.05) continue;
        zRose = true;
        EXPECT_NEAR(s.x, 2, 1e-6) << "Z rising at " << s.z;
    }
    EXPECT_TRUE(zRose);
    EXPECT_LE(std::abs(desiredCounts(0) - countsOf(0, 0.5)), 1);
    EXPECT_LE(std::abs(desiredCounts(2)), 1);
}

// Pause 1 (the operator presses Escape while the machine dwells: the run pauses before its next
// block) and pause 3 (the program's M0, after the op). Neither switches the spindle off nor
// raises Z: the machine waits where the program left it. In the pause the operator jogs X over
// and Z up. Resume takes the table back first, with Z still up, then Z down, and cuts the block
// from the program's position; Reset ends the run there with the spindle off.
struct OpPauseCase {
    const char* name;
    int pause;
    const char* waitLine;  // the op before the block
    bool reset;
};

void PrintTo(const OpPauseCase& c, std::ostream* out) {
    *out << c.name;
}

class OpPause : public ProgramRunTest, public ::testing::WithParamInterface<OpPauseCase> {};

INSTANTIATE_TEST_SUITE_P(Pauses, OpPause,
                         ::testing::Values(OpPauseCase{"BeforeABlockResumed", 1, "G4 P1", false},
                                           OpPauseCase{"BeforeABlockReset", 1, "G4 P1", true},
                                           OpPauseCase{"AfterAnOpResumed", 3, "M0", false},
                                           OpPauseCase{"AfterAnOpReset", 3, "M0", true}),
                         [](const auto& one) { return std::string(one.param.name); });

TEST_P(OpPause, WaitsWhereTheProgramIsAndGoesOnFromThere) {
    const OpPauseCase& c = GetParam();
    started([](MachineConfig& config) { config.spindle.mode = 2; });
    ASSERT_TRUE(preprocessed(std::string("G20 G90\nG0 X0 Y0 Z0\nM3\n") + c.waitLine +
                             "\nG1 X1 F60\nM5\nM30\n"));
    ControlProgram& p = *program;
    bool pressed = false;
    op.onRepaint = [&] {
        if (!pressed && c.pause == 1 && p.mainWindow[ctl::kStatusLine2].caption == "Dwell") {
            pressed = true;
            input.escape = true;
        }
    };
    struct InPause {
        std::string start, stop, status, log;
        bool flashing = false, jogPanel = false, spindle = false;
        std::int64_t x = 0, z = 0;
    };
    std::optional<InPause> seen;
    bool left = false;
    if (c.reset) op.answerMessageBox(MessageAnswer::Yes);  // "rewind the program?"
    whenPaused([&] {
        seen = InPause{p.mainWindow[ctl::kStartButton].caption,
                       p.mainWindow[ctl::kStopButton].caption,
                       p.mainWindow[ctl::kStatusLine2].caption,
                       logText(),
                       p.run.statusFlashing,
                       p.mainWindow[ctl::kJogPanel].enabled,
                       machine().snapshot().spindleRunning,
                       desiredCounts(0),
                       desiredCounts(2)};
        input.escape = false;
        ASSERT_TRUE(p.motion.moveXYZAndWait(p.config().rapidAccel[0], 1, 2, 0, 0.5));
        left = true;
        if (c.reset) {
            window->stopButtonDown();  // reads "Reset"
        } else {
            window->startButton();  // Resume
        }
    });
    // After the pause: where X is while Z comes down, and whether the spindle turns in the cut.
    std::vector<std::pair<double, double>> xWhileZDescends;
    std::optional<bool> spindleInTheCut;
    input.beforeQuery = [&] {
        if (!left) return;
        const double z = p.chips.desiredPosition(2);
        if (z > 0.05 && z < 0.45) xWhileZDescends.emplace_back(p.chips.desiredPosition(0), z);
        const double x = p.chips.desiredPosition(0);
        if (!spindleInTheCut && z < 0.01 && x > 0.25 && x < 0.75)
            spindleInTheCut = machine().snapshot().spindleRunning;
    };

    window->startButton();
    op.onRepaint = nullptr;  // its state ends with the test, before the program's exit repaints
    input.beforeQuery = nullptr;

    ASSERT_TRUE(seen.has_value()) << "the run never paused";
    EXPECT_EQ(seen->start, "Resu&me");
    EXPECT_EQ(seen->stop, "Reset");
    EXPECT_EQ(seen->status, "PAUSED");
    EXPECT_EQ(seen->flashing, c.pause == 3);
    EXPECT_TRUE(seen->jogPanel);
    EXPECT_TRUE(seen->spindle) << "the pause leaves the program's spindle turning";
    EXPECT_LE(std::abs(seen->x), 1);
    EXPECT_LE(std::abs(seen->z), 1) << "Z stays down where the program left it";
    const std::string pauseLine = "CMRUN: pauseflag " + std::to_string(c.pause);
    EXPECT_EQ(logLinesWith(seen->log, pauseLine).size(), 1u);
    // Pause 1 is the block's own (its line is logged); pause 3 comes before the block is read.
    EXPECT_EQ(logLinesWith(seen->log, "CMRUN: CM move").size(), c.pause == 1 ? 1u : 0u);

    const std::string log = logText();
    EXPECT_EQ(p.run.phase, RunPhase::Idle);
    EXPECT_EQ(p.mainWindow[ctl::kStartButton].caption, "&Start");
    EXPECT_FALSE(machine().snapshot().spindleRunning);
    if (c.reset) {
        EXPECT_EQ(
            logLinesWith(log, "CMRUN: rewind after pauseflag " + std::to_string(c.pause)).size(),
            1u);
        EXPECT_EQ(logLinesWith(log, "RESET bracket.nc |at ").size(), 1u);
        EXPECT_LE(std::abs(desiredCounts(0) - countsOf(0, 2)), 1) << "nothing moved after it";
        EXPECT_LE(std::abs(desiredCounts(2) - countsOf(2, 0.5)), 1);
        return;
    }
    EXPECT_EQ(logLinesWith(log, "CMRUN: unpaused " + std::to_string(c.pause)).size(), 1u);
    EXPECT_EQ(logLinesWith(log, "END   bracket.nc").size(), 1u);
    ASSERT_FALSE(xWhileZDescends.empty()) << "Z came down after the resume";
    for (const auto& [x, z] : xWhileZDescends)
        EXPECT_NEAR(x, 0, 1e-6) << "Z at " << z << " over the program's X";
    ASSERT_TRUE(spindleInTheCut.has_value());
    EXPECT_TRUE(*spindleInTheCut);
    EXPECT_LE(std::abs(desiredCounts(0) - countsOf(0, 1)), 1);
    EXPECT_LE(std::abs(desiredCounts(2)), 1);
}

// A pause may stay open for minutes: the run handles the window's events at the pace of its
// timers (every 50 ms), not after every 1 ms poll of the card, and still sees Resume.
TEST_F(ProgramRunTest, APauseHandlesTheWindowsEventsAtTheWindowsPace) {
    started();
    ASSERT_TRUE(preprocessed(kLongLine));
    clickAfter(3.0);
    constexpr double kPausedSeconds = 10.0;
    int handledWhilePaused = -1;
    whenPaused([&] {
        const int handledBefore = op.pendingEventCalls();
        op.scheduleAt(now() + kPausedSeconds, [&, handledBefore] {
            handledWhilePaused = op.pendingEventCalls() - handledBefore;
            window->startButton();  // Resume
        });
    });

    window->startButton();

    EXPECT_NE(logText().find("END   bracket.nc"), std::string::npos);
    // 200 passes at 50 ms, with room for the odd extra one; a pass per poll would be 10000.
    EXPECT_GT(handledWhilePaused, 0);
    EXPECT_LE(handledWhilePaused, 1.2 * kPausedSeconds / kOperatorWaitEventSeconds);
}

TEST_F(ProgramRunTest, ResetInAPauseAsksAndEndsTheRunWithItsPercentage) {
    started([](MachineConfig& c) {
        c.pauseRetractRelative = true;
        c.pauseRetractDistance = 0.1f;
    });
    ASSERT_TRUE(preprocessed(kLongLine));
    clickAfter(3.0);
    op.answerMessageBox(MessageAnswer::No);   // "rewind the program?" first refused
    op.answerMessageBox(MessageAnswer::Yes);  // then confirmed
    whenPaused([&] {
        window->stopButtonDown();  // reads "Reset"
        whenPaused([&] { window->stopButtonDown(); });
    });

    window->startButton();

    const std::vector<std::string> resets = logLinesWith(logText(), "RESET bracket.nc |at ");
    ASSERT_EQ(resets.size(), 1u);
    const int percent = std::stoi(resets[0].substr(resets[0].find("|at ") + 4));
    EXPECT_GT(percent, 30);
    EXPECT_LT(percent, 60);
    EXPECT_EQ(logLinesWith(logText(), "reset button").size(), 2u);
    EXPECT_EQ(logLinesWith(logText(), "CMRUN: rewind after pauseflag 2").size(), 1u);
    EXPECT_EQ(program->run.phase, RunPhase::Idle);
    EXPECT_EQ(program->mainWindow[ctl::kProgressPercent].caption, "0%");
}

TEST_F(ProgramRunTest, TheReturnToStartStopsWhenZCannotBeRaised) {
    // Z was never homed, and homing it fails: the rapid back to the start would cross the part
    // with Z down.
    started([](MachineConfig& c) { c.returnToStartAfterRun = true; });
    machineParts.homingSucceeds = false;
    ASSERT_TRUE(preprocessed("G20 G90\nG0 X1 Y1 Z0\nG0 X2\nM30\n"));

    window->startButton();

    EXPECT_EQ(machineParts.homed, std::vector<int>{2});
    EXPECT_LE(std::abs(desiredCounts(0) - countsOf(0, 2)), 1) << "X stayed where the program ended";
    EXPECT_LE(std::abs(desiredCounts(1) - countsOf(1, 1)), 1);
    EXPECT_EQ(program->run.phase, RunPhase::Idle);
}

// The run's verdict is logged before the return to the start point: a window closed on the way
// back must not leave the run without its ending line (the reports would count it as open).
TEST_F(ProgramRunTest, AnExitDuringTheReturnToStartFindsTheRunLoggedAsEnded) {
    started([](MachineConfig& c) { c.returnToStartAfterRun = true; });
    ASSERT_TRUE(preprocessed("G20 G90\nG0 X0 Y0 Z0\nG0 X3\nM30\n"));
    std::function<void()> closeOnTheWayBack = [&] {
        if (logHas("CMRUN: return to start point")) {
            window->onClose();
        } else {
            op.scheduleAt(now() + 0.05, closeOnTheWayBack);
        }
    };
    op.scheduleAt(now() + 0.05, closeOnTheWayBack);

    EXPECT_THROW(window->startButton(), ProgramEnded);

    const std::string log = logText();
    const std::size_t end = log.find("END   bracket.nc");
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_LT(end, log.find("interface exit"));
    EXPECT_EQ(log.find("ABORT "), std::string::npos);
}

// The controller reset just after the START line (a power dip): the run asks to enable it,
// the operator declines, nothing moves, and the START still gets a line the reports read as
// ended.
TEST_F(ProgramRunTest, ARunTheControllerResetRightAtItsStartIsLoggedAsAborted) {
    started();
    ASSERT_TRUE(preprocessed(kLongLine));
    bool reset = false;
    input.beforeQuery = [&] {
        if (!reset && logHas("START bracket.nc")) {
            reset = true;
            machine().powerCycle();
        }
    };
    op.answerMessageBox(MessageAnswer::No);  // "Enable the controller now?"
    const double xBefore = machine().machine().axisPosition(0);

    window->startButton();

    ASSERT_TRUE(reset);
    EXPECT_EQ(operatorMessages().back(),
              "Controller not enabled.\r\n\r\nEnable the controller now?");
    EXPECT_TRUE(logHas("ABORT bracket.nc |at 0%")) << logText();
    EXPECT_FALSE(logHas("END   bracket.nc"));
    EXPECT_NEAR(machine().machine().axisPosition(0), xBefore, 1e-3)
        << "nothing moved";  // Start says so too: the command line's batch reads it and must not go
                             // on as after a part.
    EXPECT_EQ(program->runControl.lastStart(), StartResult::Stopped);
}

// Z stands still under a program of X and Y only, so the stream does not drive it; losing its
// chip or its cable meanwhile must still stop the run (Z would drop onto the part).
enum class UnstreamedFault { CablePulled, ChipSilent };

class UnstreamedAxisFault : public ProgramRunTest,
                            public ::testing::WithParamInterface<UnstreamedFault> {};

TEST_P(UnstreamedAxisFault, StopsTheRun) {
    started();
    ASSERT_TRUE(preprocessed("G20 G90\nG0 X0 Y0\nG1 X4 F30\nM30\n"));
    op.answerMessageBox(MessageAnswer::No);  // "Re-enable the controller?"
    const double runStart = now();
    bool struck = false;
    input.beforeQuery = [&] {
        if (struck || now() < runStart + 3.0) return;
        struck = true;
        if (GetParam() == UnstreamedFault::CablePulled) {
            machine().machine().setCablePulled(2, true);
        } else {
            machine().chip(2).setAnswering(false);
        }
    };

    window->startButton();

    ASSERT_TRUE(struck);
    EXPECT_TRUE(logHas("ABORT bracket.nc")) << logText();
    EXPECT_FALSE(logHas("END   bracket.nc"));
    EXPECT_LT(std::abs(desiredCounts(0)), std::abs(countsOf(0, 3.5))) << "X stopped short";
}

INSTANTIATE_TEST_SUITE_P(ZUnderAnXYProgram, UnstreamedAxisFault,
                         ::testing::Values(UnstreamedFault::CablePulled,
                                           UnstreamedFault::ChipSilent));

TEST_F(ProgramRunTest, AMotionDataFileCutShortStopsTheRunAndSaysSo) {
    started();
    ASSERT_TRUE(preprocessed(kLongLine));
    const std::string base = (folder / "bracket").string();
    const std::filesystem::path motionData = programFileNames(base).motionDataFile;
    std::filesystem::resize_file(motionData, std::filesystem::file_size(motionData) / 2);
    datePart({2003, 3, 5, 9, 0, 0}, {2003, 3, 5, 9, 0, 1});

    window->startButton();

    const std::string log = logText();
    EXPECT_NE(log.find("CMRUN: motion data file ends inside a block"), std::string::npos);
    EXPECT_EQ(log.find("END   bracket.nc"), std::string::npos) << "not a finished part";
    EXPECT_EQ(logLinesWith(log, "ABORT bracket.nc").size(), 1u);
    const std::vector<std::string> messages = operatorMessages();
    EXPECT_EQ(
        std::count(messages.begin(), messages.end(),
                   "The motion data of bracket.nc ends inside a block.\r\nPreprocess it again."),
        1);
    EXPECT_FALSE(machine().snapshot().spindleRunning);
    EXPECT_EQ(program->run.phase, RunPhase::Idle);
}

// An op file cut short, inside its header or after some ops: a damaged file, never a finished
// part.
class OpFileCutShort : public ProgramRunTest, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Lengths, OpFileCutShort, ::testing::Values(5, -1), [](const auto& one) {
    return std::string(one.param < 0 ? "LastByteMissing" : "InTheHeader");
});

TEST_P(OpFileCutShort, StopsTheRunAndSaysSo) {
    started();
    ASSERT_TRUE(preprocessed(kLongLine));
    const std::filesystem::path opFile = folder / "bracket.BRK";
    const auto length = static_cast<std::uintmax_t>(
        GetParam() < 0 ? std::filesystem::file_size(opFile) - 1 : GetParam());
    std::filesystem::resize_file(opFile, length);
    datePart({2003, 3, 5, 9, 0, 0}, {2003, 3, 5, 9, 0, 1});

    window->startButton();

    const std::string log = logText();
    EXPECT_NE(log.find("CMRUN: op file ends before its end of program"), std::string::npos);
    EXPECT_EQ(log.find("END   bracket.nc"), std::string::npos) << "not a finished part";
    EXPECT_EQ(logLinesWith(log, "ABORT bracket.nc").size(), 1u);
    EXPECT_EQ(operatorMessages(),
              std::vector<std::string>{
                  "The program file of bracket.nc ends before its end.\r\nPreprocess it again."});
    EXPECT_EQ(program->mainWindow[ctl::kProgressPercent].caption, "0%");
    EXPECT_FALSE(machine().snapshot().spindleRunning);
}

TEST_F(ProgramRunTest, AWorkOriginBetweenCountsPutsStreamAndMovesOnTheSameCount) {
    started();
    ASSERT_TRUE(preprocessed("G20 G90\nG0 X0 Y0 Z0\nG1 X0.10002 F60\nG0 X0.10002 Y0.2\nM30\n"));
    // 0.4 of a count on X: rounded once for the origin, once for the program position.
    program->coordinates.workOrigin = {0.00002, 0, 0, 0};
    const double scale = program->config().axisScale[0];
    const long expected =
        std::lround(std::nearbyint(scale * 0.10002) + std::nearbyint(scale * 0.00002));

    window->startButton();

    EXPECT_NE(logText().find("END   bracket.nc"), std::string::npos);
    EXPECT_EQ(desiredCounts(0), expected);
    EXPECT_LE(std::abs(desiredCounts(1) - countsOf(1, 0.2)), 1);
}

TEST_F(ProgramRunTest, StreamedOutputsKeepTheProtectedBits) {
    started();
    // Output 1 is the coolant, protected while the coolant option is not AUTO; output 5 is free.
    ASSERT_TRUE(preprocessed("G20 G90\nG0 X0 Y0 Z0\nM62 P1\nM62 P5\nG1 X0.5 F60\nM30\n"));
    ASSERT_TRUE(std::filesystem::exists(folder / "bracket.EV"));
    program->io.spindleCoolant.coolantAuto = false;

    window->startButton();

    EXPECT_NE(logText().find("END   bracket.nc"), std::string::npos);
    EXPECT_EQ(program->board.toolOutputs() & 0x11, 0x10);
    EXPECT_EQ(machine().snapshot().toolOutputs & 0x11, 0x10);
}

// As the program runs it: a block's ticks on the stream's own thread, the window's thread
// painting and polling the operator meanwhile. When the window's thread sees a gesture is not
// exact in the stream's time, so these tests assert what the machine did, not at which tick.
class ThreadedStreamTest : public ProgramRunTest {
  protected:
    ThreadedStreamTest() { streamOnOwnThread = true; }
};

// A slow line: tens of thousands of ticks, so the window's thread finds the stream under way.
constexpr const char* kSlowLine =
    "G20 G90\n"
    "G0 X0 Y0 Z0\n"
    "M3\n"
    "G1 X4 F2\n"
    "M5\n"
    "M30\n";

// Every tick of every block reaches the card and the plot, and the program ends where it does
// on the window's thread.
TEST_F(ThreadedStreamTest, AProgramRunsToItsEndOnTheStreamsThread) {
    started([](MachineConfig& c) { c.plotsEnabled = true; });
    ASSERT_TRUE(preprocessed(kBracket));

    window->startButton();

    EXPECT_TRUE(logHas("END   bracket.nc"));
    EXPECT_FALSE(logHas("ABORT"));
    EXPECT_LE(std::abs(desiredCounts(0) - countsOf(0, 0.5)), 1);
    EXPECT_LE(std::abs(desiredCounts(1) - countsOf(1, 1.0)), 1);
    EXPECT_LE(std::abs(desiredCounts(2) - countsOf(2, 0.2)), 1);
    EXPECT_EQ(program->mainWindow[ctl::kProgressPercent].caption, "100%");
    EXPECT_FALSE(program->streamThread.streaming());
    const auto plot = readPlotFile(part.string() + ".NCP");
    ASSERT_TRUE(plot);
    ASSERT_EQ(plot->actual.size(), plot->commanded.size());
    ASSERT_GT(plot->commanded.size(), 600u);
    EXPECT_EQ(static_cast<long>(plot->commanded.size()), program->programRun.streamTiming().ticks);
    const double worst = worstFollowingError(*plot);
    EXPECT_LT(worst, 0.01);
}

// Escape held while the block streams: the stream ramps down along the path, Z rises, the run
// pauses; Resume goes back and streams the rest on the stream's thread again.
TEST_F(ThreadedStreamTest, EscapeSeenByTheWindowsThreadPausesTheStreamAndResumeFinishesIt) {
    started([](MachineConfig& c) {
        c.pauseRetractRelative = true;
        c.pauseRetractDistance = 0.25f;
    });
    ASSERT_TRUE(preprocessed(kSlowLine));
    bool pressed = false;
    input.beforeQuery = [&] {
        // Pressed once the stream is under way, let go as the stream's thread has stopped (a
        // key still held when Z rises would stop the machine instead).
        if (!pressed && program->streamThread.streaming()) pressed = input.escape = true;
        if (input.escape && !program->streamThread.streaming()) input.escape = false;
    };
    std::int64_t pausedX = 0;
    std::int64_t pausedZ = 0;
    bool spindleDuringPause = true;
    whenPaused([&] {
        pausedX = desiredCounts(0);
        pausedZ = desiredCounts(2);
        spindleDuringPause = machine().snapshot().spindleRunning;
        window->startButton();  // Resume
    });

    window->startButton();

    ASSERT_TRUE(pressed) << "the window's thread never saw the stream under way";
    // It painted the stream's positions meanwhile.
    EXPECT_GT(program->programRun.streamTiming().paints, 0);
    EXPECT_TRUE(logHas("CMRUN: pauseflag 2"));
    EXPECT_TRUE(logHas("CMRUN: unpaused 2"));
    EXPECT_TRUE(logHas("END   bracket.nc"));
    // It paused inside the line, with Z up and the spindle off.
    EXPECT_GT(std::abs(pausedX), 0);
    EXPECT_LT(std::abs(pausedX), std::abs(countsOf(0, 4)));
    EXPECT_LE(std::abs(pausedZ - countsOf(2, 0.25)), 1);
    EXPECT_FALSE(spindleDuringPause);
    // The rest of the line was cut from where it paused, back at the stream's depth.
    EXPECT_LE(std::abs(desiredCounts(0) - countsOf(0, 4)), 1);
    EXPECT_LE(std::abs(desiredCounts(2)), 1);
}

// A termination signal handled by the window's thread between two ticks: the stream's thread
// lets go of the card before the exit stops the machine, and the exit ends the program.
TEST_F(ThreadedStreamTest, ATerminationSignalDuringTheStreamStopsItAndExitsSafely) {
    started();
    ASSERT_TRUE(preprocessed(kSlowLine));
    bool signalled = false;
    input.beforeQuery = [&] {
        if (!signalled && program->streamThread.streaming()) {
            signalled = true;
            program->shutdown.exitOnSignal(SIGTERM);
        }
    };

    EXPECT_THROW(window->startButton(), ProgramEnded);

    ASSERT_TRUE(signalled);
    EXPECT_FALSE(program->streamThread.streaming());
    EXPECT_TRUE(logHas("SIGTERM received"));
    EXPECT_TRUE(logHas("ABORT bracket.nc"));
    EXPECT_FALSE(logHas("END   bracket.nc"));
    const sim::CardSnapshot after = machine().snapshot();
    EXPECT_TRUE(after.brakeEngaged);
    EXPECT_FALSE(after.spindleRunning);
    EXPECT_EQ(after.toolOutputs, 0);
    EXPECT_EQ(after.controlOutputs, 0);
    // Stopped inside the line, and it stays there.
    const std::int64_t stoppedX = desiredCounts(0);
    EXPECT_LT(std::abs(stoppedX), std::abs(countsOf(0, 4)));
    machine().runFor(1.0);
    EXPECT_EQ(desiredCounts(0), stoppedX);
}

}  // namespace
}  // namespace vantor
