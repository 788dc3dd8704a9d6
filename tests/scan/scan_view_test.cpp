// The scan view's logic (projection, zoom, pan, turn, fitting what it shows) and the program's
// toolpath read from its op and motion files for the backplot.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "program_files/motion_data.h"
#include "program_files/op_file.h"
#include "scan/backplot.h"
#include "scan/scan_view.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(ScanView, ZoomKeepsTheProportionsAndMovesTheCornerByATenth) {
    ScanView view;
    view.centreOrigin(1);
    EXPECT_DOUBLE_EQ(view.scale.left, -5.15);
    EXPECT_DOUBLE_EQ(view.scale.top, 10.301624 / 2);
    const int before = view.revision;
    view.zoomIn();
    EXPECT_DOUBLE_EQ(view.scale.width, 10.3 * 0.8);
    EXPECT_DOUBLE_EQ(view.scale.height, -10.301624 * 0.8);
    EXPECT_DOUBLE_EQ(view.scale.left, -5.15 + 0.1 * 10.3 * 0.8);
    EXPECT_DOUBLE_EQ(view.scale.top, 10.301624 / 2 - 0.1 * 10.301624 * 0.8);
    view.zoomOut();
    EXPECT_DOUBLE_EQ(view.scale.width, 10.3 * 0.8 * 1.2);
    EXPECT_DOUBLE_EQ(view.scale.left, -5.15 + 0.1 * 10.3 * 0.8 - 0.1 * 10.3 * 0.8 * 1.2);
    EXPECT_EQ(view.revision, before + 2);
    // In millimetres the same picture is 25.4 times as wide.
    view.centreOrigin(25.4);
    EXPECT_DOUBLE_EQ(view.scale.width, 10.3 * 25.4);
}

TEST(ScanView, DraggingPansWithThePointerAndTurnsByTheDragOverTheScale) {
    ScanView view;
    view.centreOrigin(1);
    // The pan: the drawing follows the pointer, so a point under it stays under it.
    const ScreenMapping before = screenMapping(view.scale, 400, 400);
    const PlanePoint press = before.user(100, 100);
    const PlanePoint release = before.user(160, 70);
    view.leftPress(press);
    view.leftRelease(release);
    const ScreenMapping after = screenMapping(view.scale, 400, 400);
    EXPECT_NEAR(after.pixelX(press.x), 160, 1e-9);
    EXPECT_NEAR(after.pixelY(press.y), 70, 1e-9);

    struct Turn {
        double dx, dy;
    };
    for (const Turn t : {Turn{1.5, 0}, Turn{-0.5, 2}, Turn{0, -1}}) {
        view.isoView();
        view.rightPress({0.25, -0.5});
        view.rightRelease({0.25 + t.dx, -0.5 + t.dy});
        EXPECT_NEAR(view.alpha, -kPi / 4 - t.dx / view.scale.width, 1e-12);
        EXPECT_NEAR(view.beta, kPi / 4 + t.dy / view.scale.height, 1e-12);
    }
}

TEST(ScanView, TheTopViewShowsAScanWithAxisOneAcrossAndATraceAsTheJogCrossShowsIt) {
    ScanView view;
    view.topView();
    const ViewProjection project = view.projection();
    // A 3D scan stores (axis 1, -axis 2, height): rows of equal axis 2 lie on one line across,
    // axis 1 grows to the right, the height does not show.
    for (double a2 : {0.0, 0.5}) {
        const PlanePoint left = project.stored({0, -a2, 0.3}, false);
        const PlanePoint right = project.stored({1, -a2, -0.2}, false);
        EXPECT_NEAR(left.y, right.y, 1e-12);
        EXPECT_NEAR(right.x - left.x, 1, 1e-12);
    }
    EXPECT_LT(project.stored({0, -0.5, 0}, false).y, project.stored({0, 0, 0}, false).y);
    // A trace stores (Y, -X, 0): Y across to the right, X+ downwards, as the jog buttons read.
    const PlanePoint p = project.stored({2, -3, 0}, true);
    EXPECT_NEAR(p.x, 2, 1e-12);
    EXPECT_NEAR(p.y, -3, 1e-12);
    // In the isometric view a higher point of a scan stands higher.
    view.isoView();
    EXPECT_GT(view.projection().stored({0, 0, 1}, false).y,
              view.projection().stored({0, 0, 0}, false).y);
}

TEST(ScanView, RecordedPointsKeepTheViewUntilOneFallsOutsideIt) {
    ScanView view;
    view.centreOrigin(1);
    ScanState state;
    state.startNew(false);
    view.startScan(false);
    state.record({12, -3, 0.2});
    int revision = view.revision;
    view.pointRecorded(state, 1);  // the first point: the view comes to it
    EXPECT_GT(view.revision, revision);
    EXPECT_TRUE(view.inView(view.projection().stored(state.scanPoints[0], false)));
    state.record({12.1, -3, 0.25});
    revision = view.revision;
    view.pointRecorded(state, 1);
    EXPECT_EQ(view.revision, revision) << "a point in view is only added";
    state.record({15, -6, 0.25});
    view.pointRecorded(state, 1);
    EXPECT_GT(view.revision, revision);
    for (const ScanPoint& p : state.scanPoints)
        EXPECT_TRUE(view.inView(view.projection().stored(p, false)));
}

// Op and motion files written as the preprocessor writes them.
class BackplotFiles {
  public:
    explicit BackplotFiles(const test::TempFolder& folder) : base_((folder / "part").string()) {}
    std::string program() const { return base_ + ".nc"; }

