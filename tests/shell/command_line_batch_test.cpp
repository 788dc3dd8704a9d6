// The command line's batch and the automatic homing at start, on the simulated "KR Series"
// machine in virtual time with the real preprocessor library. (The batch as a process:
// tests/app/program_process_test.cpp.)
#include "shell/command_line_batch.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "execution/current_program.h"
#include "execution/program_dates.h"
#include "shell/startup.h"
#include "tests/support/program_fixture.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

constexpr double kCount = 1 / 20320.0;
// A program that stays within an inch of where it starts and comes back there.
constexpr const char* kSmallProgram =
    "G20 G90\nG1 X0.5 F60\nG1 Y-0.5\nG0 Z0.2\nG0 X0 Y0\nG0 Z0\nM30\n";

class CommandLineBatchTest : public test::ProgramFixture {
  protected:
    explicit CommandLineBatchTest(sim::MachineDescription machineFile = test::defaultTestMachine())
        : ProgramFixture(std::move(machineFile)) {}

    fs::path part = folder / "bracket.nc";

    // The preset's machine (its X and Y exchanged, Y counting down on chip 0) with `edit`, the
    // program beside it dated before the card's calendar, started and through its first check.
    template <typename Edit>
    ControlProgram& started(Edit edit) {
        useRealPreprocessor = true;
        fs::copy_file(VANTOR_PREPROCESSOR_LIBRARY_FILE, folder / "libvantorcm1.so");
        writeConfig([&](MachineConfig& c) {
            c.spindle.delay = 0;
            c.returnToStartAfterRun = false;
            c.moveToOriginBeforeRun = false;
            edit(c);
        });
        test::writeText(part, kSmallProgram);
        setFileTime(part, {2003, 3, 5, 9, 0, 0});
        ControlProgram& p = make();
        EXPECT_EQ(runStartup(p, *window), StartupOutcome::Running);
        for (int tick = 0; tick < 11; ++tick)
            window->firstCheckTick();
        return p;
    }
    ControlProgram& started() {
        return started([](MachineConfig&) {});
    }
    void withArguments(std::vector<std::string> options) {
        arguments = {part.string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
    }
    void runBatch() { window->tick(timers::kCommandLine); }
    double now() { return clock().monotonicSeconds(); }

    // The lines appear in the log in this order.
    void expectInOrder(const std::vector<std::string>& lines) {
        const std::string log = logText();
        std::size_t at = 0;
        for (const std::string& line : lines) {
            const std::size_t found = log.find(line, at);
            ASSERT_NE(found, std::string::npos) << "\"" << line << "\" missing after\n"
                                                << log.substr(0, at) << "\n---\n"
                                                << log;
            at = found + line.size();
        }
    }
    // Escape held for a moment, `after` seconds from now: the operator's stop.
    void pressEscapeAfter(double after) {
        op.scheduleAt(now() + after, [this] { input.escape = true; });
        op.scheduleAt(now() + after + 0.05, [this] { input.escape = false; });
    }
    bool everyAxisStanding(ControlProgram& p) {
        for (int axis = 0; axis < 3; ++axis)
            if ((p.chips.readStatus(axis) & lm629::kTrajectoryComplete) == 0) return false;
        return true;
    }
    float openLimit(ControlProgram& p, int axis) {
        return static_cast<float>(536870912.0 / std::fabs(p.config().axisScale[axis]));
    }
};

TEST_F(CommandLineBatchTest, TheUsageExampleRunsEveryStepInOrderAndEndsTheProgram) {
    withArguments({"/home", "/zero", "/x", "2", "/y -4", "/z", "-1", "/zero", "/preprocess", "/run",
                   "/home", "/exit"});
    ControlProgram& p = started();
    EXPECT_TRUE(p.mainWindow.timer(timers::kCommandLine).enabled);
    EXPECT_FALSE(p.mainWindow[ctl::kJogPanel].enabled);  // the batch gives the panels back
    bool bannerShown = false;
    op.scheduleAt(now() + 1, [&] {
        bannerShown = p.mainWindow[ctl::kNotice].visible &&
                      p.mainWindow[ctl::kNotice].caption == "Running batch commands.";
    });
    runBatch();

    expectInOrder({"home all", "zero all", "goto 2,-4,-1,", "zero all", "preprocess complete",
                   "START bracket.nc", "END   bracket.nc", "home all"});
    EXPECT_EQ(logCount("goto "), 1);  // X, Y and Z in one goto
    EXPECT_EQ(logCount("home all"), 2);
    EXPECT_TRUE(operatorMessages().empty());
    // The second zero was taken where the goto went: home lies at work (-2, 4, 1) from it, that
    // is chip 0 (Y, counting down) -4, chip 1 (X) -2, Z +1.
    EXPECT_NEAR(p.coordinates.homeReference[0], -4, 3 * kCount);
    EXPECT_NEAR(p.coordinates.homeReference[1], -2, 3 * kCount);
    EXPECT_NEAR(p.coordinates.homeReference[2], 1, 3 * kCount);
    // The last home put every axis back there, and it stands.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(p.chips.desiredPosition(axis), p.coordinates.homeReference[axis], 1e-6);
    EXPECT_TRUE(everyAxisStanding(p));
    EXPECT_TRUE(p.motion.allAxesHomed());

    EXPECT_TRUE(bannerShown);
    EXPECT_FALSE(p.mainWindow[ctl::kNotice].visible);
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);
    EXPECT_TRUE(p.mainWindow[ctl::kProgramPanel].enabled);
    EXPECT_TRUE(p.shell.closeRequested);
}

