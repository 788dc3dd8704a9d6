// How a scan ends: completed, cancelled, stopped, faulted, trapped or blocked by the part. Each
// way leaves the machine at rest, tells the operator and leaves points files that Debian's
// readers take whole; the G-code file goes through the project's own preprocessor.
#include <gtest/gtest.h>

#include "platform/lm629_codes.h"
#include "tests/scan/outside_readers.h"
#include "tests/scan/scan_fixture.h"

namespace vantor {
namespace {

class ScanEndingsTest : public test::ScanFixture {
  protected:
    std::string lastTold() const {
        const auto texts = systemMessages();
        return texts.empty() ? std::string() : texts.back();
    }
    void grid(double step, double size1, double size2, double limit) {
        ScanSettings& s = settings();
        s.axis1Step = s.axis2Step = step;
        s.axis1Size = size1;
        s.axis2Size = size2;
        s.axis3Limit = limit;
    }
    // The readers take the drawing and the surface whole, with every point the scan kept.
    void expectFilesWhole(const char* ending) {
        const std::size_t points = program->scan.scanPoints.size();
        EXPECT_EQ(linesOf(workText(WorkFile::Txt)).size(), points) << ending;
        const test::ReaderResult dxf = test::ezdxfPoints(folder / "!data.dxf", folder.path());
        EXPECT_EQ(dxf.exitCode, 0) << ending << dxf.out;
        EXPECT_EQ(linesOf(dxf.out).size(), points) << ending << dxf.out;
        const std::string stl = workText(WorkFile::Stl);
        EXPECT_EQ(stl.substr(stl.size() - kStlTrailer.size()), kStlTrailer) << ending;
        const std::size_t facets = countLines(stl, "facet normal");
        if (facets >= 2) {
            EXPECT_EQ(test::admeshFacets(folder / "!data.stl", folder.path()),
                      static_cast<int>(facets))
                << ending;
        }
    }
    bool atRest() {
        for (int axis = 0; axis < 3; ++axis)
            if ((program->chips.readStatus(axis) & lm629::kTrajectoryComplete) == 0) return false;
        return true;
    }
};

TEST_F(ScanEndingsTest, TheFilesOfACompletedScanReadBackInTheReadersAndThePreprocessor) {
    ControlProgram& p = started();
    placeBall(20, 12, 0.3);
    grid(0.1, 0.3, 0.2, 0.5);
    window->scanButton();
    ASSERT_EQ(lastTold(), ProbeScanner::kCompleted);
    expectFilesWhole("completed");
    // The drawing holds the text file's points, number for number.
    const test::ReaderResult dxf = test::ezdxfPoints(folder / "!data.dxf", folder.path());
    const std::vector<std::string> txt = linesOf(workText(WorkFile::Txt));
    const std::vector<std::string> drawn = linesOf(dxf.out);
    ASSERT_EQ(drawn.size(), 12u);
    for (std::size_t i = 0; i < txt.size(); ++i) {
        double x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(txt[i].c_str(), "%lf,%lf,%lf", &x, &y, &z), 3) << txt[i];
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.4f %.4f %.4f", x, y, z);
        EXPECT_EQ(drawn[i], expected);
    }
    EXPECT_EQ(test::admeshFacets(folder / "!data.stl", folder.path()), 12);
    // The G-code revisits the points on this machine.
    const std::string pp = VANTOR_PP_FILE;
    ASSERT_EQ(
        test::runReader({pp, "--settings-from", (folder / "default.cfg").string()}, folder.path())
            .exitCode,
        0);
    const test::ReaderResult pre = test::runReader(
        {pp, (folder / "!data.nc").string(), folder.path().string()}, folder.path());
    EXPECT_EQ(pre.exitCode, 0) << pre.out;
    EXPECT_TRUE(std::filesystem::exists(folder / "!data.BRK"));
    EXPECT_TRUE(p.scan.scanUnsaved);
}

enum class Trouble { SideStop, Escape, ProgramStop, JammedAxis, TrappedProbe };

struct Ending {
    const char* name;
    Trouble trouble;  // two seconds into the scan
    const char* told;
    bool lifted;  // the probe went up clear of everything seen
};

class EndingTest : public ScanEndingsTest, public ::testing::WithParamInterface<Ending> {
  protected:
    void cause(Trouble trouble) {
        switch (trouble) {
            case Trouble::SideStop:
                program->scanner.stopButton();
                break;
            case Trouble::Escape:
                input.escape = true;
                break;
            case Trouble::ProgramStop:
                window->stopButtonDown();
                break;
            case Trouble::JammedAxis:
                vm().setAxisJammed(0, true);
                break;
            case Trouble::TrappedProbe:
                vm().setProbeStuckClosed(true);
                break;
        }
    }
};

TEST_P(EndingTest, EndsAtRestToldWithTheFilesWhole) {
    const Ending& e = GetParam();
    ControlProgram& p = started();
    placeBall(20, 12, 0.3);
    grid(0.05, 0.5, 0.5, 0.5);
    op.answerSystemMessageBox(SystemAnswer::Abort);  // for a trapped probe
    bool caused = false;
    // The probe sticks while it rests on the part, so that the back-off finds it trapped; the
    // other troubles come two seconds into the scan, wherever it is then.
    for (double t = now() + 2; t < now() + 8; t += 0.001)
        op.scheduleAt(t, [this, &e, &caused] {
            if (caused || (e.trouble == Trouble::TrappedProbe && !vm().probeTouching())) return;
            caused = true;
            cause(e.trouble);
        });
    window->scanButton();
    EXPECT_TRUE(caused);
    EXPECT_EQ(lastTold(), e.told);
    EXPECT_FALSE(p.scan.scanActive);
    EXPECT_GT(p.scan.scanPoints.size(), 0u);
    EXPECT_LT(p.scan.scanPoints.size(), 121u);
    EXPECT_TRUE(atRest());
    expectFilesWhole(e.name);
    if (e.lifted) {
        EXPECT_FALSE(vm().probeTouching());
        EXPECT_GE(p.chips.desiredPosition(2), p.scan.scanTop + 0.1 - kCount);
    }
    // The window's commands are back.
    EXPECT_TRUE(p.mainWindow[ctl::kScanButton].enabled);
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EndingTest,
    ::testing::Values(Ending{"SideStop", Trouble::SideStop, ProbeScanner::kCancelled, true},
                      Ending{"Escape", Trouble::Escape, "Scan aborted (error 2)", false},
                      Ending{"ProgramStop", Trouble::ProgramStop, "Scan aborted (error 2)", false},
                      Ending{"JammedAxis", Trouble::JammedAxis, "Scan aborted (error 3)", false},
                      Ending{"TrappedProbe", Trouble::TrappedProbe, "Scan aborted (error 1)",
                             false}),
    [](const auto& row) { return row.param.name; });

TEST_F(ScanEndingsTest, APartInTheWayOfAMoveThatShouldBeClearStopsTheScanAndLiftsTheProbe) {
    ControlProgram& p = started();
    // Rows across the boss: the first on the table beside it, the next over its top, which
    // stands higher than the ball at the start.
    placeBall(10.5, 5.5, 1.0);
    ScanSettings& s = settings();
    s.scanAxis1 = "X";
    s.scanAxis2 = "Y";
    grid(1.0, 0, 1.0, 1.0);
    window->scanButton();
    EXPECT_EQ(lastTold(), ProbeScanner::kUnexpectedContact);
    EXPECT_EQ(p.scan.scanPoints.size(), 1u);
    EXPECT_FALSE(vm().probeTouching());
    EXPECT_TRUE(atRest());
    // It stopped at the wall: the ball stands off it, not over the boss.
    EXPECT_LT(vm().probeCentre().x, 11.0 + 0.0625 + 0.05);
    expectFilesWhole("contact");
}

TEST_F(ScanEndingsTest, AProbeInContactAtTheStartIsToldAndNothingMoves) {
    ControlProgram& p = started();
    placeBall(20, 12, 0.3);
    vm().touchProbeByHand(true);
    const sim::Vec3 before = vm().probeCentre();
    for (auto button : {&MainWindowLogic::scanButton, &MainWindowLogic::traceButton}) {
        ((*window).*button)();
        EXPECT_EQ(lastTold(), ProbeScanner::kProbeInContact);
        const sim::Vec3 after = vm().probeCentre();
        for (double moved : {after.x - before.x, after.y - before.y, after.z - before.z})
            EXPECT_LE(std::fabs(moved), 2 * kCount);
    }
    EXPECT_FALSE(p.scan.scanActive);
}

}  // namespace
}  // namespace vantor
