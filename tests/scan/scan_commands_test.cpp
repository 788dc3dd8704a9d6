// The main window's probing commands: when "2D TRACE" and "3D SCAN" may start, what they lock
// while they run, the pause and the side bar's Stop, the view's buttons, "&File" and the exit's
// warning about points not saved.
#include <gtest/gtest.h>

#include "tests/scan/scan_fixture.h"

namespace vantor {
namespace {

class ScanCommandsTest : public test::ScanFixture {
  protected:
    using ScanFixture::ScanFixture;

    // Steps of 0.1 over sizes of 0.2 give three points in each of three rows, nine in all, probing
    // at most 0.5 below the start.
    void smallGrid() {
        ScanSettings& s = settings();
        s.axis1Step = s.axis2Step = 0.1;
        s.axis1Size = s.axis2Size = 0.2;
        s.axis3Limit = 0.5;
    }
};

TEST_F(ScanCommandsTest, WithoutAPassedProbeTestTheScansOnlySaySo) {
    ControlProgram& p = started();
    p.scanSettings.settings.probeTested = 0;
    placeBall(20, 12, 0.3);
    const sim::Vec3 before = vm().probeCentre();
    // Without a passed probe test, both buttons only tell the operator kNotTested. The probe stays
    // within two counts of where it was, no work file is created, and nothing is marked unsaved.
    window->traceButton();
    window->scanButton();
    EXPECT_EQ(operatorMessages(),
              (std::vector<std::string>{ProbeScanner::kNotTested, ProbeScanner::kNotTested}));
    EXPECT_TRUE(systemMessages().empty());
    EXPECT_NEAR(vm().probeCentre().x, before.x, 2 * kCount);
    EXPECT_NEAR(vm().probeCentre().z, before.z, 2 * kCount);
    EXPECT_FALSE(std::filesystem::exists(folder / "!data.txt"));
    EXPECT_FALSE(p.scan.scanUnsaved);
}

TEST_F(ScanCommandsTest, AScanLocksTheCommandsThatCouldMoveTheMachineAndGivesThemBack) {
    ControlProgram& p = started();
    placeBall(20, 12, 0.3);
    smallGrid();
    // Afterwards every locked control except this one is enabled again. The chuck button must
    // still be disabled, as it was before the scan.
    p.mainWindow[ctl::kChuckButton].enabled = false;  // stays as it was
    const std::vector<std::string_view> locked{
        ctl::kFileButton,  ctl::kSetupButton, ctl::kTraceButton,  ctl::kScanButton,
        ctl::kChuckButton, ctl::kJogPanel,    ctl::kProgramPanel, ctl::kSpindleCoolantPanel};
    std::vector<bool> during;
    int nested = 0;
    // One second in, inside the scan's wait, each listed control must read disabled. nested
    // becomes 1 only if the scan, trace and Left key added no point and the scan is still running.
    op.scheduleAt(now() + 1, [&] {
        for (std::string_view name : locked)
            during.push_back(p.mainWindow[name].enabled);
        // A second scan, a trace or a jog key inside the scan's wait do nothing.
        const std::size_t points = p.scan.scanPoints.size();
        window->scanButton();
        window->traceButton();
        window->onKeyDown({.key = Key::Left});
        if (p.scan.scanPoints.size() == points && p.scan.scanActive) ++nested;
        // The view's buttons keep working.
        window->viewButton(0);
    });
    window->scanButton();
    EXPECT_EQ(systemMessages().back(), ProbeScanner::kCompleted);
    EXPECT_EQ(during, std::vector<bool>(locked.size(), false));
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(p.scan.scanPoints.size(), 9u);
    for (std::string_view name : locked)
        EXPECT_EQ(p.mainWindow[name].enabled, name != ctl::kChuckButton) << name;
    EXPECT_DOUBLE_EQ(p.scanView.alpha, -std::numbers::pi / 2) << "Top View during the scan";
}

TEST_F(ScanCommandsTest, NoScanStartsWhileAProgramIsPausedOrAToolIsChanged) {
    ControlProgram& p = started();
    placeBall(20, 12, 0.3);
    smallGrid();
    // A paused program blocks the scan and a tool change blocks the trace. Both refuse silently:
    // no message, no point, no unsaved flag.
    p.run.phase = RunPhase::Paused;
    window->scanButton();
    p.run.phase = RunPhase::Idle;
    p.run.toolChangeInProgress = true;
    window->traceButton();
    p.run.toolChangeInProgress = false;
    EXPECT_TRUE(op.shown().empty());
    EXPECT_TRUE(p.scan.scanPoints.empty());
    EXPECT_FALSE(p.scan.scanUnsaved);
}

// The round buttons of a remote box on encoder 4, the touchpad on the accessory cable.
sim::MachineDescription machineWithRemoteBox() {
    sim::MachineDescription machine = test::defaultTestMachine();
    machine.touchpadWiring = sim::TouchpadWiring::Accessory;
    machine.remoteBoxMode = 4;
    return machine;
}

class RemoteBoxTest : public ScanCommandsTest {
  protected:
    // The simulated machine is built with the remote box, and started() sets the program's
    // configuration to match it.
    RemoteBoxTest() : ScanCommandsTest(machineWithRemoteBox()) {}
};

TEST_F(RemoteBoxTest, ThePauseAndTheRemoteStopHoldTheScanBetweenPointsAndStopEndsIt) {
    ControlProgram& p = started([](MachineConfig& c) {
        c.remoteBoxMode = 4;
        c.touchpadOnAccessory = true;
    });
    op.scheduleAt(now() + 600, [&p] { p.scanner.stopButton(); });  // never a hang
    placeBall(20, 12, 0.3);
    smallGrid();
    std::size_t pointsWhenHeld = 0;
    std::size_t pointsLater = 0;
    sim::Vec3 heldAt;
    op.scheduleAt(now() + 1, [&] {
        vm().pressRemoteStop(true);  // the box's stop: a pause at the next point
    });
    // Releasing the remote stop at 3 s records the point count and the probe's position. At 60 s
    // both must be unchanged and pauseRequested still set, and then the side Pause button lets the
    // scan finish all nine points.
    op.scheduleAt(now() + 3, [&] {
        vm().pressRemoteStop(false);
        pointsWhenHeld = p.scan.scanPoints.size();
        heldAt = vm().probeCentre();
    });
    op.scheduleAt(now() + 60, [&] {
        pointsLater = p.scan.scanPoints.size();
        EXPECT_TRUE(p.run.pauseRequested);
        EXPECT_NEAR(vm().probeCentre().x, heldAt.x, 2 * kCount);
        window->sidePauseButton();  // the side bar's Pause goes on
    });
    window->scanButton();
    EXPECT_EQ(systemMessages().back(), ProbeScanner::kCompleted);
    EXPECT_GT(pointsWhenHeld, 0u);
    EXPECT_EQ(pointsLater, pointsWhenHeld) << "held while paused";
    EXPECT_EQ(p.scan.scanPoints.size(), 9u);

    // Stop during a pause ends the pause and the scan.
    op.scheduleAt(now() + 1, [&] { window->sidePauseButton(); });
    op.scheduleAt(now() + 5, [&] { window->sideStopButton(); });
    window->scanButton();
    EXPECT_EQ(systemMessages().back(), ProbeScanner::kCancelled);
    EXPECT_FALSE(p.run.pauseRequested);
    EXPECT_LT(p.scan.scanPoints.size(), 9u);
}

TEST_F(ScanCommandsTest, TheViewsButtonsAndTheFileButtonCallTheirCommands) {
    ControlProgram& p = started();
    test::ScriptedScanWindows& windows = scanWindows;
    const double width = p.scanView.scale.width;
    // Button 1 scales the width by 0.8 and button 12 by 1.2, so a width w becomes 0.96 w. Button 0
    // sets beta to pi/2 and button 2 sets it to pi/4.
    window->viewButton(1);
    EXPECT_DOUBLE_EQ(p.scanView.scale.width, width * 0.8);
    window->viewButton(12);
    EXPECT_DOUBLE_EQ(p.scanView.scale.width, width * 0.8 * 1.2);
    window->viewButton(0);
    EXPECT_DOUBLE_EQ(p.scanView.beta, std::numbers::pi / 2);
    window->viewButton(2);
    EXPECT_DOUBLE_EQ(p.scanView.beta, std::numbers::pi / 4);
    // Redraw shows the scan's points again after a program's toolpath, unless it runs.
    p.scanView.showProgram({}, 1);
    // With a program paused, Redraw (button 11) raises the revision but keeps the toolpath shown.
    // Once idle, it shows the scan points again.
    p.run.phase = RunPhase::Paused;
    int revision = p.scanView.revision;
    window->viewButton(11);
    EXPECT_GT(p.scanView.revision, revision);
    EXPECT_EQ(p.scanView.content, PictureContent::Program);
    p.run.phase = RunPhase::Idle;
    revision = p.scanView.revision;
    window->viewButton(11);
    EXPECT_GT(p.scanView.revision, revision);
    EXPECT_EQ(p.scanView.content, PictureContent::ScanPoints);

    placeBall(20, 12, 0.3);
    smallGrid();
    window->scanButton();
    ASSERT_TRUE(p.scan.scanUnsaved);
    // The capital ending of part.TXT still selects the text work file. Copying it clears the
    // unsaved flag, and the main window asks for focus twice.
    windows.answers = {(folder / "part.TXT").string()};
    const int focus = p.mainWindow.focusRequests;
    window->fileButton();
    EXPECT_EQ(windows.asked, 1);
    EXPECT_EQ(test::readText(folder / "part.TXT"), workText(WorkFile::Txt));
    EXPECT_FALSE(p.scan.scanUnsaved);
    EXPECT_EQ(p.mainWindow.focusRequests, focus + 2) << "the focus back before and after";
}

TEST_F(ScanCommandsTest, ExitAsksAboutPointsNotSavedAndNoKeepsTheProgram) {
    ControlProgram& p = started();
    p.scan.scanUnsaved = true;
    const std::string logBefore = logText();
    // Answering No keeps the program: onClose returns false after one Yes/No critical warning that
    // defaults to No, and nothing is logged or ended.
    op.answerSystemMessageBox(SystemAnswer::No);
    EXPECT_FALSE(window->onClose());
    ASSERT_EQ(systemMessages().size(), 1u);
    const SystemMessageRequest& asked = op.shown().back().systemMessage();
    EXPECT_EQ(asked.text, Shutdown::kUnsavedScanQuestion);
    EXPECT_EQ(asked.title, "Warning!");
    EXPECT_EQ(asked.buttons, SystemButtons::YesNo);
    EXPECT_EQ(asked.defaultAnswer, SystemAnswer::No);
    EXPECT_EQ(asked.icon, SystemIcon::Critical);
    EXPECT_EQ(logText(), logBefore) << "No logs nothing";
    EXPECT_EQ(programEnd.ends, 0);

    // Answering Yes logs the exit and ends the program by throwing ProgramEnded.
    op.answerSystemMessageBox(SystemAnswer::Yes);
    EXPECT_THROW(window->onClose(), ProgramEnded);
    EXPECT_TRUE(logHas("interface exit"));
}

TEST_F(ScanCommandsTest, AnExitFromInsideAScanStopsTheMachineFirstAndSaysWhereThePointsAre) {
    ControlProgram& p = started();
    placeBall(20, 12, 0.3);
    smallGrid();
    bool ended = false;
    // Two seconds into the scan the window is closed. The callback notes the ProgramEnded
    // exception and rethrows it, so it unwinds out of scanButton.
    op.scheduleAt(now() + 2, [&] {
        try {
            window->onClose();
        } catch (const ProgramEnded&) {
            ended = true;
            throw;
        }
    });
    EXPECT_THROW(window->scanButton(), ProgramEnded);
    EXPECT_TRUE(ended);
    // Only kUnsavedScanKept is shown and a stop was requested. The DXF work file still ends with
    // its trailer and holds one POINT per measured point.
    EXPECT_EQ(systemMessages(), std::vector<std::string>{Shutdown::kUnsavedScanKept});
    EXPECT_TRUE(p.run.stopRequested);
    // The points measured so far are in the work files, whole.
    const std::string dxf = workText(WorkFile::Dxf);
    EXPECT_EQ(dxf.substr(dxf.size() - kDxfTrailer.size()), kDxfTrailer);
    EXPECT_EQ(countLines(dxf, "POINT"), p.scan.scanPoints.size());
}

}  // namespace
}  // namespace vantor