TEST_F(CommandLineBatchTest, OptionsInCapitalsWork) {
    withArguments({"/HOME", "/Zero", "/EXIT"});
    ControlProgram& p = started();
    runBatch();
    expectInOrder({"home all", "zero all"});
    EXPECT_TRUE(p.motion.allAxesHomed());
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(p.chips.desiredPosition(axis), 0) << axis;  // zeroed where homing left it
    EXPECT_TRUE(p.shell.closeRequested);
}

TEST_F(CommandLineBatchTest, OptionsWithoutAProgramFileShowTheUsageAndRunNothing) {
    arguments = {"/home", "/exit"};
    ControlProgram& p = started();
    ASSERT_EQ(systemMessages().size(), 1u);
    EXPECT_EQ(systemMessages()[0], kCommandLineUsage);
    EXPECT_FALSE(p.mainWindow.timer(timers::kCommandLine).enabled);
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);  // the first check gave them back
    EXPECT_EQ(currentProgramPath(p.run), "");
    EXPECT_FALSE(logHas("home all"));
    EXPECT_FALSE(p.shell.closeRequested);
}

TEST_F(CommandLineBatchTest, AGotoBeforeRunIsMadeBeforeTheProgramStarts) {
    withArguments({"/x 2", "/preprocess", "/run"});
    // The run ends by going back to where it started: where the goto left the machine.
    ControlProgram& p = started([](MachineConfig& c) { c.returnToStartAfterRun = true; });
    const std::array<double, 3> before{p.chips.desiredPosition(0), p.chips.desiredPosition(1),
                                       p.chips.desiredPosition(2)};
    runBatch();
    // The preprocess does not make the goto; the run does, before it starts.
    expectInOrder(
        {"preprocess complete", "goto 2,0.0000,0.0000,", "START bracket.nc", "END   bracket.nc"});
    EXPECT_NEAR(p.chips.desiredPosition(1) - p.coordinates.workOrigin[1], 2, kCount);  // X
    EXPECT_NEAR(p.chips.desiredPosition(0), before[0], kCount);  // Y and Z were not named
    EXPECT_NEAR(p.chips.desiredPosition(2), before[2], kCount);
    EXPECT_TRUE(operatorMessages().empty());
    EXPECT_FALSE(p.shell.closeRequested);
}

// A batch run that pauses can be resumed: its program panel (Resume, Reset) works as in a run
// the operator started, and goes back to the batch's lock once the run is over.
TEST_F(CommandLineBatchTest, ARunThatPausesInTheBatchCanBeResumed) {
    withArguments({"/preprocess", "/run"});
    ControlProgram& p = started();
    test::writeText(part, "G20 G90\nG1 X0.5 F60\nM0\nG1 X0 F60\nM30\n");
    setFileTime(part, {2003, 3, 5, 9, 0, 0});
    bool panelEnabledInThePause = false;
    double xInThePause = 0;
    std::function<void()> resumeWhenPaused = [&] {
        if (p.run.phase != RunPhase::Paused) {
            op.scheduleAt(now() + 0.05, resumeWhenPaused);
            return;
        }
        panelEnabledInThePause = p.mainWindow[ctl::kProgramPanel].enabled;
        xInThePause = p.chips.desiredPosition(1) - p.coordinates.workOrigin[1];
        window->startButton();  // what Resume does when the operator can press it
    };
    op.scheduleAt(now() + 0.05, resumeWhenPaused);
    runBatch();

    EXPECT_TRUE(panelEnabledInThePause);
    EXPECT_NEAR(xInThePause, 0.5, kCount);
    expectInOrder({"START bracket.nc", "END   bracket.nc"});
    EXPECT_NEAR(p.chips.desiredPosition(1) - p.coordinates.workOrigin[1], 0, kCount);
    EXPECT_EQ(p.run.phase, RunPhase::Idle);
}