    void rapid(std::uint8_t which, std::array<double, 4> end) {
        appendOp(ops_, nonContinuousMoveOp({.which = which, .endp = end, .dist = 1, .vel = 1}));
    }
    // `ticks` ticks of the same increment per axis (X, Y, Z of the mask 7).
    void block(int ticks, std::array<int, 3> increment) {
        std::vector<std::uint8_t> bytes;
        for (int t = 0; t < ticks; ++t)
            for (int value : increment) {
                std::uint8_t sample[2];
                const std::size_t size = encodeSample(value, false, false, sample);
                bytes.insert(bytes.end(), sample, sample + size);
            }
        appendOp(ops_, valueOp(OpContinuousBlock, static_cast<std::int32_t>(bytes.size())));
        motion_.insert(motion_.end(), bytes.begin(), bytes.end());
    }
    void write(std::size_t motionBytes = SIZE_MAX) {
        std::vector<std::uint8_t> file;
        const auto header = encodeOpFileHeader({.axisMask = 7});
        file.assign(header.begin(), header.end());
        file.insert(file.end(), ops_.begin(), ops_.end());
        appendOp(file, valueOp(OpEndOfProgram, 0));
        test::writeBytes(base_ + ".BRK", file);
        motion_.resize(std::min(motionBytes, motion_.size()));
        test::writeBytes(base_ + ".CM", motion_);
    }

  private:
    std::string base_;
    std::vector<std::uint8_t> ops_;
    std::vector<std::uint8_t> motion_;
};

TEST(Backplot, ThePathFollowsTheOpsFromWhereTheToolStandsInWorkCoordinates) {
    test::TempFolder folder;
    BackplotFiles files(folder);
    files.rapid(7, {1, 2, 0.5, 0});
    files.block(1000, {20, -10, 0});  // 1000 ticks: X +20000 counts, Y -10000 counts
    files.write();
    BackplotStart start;
    start.machine = {3, 4, 1, 0};
    start.workOrigin = {1, 1, 0.25, 0};
    start.axisScale = {10000, 10000, 10000, 0};
    const ProgramPicture picture = readProgramPicture(files.program(), start, 0.01);
    ASSERT_GE(picture.path.size(), 3u);
    // View coordinates of a trace: (Y, -X, Z), work coordinates.
    const ScanPoint first = picture.path.front().at;
    EXPECT_NEAR(first.u, 3, 1e-12);
    EXPECT_NEAR(first.v, -2, 1e-12);
    EXPECT_NEAR(first.w, 0.75, 1e-12);
    EXPECT_TRUE(picture.path[1].rapid);
    EXPECT_NEAR(picture.path[1].at.u, 2, 1e-12);
    EXPECT_NEAR(picture.path[1].at.v, -1, 1e-12);
    EXPECT_NEAR(picture.path[1].at.w, 0.5, 1e-12);
    const ScanPoint last = picture.path.back().at;
    EXPECT_FALSE(picture.path.back().rapid);
    EXPECT_NEAR(last.u, 2 - 1, 1e-9);
    EXPECT_NEAR(last.v, -(1 + 2), 1e-9);
    // Thinned to the tolerance, but every vertex on the straight block.
    EXPECT_LT(picture.path.size(), 300u);
    for (std::size_t i = 2; i < picture.path.size(); ++i)
        EXPECT_NEAR(picture.path[i].at.u - 2, (picture.path[i].at.v + 1) / 2, 1e-9);
    EXPECT_NEAR(picture.bounds.minV, -3, 1e-9);

    // With the axes exchanged the program's X runs on the second chip, its Y negated on the first.
    start.swapXY = true;
    const ProgramPicture swapped = readProgramPicture(files.program(), start, 0.01);
    EXPECT_NEAR(swapped.path[1].at.u, 1, 1e-12);
    EXPECT_NEAR(swapped.path[1].at.v, 2, 1e-12);
}

TEST(Backplot, FilesCutShortOrMissingGiveWhatCouldBeRead) {
    test::TempFolder folder;
    BackplotFiles files(folder);
    files.block(100, {10, 0, 0});
    files.write(150);  // 50 of the 100 ticks
    BackplotStart start;
    start.axisScale = {1000, 1000, 1000, 0};
    const ProgramPicture picture = readProgramPicture(files.program(), start, 0.001);
    ASSERT_FALSE(picture.path.empty());
    EXPECT_NEAR(picture.path.back().at.v, -0.5, 1e-9);
    EXPECT_TRUE(readProgramPicture((folder / "none.nc").string(), start, 0.001).path.empty());
    EXPECT_TRUE(readProgramPicture((folder / "part.txt").string(), start, 0.001).path.empty());
}

TEST(Backplot, TheToolsTrailGrowsOnlyWhenItMoves) {
    ScanView view;
    view.showProgram({}, 1);
    EXPECT_EQ(view.content, PictureContent::Program);
    EXPECT_TRUE(view.toolSeenAt(1, 2, 3));
    EXPECT_FALSE(view.toolSeenAt(1, 2, 3));
    EXPECT_TRUE(view.toolSeenAt(1, 2.5, 3));
    ASSERT_EQ(view.program.trail.size(), 2u);
    EXPECT_EQ(view.program.trail[1], (ScanPoint{2.5, -1, 3}));
    view.startScan(true);
    EXPECT_EQ(view.content, PictureContent::ScanPoints);
}

}  // namespace
}  // namespace vantor
