// The 2D trace on the simulated machine: round the boss and round the block, steering along the
// wall, turning at the corners where a touch finds nothing, until the operator agrees that the
// outline is closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "platform/lm629_codes.h"
#include "scan/points_records.h"
#include "tests/scan/scan_fixture.h"

namespace vantor {
namespace {

class TraceTest : public test::ScanFixture {
  protected:
    // The recorded contacts in the world: work coordinates (u = Y, v = -X) plus the origin.
    std::vector<sim::Vec3> contacts() {
        ControlProgram& p = *program;
        const double z = vm().probeCentre().z;
        std::vector<sim::Vec3> world;
        for (const ScanPoint& point : p.scan.scanPoints) {
            const double chipX = -point.v + p.coordinates.workOrigin[0];
            const double chipY = point.u + p.coordinates.workOrigin[1];
            world.push_back({travelAt(1, chipY), travelAt(0, chipX), z});
        }
        return world;
    }
    // Traces from where the ball stands, answering Yes to the closing question; a trace that
    // never closes is stopped after ten minutes.
    void trace() {
        op.answerSystemMessageBox(SystemAnswer::Yes);
        op.scheduleAt(now() + 600, [this] { program->scanner.stopButton(); });
        window->traceButton();
    }
    // The largest gap, in degrees, between the directions of the points seen from a centre.
    static double widestGap(const std::vector<sim::Vec3>& points, double cx, double cy) {
        std::vector<double> angles;
        for (const sim::Vec3& p : points)
            angles.push_back(std::atan2(p.y - cy, p.x - cx) * 180 / std::numbers::pi);
        std::sort(angles.begin(), angles.end());
        double gap = angles.front() + 360 - angles.back();
        for (std::size_t i = 1; i < angles.size(); ++i)
            gap = std::max(gap, angles[i] - angles[i - 1]);
        return gap;
    }
    void expectFilesHoldThePoints() {
        const std::size_t points = program->scan.scanPoints.size();
        EXPECT_EQ(countLines(workText(WorkFile::Nc), "G1X"), points);
        EXPECT_EQ(linesOf(workText(WorkFile::Txt)).size(), points);
        const std::string dxf = workText(WorkFile::Dxf);
        EXPECT_EQ(countLines(dxf, "POINT"), points);
        EXPECT_EQ(dxf.substr(dxf.size() - kDxfTrailer.size()), kDxfTrailer);
    }
};

TEST_F(TraceTest, ATraceRoundTheBossClosesWithTheQuestionOnceItMeetsItsStart) {
    ControlProgram& p = started();
    placeBall(10.85, 5.5, 1.0, false);  // beside the boss, its first touch straight at it
    trace();
    EXPECT_EQ(systemMessages(), std::vector<std::string>{ProbeScanner::kClosedQuestion});
    const std::vector<sim::Vec3> points = contacts();
    ASSERT_GT(points.size(), 10u);
    double worst = 0;
    for (const sim::Vec3& c : points)
        worst = std::max(worst, std::fabs(std::hypot(c.x - 12, c.y - 5.5) - 1 - kBallRadius));
    EXPECT_LE(worst, 6 * kCount);
    RecordProperty("trace_points", static_cast<int>(points.size()));
    RecordProperty("trace_worst_counts", std::to_string(worst / kCount));
    EXPECT_LT(widestGap(points, 12, 5.5), 5.0) << "all the way round";
    // The newest point is back among the first ones.
    const ScanPoint& newest = p.scan.scanPoints.back();
    bool near = false;
    for (std::size_t n = 1; n < 6; ++n)
        near = near || (std::fabs(p.scan.scanPoints[n].u - newest.u) < 0.01 &&
                        std::fabs(p.scan.scanPoints[n].v - newest.v) < 0.01);
    EXPECT_TRUE(near);
    expectFilesHoldThePoints();
    EXPECT_TRUE(p.scan.traceMode);
    EXPECT_TRUE(p.scan.scanUnsaved);
}

TEST_F(TraceTest, AtTheBlocksCornersATouchThatFindsNothingTurnsAndKeepsTheLastContact) {
    ControlProgram& p = started();
    // Long steps: past a corner the next touch finds nothing within its reach.
    settings().traceStepover = 0.1;
    placeBall(3.85, 5.5, 0.6, false);  // left of the block, below its top
    // Touches that found nothing: the ball came to rest a whole reach (0.2 in) from where it
    // last stood, without a contact on the way.
    int nothingFound = 0;
    sim::Vec3 rest = vm().probeCentre();
    sim::Vec3 previous = rest;
    int still = 0;
    bool touched = false;
    input.beforeQuery = [&] {
        const sim::Vec3 at = vm().probeCentre();
        touched = touched || vm().probeTouching();
        still = std::hypot(at.x - previous.x, at.y - previous.y) < 1e-5 ? still + 1 : 0;
        previous = at;
        if (still != 3) return;
        const double moved = std::hypot(at.x - rest.x, at.y - rest.y);
        if (!touched && std::fabs(moved - 0.2) < 0.005) ++nothingFound;
        rest = at;
        touched = false;
    };
    // The work origin does not change where the points lie.
    p.coordinates.workOrigin[0] = 1.5;
    p.coordinates.workOrigin[1] = -2.25;
    op.scheduleAt(now() + 120, [&p] { p.scanner.stopButton(); });
    window->traceButton();
    input.beforeQuery = nullptr;
    EXPECT_GT(nothingFound, 0) << "touches found nothing round a corner";
    RecordProperty("touches_that_found_nothing", nothingFound);
    const std::vector<sim::Vec3> points = contacts();
    ASSERT_GT(points.size(), 10u);
    // Every recorded point is a contact with the block (none where a touch found nothing),
    // and the trace went on round the corners, along more than one side.
    double worst = 0;
    std::set<int> sides;
    for (const sim::Vec3& c : points) {
        const double ex = std::max({4 - c.x, 0.0, c.x - 8});
        const double ey = std::max({4 - c.y, 0.0, c.y - 7});
        worst = std::max(worst, std::fabs(std::hypot(ex, ey) - kBallRadius));
        if (ey == 0) sides.insert(c.x < 6 ? 0 : 1);
        if (ex == 0) sides.insert(c.y < 5.5 ? 2 : 3);
    }
    EXPECT_LE(worst, 6 * kCount);
    EXPECT_GE(sides.size(), 3u);
    expectFilesHoldThePoints();
    // The files print the work coordinates: X and Y less the origin.
    const std::vector<std::string> txt = linesOf(workText(WorkFile::Txt));
    EXPECT_EQ(txt[0],
              pointsNumber(-p.scan.scanPoints[0].v) + ", " + pointsNumber(p.scan.scanPoints[0].u));
}

TEST_F(TraceTest, ATraceKeepsTheSurfaceOfTheScanBeforeItAndItsPointsReplaceTheScans) {
    ControlProgram& p = started();
    placeBall(20, 12, 0.3);
    ScanSettings& s = settings();
    s.axis1Step = s.axis2Step = 0.1;
    s.axis1Size = s.axis2Size = 0.1;
    window->scanButton();
    const std::string surface = workText(WorkFile::Stl);
    ASSERT_EQ(countLines(surface, "facet normal"), 2u);
    placeBall(10.85, 5.5, 1.0, false);
    trace();
    EXPECT_EQ(workText(WorkFile::Stl), surface);
    EXPECT_TRUE(p.scan.traceMode);
    EXPECT_EQ(p.scanView.content, PictureContent::ScanPoints);
}

TEST_F(TraceTest, EscapeEndsTheTraceAtOnceWithItsFilesWhole) {
    ControlProgram& p = started();
    placeBall(10.85, 5.5, 1.0, false);
    op.scheduleAt(now() + 5, [this] { input.escape = true; });
    window->traceButton();
    EXPECT_TRUE(systemMessages().empty()) << "the operator stopped it: nothing to ask";
    EXPECT_FALSE(p.scan.scanActive);
    EXPECT_GT(p.scan.scanPoints.size(), 2u);
    expectFilesHoldThePoints();
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NE(p.chips.readStatus(axis) & lm629::kTrajectoryComplete, 0) << axis;
    EXPECT_TRUE(p.mainWindow[ctl::kTraceButton].enabled);
}

TEST_F(TraceTest, InDemoModeTheTraceOnlyTurnsUntilStop) {
    writeConfig([](MachineConfig& c) { c.swapXY = false; });
    ControlProgram& p = make();
    test::writeText(folder / "demo.demo", "");
    runStartup(p, *window);
    p.scanSettings.settings.probeTested = 1;
    int passes = 0;
    input.beforeQuery = [&] {
        if (++passes == 500) p.scanner.stopButton();
    };
    window->traceButton();
    input.beforeQuery = nullptr;
    EXPECT_GE(passes, 500) << "the window took its events all along";
    EXPECT_TRUE(p.scan.scanPoints.empty());
    EXPECT_FALSE(p.scan.scanActive);
    EXPECT_TRUE(p.mainWindow[ctl::kTraceButton].enabled);
}

}  // namespace
}  // namespace vantor