TEST_F(CommandLineBatchTest, NoControllerPowerCancelsBothAndStillExits) {
    withArguments({"/home", "/zero", "/exit"});
    ControlProgram& p = started([](MachineConfig& c) { c.autoHomeSoftLimits = true; });
    machine().machine().setControllerPower(false, machine().now());
    runBatch();
    const std::vector<std::string> shown = operatorMessages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "Controller not enabled.\r\n\r\nEnable the controller now?");
    EXPECT_EQ(shown[1], "Auto-home cancelled:\r\nNo controller power");
    EXPECT_EQ(shown[2], "Batch commands cancelled:\r\nNo controller power");
    EXPECT_FALSE(logHas("home all"));
    EXPECT_FALSE(logHas("zero all"));
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);
    EXPECT_TRUE(p.shell.closeRequested);
}

struct CancelCase {
    const char* name;
    std::vector<std::string> options;
    double escapeAfter;  // seconds into the batch; < 0: none
    std::string reason;
    std::vector<std::string> done;     // logged, in order
    std::vector<std::string> notDone;  // never logged
};

void PrintTo(const CancelCase& c, std::ostream* out) {
    *out << c.name;
}

class BatchCancelTest : public CommandLineBatchTest,
                        public ::testing::WithParamInterface<CancelCase> {};

TEST_P(BatchCancelTest, AFailedStepCancelsTheRestAndTheProgramStillExits) {
    const CancelCase& c = GetParam();
    withArguments(c.options);
    ControlProgram& p = started();
    if (c.escapeAfter >= 0) pressEscapeAfter(c.escapeAfter);
    runBatch();
    expectInOrder(c.done);
    for (const std::string& line : c.notDone)
        EXPECT_FALSE(logHas(line)) << line;
    const std::vector<std::string> shown = operatorMessages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), batchCancelledText(c.reason));
    EXPECT_TRUE(everyAxisStanding(p));
    EXPECT_FALSE(p.mainWindow[ctl::kNotice].visible);
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);
    EXPECT_TRUE(p.shell.closeRequested);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BatchCancelTest,
    ::testing::Values(CancelCase{"StopWhileHoming",
                                 {"/home", "/zero", "/x 1", "/run", "/exit"},
                                 1.0,
                                 "Homing did not finish",
                                 {"home all"},
                                 {"zero all", "goto", "START bracket.nc"}},
                      CancelCase{"StopDuringTheGoto",
                                 {"/z -0.5", "/x 3", "/zero", "/run", "/exit"},
                                 0.5,
                                 "Goto did not finish",
                                 {"goto 3,0.0000,-0.5,"},
                                 {"zero all", "START bracket.nc"}},
                      // A coordinate that is no number is refused before anything moves.
                      CancelCase{"NotACoordinate",
                                 {"/home", "/x", "2,5", "/run", "/exit"},
                                 -1,
                                 "Not a coordinate: /x 2,5",
                                 {"commandline: "},
                                 {"home all", "goto", "START bracket.nc"}},
                      CancelCase{"ACoordinateMissing",
                                 {"/x", "/zero", "/exit"},
                                 -1,
                                 "Not a coordinate: /x",
                                 {"commandline: "},
                                 {"zero all", "goto"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CommandLineBatchTest, AMissingProgramFileCancelsAtItsFirstUse) {
    const fs::path missing = folder / "missing.nc";
    arguments = {missing.string(), "/home", "/preprocess", "/home", "/exit"};
    ControlProgram& p = started();
    runBatch();
    EXPECT_EQ(logCount("home all"), 1);
    EXPECT_FALSE(logHas("preprocess start"));
    ASSERT_FALSE(operatorMessages().empty());
    EXPECT_EQ(operatorMessages().back(),
              batchCancelledText("Program file not found: " + missing.string()));
    EXPECT_TRUE(p.shell.closeRequested);
}

TEST_F(CommandLineBatchTest, AProgramThatCannotBePreprocessedCancelsTheRun) {
    withArguments({"/preprocess", "/run", "/home", "/exit"});
    ControlProgram& p = started();
    test::writeText(part, "G20\nG1 X1 F60\nQ99\nM30\n");
    setFileTime(part, {2003, 3, 5, 9, 0, 0});
    runBatch();
    EXPECT_TRUE(logHas("preprocess failed"));
    EXPECT_FALSE(logHas("START bracket.nc"));
    EXPECT_FALSE(logHas("home all"));
    ASSERT_FALSE(operatorMessages().empty());
    EXPECT_EQ(operatorMessages().back(), batchCancelledText("Preprocess failed"));
    EXPECT_TRUE(p.shell.closeRequested);
}

TEST_F(CommandLineBatchTest, AProgramGivenByARelativePathIsShownByItsName) {
    fs::create_directory(folder / "parts");
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    arguments = {"parts/../bracket.nc", "/exit"};
    ControlProgram& p = started();
    fs::current_path(before);
    EXPECT_EQ(currentProgramName(p.run), "bracket.nc");
    EXPECT_EQ(currentProgramPath(p.run), part.lexically_normal().string());
    EXPECT_TRUE(logHas("commandline: parts/../bracket.nc /exit"));
}

TEST_F(CommandLineBatchTest, InDemoModeTheBatchIsSkippedAndExitStillCloses) {
    test::writeText(folder / "demo.demo", "");
    withArguments({"/home", "/run", "/exit"});
    ControlProgram& p = started([](MachineConfig& c) { c.autoHomeSoftLimits = true; });
    runBatch();
    EXPECT_FALSE(logHas("home all"));
    EXPECT_FALSE(logHas("START bracket.nc"));
    EXPECT_TRUE(operatorMessages().empty());
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);
    EXPECT_TRUE(p.shell.closeRequested);
}

// ---- auto home at start

// X (chip 0) stands on its home switch at start, 0.5 below the point where it releases.
sim::MachineDescription xStandingOnItsSwitch() {
    sim::MachineDescription machine = test::defaultTestMachine();
    machine.axes[0]->start = 0.25;
    machine.axes[0]->homeSwitch.position = 0.75;
    return machine;
}

class AutoHomeTest : public CommandLineBatchTest {
  protected:
    AutoHomeTest() : CommandLineBatchTest(xStandingOnItsSwitch()) {}
};

TEST_F(AutoHomeTest, SetsTheFarLimitsFromTheLearnedOnes) {
    ControlProgram& p = started([](MachineConfig& c) {
        c.autoHomeSoftLimits = true;
        c.softLimit[0] = 20;  // X from its switch up
        c.softLimit[2] = -5;  // Z from its switch at the top down
    });
    EXPECT_TRUE(p.mainWindow.timer(timers::kCommandLine).enabled);
    bool bannerShown = false;
    op.scheduleAt(now() + 0.5, [&] {
        bannerShown = p.mainWindow[ctl::kNotice].visible &&
                      p.mainWindow[ctl::kNotice].caption == "MOVING TO HOME POSITION.";
    });
    runBatch();
    EXPECT_TRUE(logHas("home all"));
    EXPECT_TRUE(p.motion.allAxesHomed());
    EXPECT_NEAR(p.coordinates.travelLimitLow[0], 0.5, 0.001);  // learned
    EXPECT_NEAR(p.coordinates.travelLimitHigh[0], 20.5, 0.001);
    EXPECT_EQ(p.coordinates.travelLimitHigh[0], p.coordinates.travelLimitLow[0] + 20.0f);
    EXPECT_NEAR(p.coordinates.travelLimitHigh[2], 0.25, 0.001);
    EXPECT_EQ(p.coordinates.travelLimitLow[2], p.coordinates.travelLimitHigh[2] - 5.0f);
    EXPECT_EQ(p.coordinates.travelLimitHigh[1], openLimit(p, 1));  // no soft limit for Y
    EXPECT_TRUE(bannerShown);
    EXPECT_FALSE(p.mainWindow[ctl::kNotice].visible);
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);
    EXPECT_TRUE(systemMessages().empty());
    EXPECT_FALSE(p.shell.closeRequested);
}

