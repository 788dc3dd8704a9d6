// The digitiser on the simulated machine: 3D scans of the parts on the table, the 2D trace round
// the boss and the block, the rules of steps, sizes and axes, demo mode, and every way a run
// ends with the machine stopped, the operator told and the points files whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/number_format.h"
#include "tests/scan/scan_fixture.h"

namespace vantor {
namespace {

class ProbingTest : public test::ScanFixture {
  protected:
    std::vector<std::string> told() const { return systemMessages(); }
    std::string lastTold() const {
        const auto texts = told();
        return texts.empty() ? std::string() : texts.back();
    }
    // The grid's settings: axis letters, steps and sizes, the depth below the start.
    void grid(double step1, double size1, double step2, double size2, double limit) {
        ScanSettings& s = settings();
        s.axis1Step = step1;
        s.axis1Size = size1;
        s.axis2Step = step2;
        s.axis2Size = size2;
        s.axis3Limit = limit;
    }
};

TEST_F(ProbingTest, AScanOfTheBallAndTheBlockLiesOnTheirSurfacesWithinACount) {
    ControlProgram& p = started();
    struct Area {
        const char* part;
        double x, y;  // the ball's centre over the world at the scan's start
        double height;
        double step;
    };
    // Over half the ball, and over a corner of the block with points on its rounded edges.
    for (const Area a : {Area{"ball", 15.0, 9.0, 2.0, 0.25}, Area{"block", 7.6, 6.6, 1.6, 0.11}}) {
        placeBall(a.x, a.y, a.height);
        const std::array<double, 3> start{p.chips.desiredPosition(0), p.chips.desiredPosition(1),
                                          p.chips.desiredPosition(2)};
        grid(a.step, 8 * a.step, a.step, 8 * a.step, a.height);
        freedAt.clear();
        watchTouches();
        window->scanButton();
        input.beforeQuery = nullptr;
        EXPECT_EQ(lastTold(), ProbeScanner::kCompleted) << a.part;
        ASSERT_EQ(p.scan.scanPoints.size(), 81u) << a.part;
        ASSERT_EQ(freedAt.size(), 81u) << a.part;
        // Each height lies on the surface, ball and all, under the place the probe stood when
        // it measured: the distance from the parts less the ball's radius, at most a count.
        double worst = 0;
        double worstAtGrid = 0;
        for (std::size_t n = 0; n < 81; ++n) {
            const ScanPoint& point = p.scan.scanPoints[n];
            const sim::Vec3 grid = ballAt(point.u, -point.v, point.w);
            ASSERT_TRUE(freedAt[n].has_value()) << a.part << " point " << n + 1;
            const sim::Vec3 measured{freedAt[n]->x, freedAt[n]->y, grid.z};
            worst = std::max(worst, std::fabs(standOff(measured)));
            worstAtGrid = std::max(worstAtGrid, std::fabs(standOff(grid)));
        }
        EXPECT_LE(worst, kCount) << a.part;
        RecordProperty(std::string("worst_counts_") + a.part, formatShortest(worst / kCount));
        RecordProperty(std::string("worst_counts_at_grid_") + a.part,
                       formatShortest(worstAtGrid / kCount));
        // The grid as asked: nine points a step apart in nine rows a step apart.
        EXPECT_NEAR(p.scan.scanPoints.back().u - start[0], 8 * a.step, 1e-9) << a.part;
        EXPECT_NEAR(-p.scan.scanPoints.back().v - start[1], 8 * a.step, 1e-9) << a.part;
        // And back where it started.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(p.chips.desiredPosition(axis), start[static_cast<std::size_t>(axis)],
                        kCount / 2)
                << a.part << " axis " << axis;
    }
    EXPECT_TRUE(operatorMessages().empty());
}

TEST_F(ProbingTest, AHundredTouchesOfOnePointAgreeWithinACount) {
    ControlProgram& p = started();
    placeBall(6, 5.5, 1.4);  // over the block's top
    settings().axis3Limit = 1;
    std::vector<double> heights;
    for (int touch = 0; touch < 100; ++touch) {
        const DepthResult depth = p.scanner.probeDown(2);
        ASSERT_EQ(depth.code, 0);
        heights.push_back(depth.height);
        // From a slightly different height each time: each touch meets the polls afresh.
        EXPECT_TRUE(p.motion.moveAxisAndWait(2, 10, 1, depth.height + 0.02 + 0.0005 * touch));
    }
    const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
    const double spread = (*high - *low) / kCount;
    EXPECT_LE(spread, 1.0);
    RecordProperty("repeatability_spread_counts", formatShortest(spread));
    const sim::Vec3 ball = ballAt(p.chips.desiredPosition(0), p.chips.desiredPosition(1), *low);
    EXPECT_LE(std::fabs(standOff(ball)), kCount);
}

// The moves after a touch (the step to the next point, the rise at a row's end) stop at any
// contact: a probe left on the edge it measured would close again on the axis' own jitter and
// end the scan. The touch leaves it clear of the point, and it stays open while the axis rests.
TEST_F(ProbingTest, ATouchLeavesTheProbeClearOfThePointItMeasured) {
    ControlProgram& p = started();
    settings().axis3Limit = 1;
    for (const double scanSpeed : {4.0, 10.0, 40.0}) {
        placeBall(6, 5.5, 1.4);  // over the block's top
        settings().scanSpeed = scanSpeed;
        const DepthResult depth = p.scanner.probeDown(2);
        ASSERT_EQ(depth.code, 0) << scanSpeed;
        bool closed = false;
        const double until = now() + 0.5;
        while (now() < until)
            closed = closed || vm().probeTouching();
        EXPECT_FALSE(closed) << scanSpeed;
        EXPECT_GE(standOff(vm().probeCentre()), 20 * kCount) << scanSpeed;
        // Clear by a little only: the height is where the probe came free, not where it rests.
        EXPECT_LE(standOff(vm().probeCentre()), 0.005) << scanSpeed;
        const sim::Vec3 ball =
            ballAt(p.chips.desiredPosition(0), p.chips.desiredPosition(1), depth.height);
        EXPECT_LE(std::fabs(standOff(ball)), kCount) << scanSpeed;
    }
}

TEST_F(ProbingTest, ThreeRowsOfFourPointsWriteTheFilesLineByLine) {
    ControlProgram& p = started();
    placeBall(20, 12, 0.3);  // over the bare table
    p.manual.zeroAxis(AxisChoice::All);
    grid(0.1, 0.3, 0.1, 0.2, 0.5);
    window->scanButton();
    ASSERT_EQ(lastTold(), ProbeScanner::kCompleted);
    const std::string nc = workText(WorkFile::Nc);
    EXPECT_EQ(countLines(nc, "G1X"), 12u);
    EXPECT_EQ(countLines(nc, "G0Y"), 3u);
    EXPECT_EQ(countLines(nc, "G0X"), 3u);
    EXPECT_EQ(countLines(nc, "G0Z"), 3u);
    EXPECT_EQ(linesOf(nc).size(), 21u);
    EXPECT_EQ(linesOf(workText(WorkFile::Txt)).size(), 12u);
    const std::string dxf = workText(WorkFile::Dxf);
    EXPECT_EQ(countLines(dxf, "POINT"), 12u);
    EXPECT_EQ(dxf.substr(dxf.size() - kDxfTrailer.size()), kDxfTrailer);
    const std::string stl = workText(WorkFile::Stl);
    EXPECT_EQ(countLines(stl, "facet normal"), 12u);
    EXPECT_EQ(stl.rfind("solid OBJECT\r\n", 0), 0u);
    EXPECT_EQ(stl.substr(stl.size() - 10), "endsolid\r\n");
    // The G-code revisits the rows in order: a row's start, its points, its clearance.
    const std::vector<std::string> lines = linesOf(nc);
    EXPECT_EQ(lines[0], "G0Y0.0");
    EXPECT_EQ(lines[1], "G0X0.0");
    EXPECT_EQ(lines[2].rfind("G1X0.0Y0.0Z-0.23", 0), 0u) << lines[2];
    EXPECT_EQ(lines[5].rfind("G1X0.3Y0.0Z", 0), 0u) << lines[5];
    EXPECT_EQ(lines[6], "G0Z0.0");
    EXPECT_EQ(lines[7], "G0Y0.1");
}

struct GridCase {
    const char* name;
    bool swapXY;
    const char* axis1;
    const char* axis2;
    double step;
    int chip1;     // the chip that moves along a row
    double sign1;  // the way it moves
    int chip2;     // the chip that moves from row to row
    double sign2;
    double printed1;  // the sign of the printed axis-1 and axis-2 values
    double printed2;
};

class GridTest : public ProbingTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(GridTest, StepsSizesAndAxisLettersDecideWhereThePointsLieAndHowTheyArePrinted) {
    const GridCase& c = GetParam();
    ControlProgram& p = started([&c](MachineConfig& m) { m.swapXY = c.swapXY; });
    placeBall(20, 12, 0.3);
    ScanSettings& s = settings();
    s.scanAxis1 = c.axis1;
    s.scanAxis2 = c.axis2;
    grid(c.step, 1, c.step, 1, 0.5);
    const double start1 = p.chips.desiredPosition(c.chip1);
    const double start2 = p.chips.desiredPosition(c.chip2);
    window->scanButton();
    ASSERT_EQ(lastTold(), ProbeScanner::kCompleted);
    // Five points per row at 0, 0.25, 0.5, 0.75 and 1 from the start, five rows.
    ASSERT_EQ(p.scan.scanPoints.size(), 25u);
    const std::vector<std::string> txt = linesOf(workText(WorkFile::Txt));
    ASSERT_EQ(txt.size(), 25u);
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column) {
            const ScanPoint& point = p.scan.scanPoints[static_cast<std::size_t>(row * 5 + column)];
            EXPECT_NEAR(point.u, start1 + c.sign1 * 0.25 * column, 1e-9) << row << "," << column;
            EXPECT_NEAR(-point.v, start2 + c.sign2 * 0.25 * row, 1e-9) << row << "," << column;
            const std::string expected = pointsNumber(c.printed1 * point.u) + "," +
                                         pointsNumber(c.printed2 * -point.v) + "," +
                                         pointsNumber(point.w);
            EXPECT_EQ(txt[static_cast<std::size_t>(row * 5 + column)], expected);
        }
    // The files name the axes as they are set.
    EXPECT_EQ(linesOf(workText(WorkFile::Nc))[0].rfind(std::string("G0") + c.axis2, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, GridTest,
    ::testing::Values(GridCase{"XY", false, "X", "Y", 0.25, 0, 1, 1, 1, 1, 1},
                      GridCase{"YX", false, "Y", "X", 0.25, 1, 1, 0, 1, 1, 1},
                      // With the axes exchanged "Y" is the first chip and counts the other way:
                      // its rows and points run backwards and print negated, still covering the
                      // whole size.
                      GridCase{"SwappedXY", true, "X", "Y", 0.25, 1, 1, 0, -1, 1, -1},
                      GridCase{"SwappedYX", true, "Y", "X", 0.25, 0, -1, 1, 1, -1, 1}),
    [](const auto& row) { return row.param.name; });

TEST_F(ProbingTest, DemoModeScansTheSyntheticSurfaceWithoutTouchingAnything) {
    writeConfig([](MachineConfig& c) { c.swapXY = false; });
    ControlProgram& p = make();
    test::writeText(folder / "demo.demo", "");
    runStartup(p, *window);
    ASSERT_TRUE(p.board.demoMode());
    p.scanSettings.settings.probeTested = 1;
    grid(0.5, 1, 0.5, 1, 0.5);
    const sim::Vec3 before = vm().probeCentre();
    window->scanButton();
    EXPECT_EQ(lastTold(), ProbeScanner::kCompleted);
    ASSERT_EQ(p.scan.scanPoints.size(), 9u);
    for (const ScanPoint& point : p.scan.scanPoints)
        EXPECT_NEAR(point.w, 0.09 * std::sin(3 * point.u + 3 * -point.v), 1e-12);
    EXPECT_EQ(p.scan.scanPoints[4], (ScanPoint{0.5, -0.5, 0.09 * std::sin(3.0)}));
    EXPECT_EQ(vm().probeCentre(), before) << "nothing moved";
}

}  // namespace
}  // namespace vantor