TEST_F(AutoHomeTest, AStopLeavesTheLimitsOpenWithTheWarningAndCancelsTheBatch) {
    withArguments({"/zero", "/exit"});
    ControlProgram& p = started([](MachineConfig& c) {
        c.autoHomeSoftLimits = true;
        c.softLimit = {20, 20, -5, 0, 0, 0, 0, 0};
    });
    pressEscapeAfter(1.0);
    runBatch();
    ASSERT_EQ(systemMessages().size(), 1u);
    EXPECT_EQ(systemMessages()[0], "Warning:  Auto home cancelled.  Soft limits are not active.");
    EXPECT_FALSE(p.motion.allAxesHomed());
    for (int axis = 0; axis < 3; ++axis) {
        const float open = openLimit(p, axis);
        // The far side of each axis stays open (a homed axis learned its switch side only).
        EXPECT_TRUE(p.coordinates.travelLimitHigh[axis] == open ||
                    p.coordinates.travelLimitLow[axis] == -open)
            << axis;
    }
    ASSERT_FALSE(operatorMessages().empty());
    EXPECT_EQ(operatorMessages().back(), batchCancelledText("Auto home did not finish"));
    EXPECT_FALSE(logHas("zero all"));
    EXPECT_TRUE(everyAxisStanding(p));
    EXPECT_TRUE(p.shell.closeRequested);
}

}  // namespace
}  // namespace vantor
