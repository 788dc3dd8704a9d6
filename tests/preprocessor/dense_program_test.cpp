// Dense CAM programs: smooth curves written as many short moves with rounded coordinates. The
// motion must treat them as the curves they describe (full feed where the curve allows it) and
// still keep every limit, stay within the tolerance of the polyline, land every point under G61
// and slow down for corners that are real.
#include <cmath>
#include <functional>
#include <numbers>

#include <gtest/gtest.h>

#include "tests/preprocessor/motion_checks.h"

namespace vantor::test {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTick = 1.0 / 600;

// Writes moves the way a CAM system does: coordinates rounded to 4 decimals in inches, to 3 in
// millimetres (`unit` 25.4), and no move that rounds to nothing.
class CamWriter {
  public:
    CamWriter(ProgramBuilder& builder, double unit) : builder_(builder), unit_(unit) {}

    double rounded(double inches) const {
        const double decimals = unit_ == 1 ? 1e4 : 1e3;
        return std::round(inches * unit_ * decimals) / decimals;
    }
    void rapid(double x, double y, double z) {
        last_ = {rounded(x), rounded(y), rounded(z)};
        builder_.rapid(last_.x, last_.y, last_.z);
    }
    void feed(double x, double y, double z) {
        const Point3 p{rounded(x), rounded(y), rounded(z)};
        if (p.x == last_.x && p.y == last_.y && p.z == last_.z) return;
        builder_.feed(p.x, p.y, p.z);
        last_ = p;
    }

  private:
    ProgramBuilder& builder_;
    double unit_;
    Point3 last_;
};

using DenseGenerator = std::function<void(CamWriter&, ProgramBuilder&, double unit)>;

// `moves` equal moves counterclockwise along the circle about (cx, cy) from angle 0 to `sweep`.
void camArc(CamWriter& cam, double cx, double cy, double radius, double sweep, int moves) {
    for (int i = 1; i <= moves; ++i) {
        const double a = sweep * i / moves;
        cam.feed(cx + radius * std::cos(a), cy + radius * std::sin(a), 0);
    }
}

// A quarter of a circle of 1 in radius in moves of 0.0012 in (under a tick at the feed).
void roundedArc(CamWriter& cam, ProgramBuilder& p, double u) {
    cam.rapid(1, 0, 0);
    p.raw("F" + gcodeNumber(60 * u));
    camArc(cam, 0, 0, 1, 0.5 * kPi, 1300);
}

// Three passes of 0.003 in moves over a wavy surface, joined by stepovers: 3D, with corners.
void roundedRaster(CamWriter& cam, ProgramBuilder& p, double u) {
    auto height = [](double x, double y) {
        return -0.02 + 0.03 * std::sin(4 * x) * std::cos(3 * y);
    };
    cam.rapid(0, 0, height(0, 0));
    p.raw("F" + gcodeNumber(80 * u));
    for (int pass = 0; pass < 3; ++pass) {
        const double y = 0.04 * pass;
        for (int i = 1; i <= 250; ++i) {
            const double x = pass % 2 == 0 ? i * 0.003 : 0.75 - i * 0.003;
            cam.feed(x, y, height(x, y));
        }
        if (pass < 2) {
            const double x = pass % 2 == 0 ? 0.75 : 0;
            for (int i = 1; i <= 10; ++i)
                cam.feed(x, y + 0.004 * i, height(x, y + 0.004 * i));
        }
    }
}

// A spiral outwards from 0.05 to 0.2 in, moves of 0.0004 in: on the inch machines tight enough
// that the acceleration, not the feed, sets the speed over its first half.
void roundedSpiral(CamWriter& cam, ProgramBuilder& p, double u) {
    auto radiusAt = [](double a) { return 0.05 + 0.15 * a / (4 * kPi); };
    cam.rapid(radiusAt(0), 0, 0);
    p.raw("F" + gcodeNumber(60 * u));
    for (double a = 0; a < 4 * kPi;) {
        a += 0.0004 / radiusAt(a);
        cam.feed(radiusAt(a) * std::cos(a), radiusAt(a) * std::sin(a), 0);
    }
}

// A whole circle of 0.25 in at 100 in/min in moves of 0.0083 in (three ticks at the feed): so
// tight that the acceleration, not the feed, sets the speed nearly all round, and so few moves
// to a chord that chords of one and two moves alternate.
void tightCircle(CamWriter& cam, ProgramBuilder& p, double u) {
    cam.rapid(0.25, 0, 0);
    p.raw("F" + gcodeNumber(100 * u));
    camArc(cam, 0, 0, 0.25, 2 * kPi, 190);
}

// Engraved letters in moves of 0.0083 in: an O of 0.15 in radius and a Z whose corners are sharp.
void letters(CamWriter& cam, ProgramBuilder& p, double u) {
    cam.rapid(0.3, 0.2, 0);
    p.raw("F" + gcodeNumber(100 * u));
    camArc(cam, 0.15, 0.2, 0.15, 2 * kPi, 113);
    const Point3 z[] = {{0.4, 0.4, 0}, {0.7, 0.4, 0}, {0.4, 0, 0}, {0.7, 0, 0}};
    cam.rapid(z[0].x, z[0].y, 0);
    for (int side = 1; side < 4; ++side) {
        const Point3 from = z[side - 1];
        const Point3 to = z[side];
        const double length = std::hypot(to.x - from.x, to.y - from.y);
        const int moves = static_cast<int>(std::ceil(length / 0.0083));
        for (int i = 1; i <= moves; ++i) {
            const double f = static_cast<double>(i) / moves;
            cam.feed(from.x + f * (to.x - from.x), from.y + f * (to.y - from.y), 0);
        }
    }
}

double pathLength(const std::vector<PathSegment>& path) {
    double length = 0;
    for (const PathSegment& s : path)
        length += std::hypot(s.to.x - s.from.x, s.to.y - s.from.y, s.to.z - s.from.z);
    return length;
}

struct DenseCase {
    const char* name;
    DenseGenerator program;
    double feedPerMinute;  // in inches
};

struct MachineCase {
    const char* name;
    MachineConfig (*config)();
};

void PrintTo(const DenseCase& c, std::ostream* out) {
    *out << c.name;
}
void PrintTo(const MachineCase& c, std::ostream* out) {
    *out << c.name;
}

const DenseCase kDense[] = {{"arc", roundedArc, 60},
                            {"raster", roundedRaster, 80},
                            {"spiral", roundedSpiral, 60},
                            {"tightCircle", tightCircle, 100},
                            {"letters", letters, 100}};
const MachineCase kMachines[] = {
    {"inch", inchMachine}, {"swapped", swappedMachine}, {"metric", metricMachine}};

class DenseProgram
    : public ::testing::TestWithParam<std::tuple<DenseCase, MachineCase, const char*>> {};

TEST_P(DenseProgram, KeepsTheLimitsTheToleranceAndEveryStop) {
    const auto& [program, machine, mode] = GetParam();
    const MachineConfig config = machine.config();
    const double unit = config.metricUnits ? 25.4 : 1;
    const std::string modeText = mode;
    ProgramBuilder builder(
        std::string(config.metricUnits ? "G21" : "G20") + " G90 G17 " +
        (modeText == "G64 P0.002" ? "G64 P" + gcodeNumber(0.002 * unit) : modeText));
    CamWriter cam(builder, unit);
    program.program(cam, builder, unit);
    builder.raw("M30");
    const bool exactStop = modeText == "G61";
    const double tolerance = exactStop ? 0 : (modeText == "G64" ? 0.0005 : 0.002) * unit;

    PreprocessBench bench(config);
    const PreprocessedFiles files = bench.run(builder.text());
    ASSERT_EQ(files.outcome.exitCode, kPreprocessOk);
    const MotionReplay replay = replayMotion(files, config);
    ASSERT_FALSE(replay.ticks.empty());
    ExpectedLimits limits;
    limits.feed = program.feedPerMinute * unit / 60;
    limits.plunge = config.cutSpeed[2] / 60;
    limits.accel = config.cutAccel[0];
    expectWithinLimits(replay, config, limits);
    expectAveragedAccelWithin(replay, config, limits.accel, 12);
    expectOnPath(replay, config, builder.path(), tolerance);
    expectEndsOn(replay, config, builder.vertices().back());
    if (exactStop) expectEveryVertexLanded(replay, config, builder.vertices());
}

std::string denseName(
    const ::testing::TestParamInfo<std::tuple<DenseCase, MachineCase, const char*>>& info) {
    std::string mode = std::get<2>(info.param);
    for (char& c : mode)
        if (c == ' ' || c == '.') c = '_';
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name + "_" +
           mode;
}

INSTANTIATE_TEST_SUITE_P(Dense, DenseProgram,
                         ::testing::Combine(::testing::ValuesIn(kDense),
                                            ::testing::ValuesIn(kMachines),
                                            ::testing::Values("G61", "G64", "G64 P0.002")),
                         denseName);

TEST(DensePace, ARoundedCurveRunsAtItsFeed) {
    // The quarter circle at 4 and 3 decimals: the radius allows the feed on the inch machine,
    // so the motion may take no longer than the path at the feed plus speeding up and slowing
    // down once (L / F + F / a), with a tenth to spare. Before, every rounded point was a corner
    // and the same program took several times as long.
    for (const bool metric : {false, true}) {
        const double unit = metric ? 25.4 : 1;
        ProgramBuilder builder(metric ? "G21 G90 G17 G64" : "G20 G90 G17 G64");
        CamWriter cam(builder, unit);
        roundedArc(cam, builder, unit);
        MachineConfig config = inchMachine();
        PreprocessBench bench(config);
        const auto files = bench.run(builder.text());
        const double feed = 60.0 / 60;
        const double accel = 0.9 * config.cutAccel[0];
        const double ideal = pathLength(builder.path()) / unit / feed + feed / accel;
        EXPECT_LT(files.outcome.totals.motionSeconds, 1.1 * ideal)
            << (metric ? "mm" : "in") << ": ideal " << ideal << " s";
    }
}

TEST(DensePace, ATightCircleRunsNearWhatItsCurvatureAllows) {
    // The circle of 0.25 in at 100 in/min, in inches and millimetres, in moves of three ticks
    // and of a third of a tick. Where the circle crosses an axis that axis carries the whole
    // centripetal acceleration, so no motion may pass there faster than sqrt(A r); elsewhere the
    // feed is a little higher. Driving all round at sqrt(A r), speeding up and slowing down
    // once at A, is within a few percent of the best. The motion may take at most 7 % longer:
    // the blends must stay close to the circle's radius, and the acceleration must be spent
    // where nothing jumps (with blends of half each move, or 10 % of A kept back everywhere,
    // it took 9 to 13 % longer).
    const MachineConfig config = inchMachine();
    const double accel = config.cutAccel[0];
    const double radius = 0.25;
    const double slowest = std::sqrt(accel * radius);
    const double reference = 2 * kPi * radius / slowest + slowest / accel;
    for (const bool metric : {false, true})
        for (const double moveLength : {0.0083, 0.0008}) {
            const double unit = metric ? 25.4 : 1;
            ProgramBuilder builder(metric ? "G21 G90 G17 G64" : "G20 G90 G17 G64");
            CamWriter cam(builder, unit);
            cam.rapid(radius, 0, 0);
            builder.raw("F" + gcodeNumber(100 * unit));
            camArc(cam, 0, 0, radius, 2 * kPi,
                   static_cast<int>(std::lround(2 * kPi * radius / moveLength)));
            PreprocessBench bench(config);
            const auto files = bench.run(builder.text());
            EXPECT_LT(files.outcome.totals.motionSeconds, 1.07 * reference)
                << (metric ? "mm" : "in") << ", moves of " << moveLength << " in";
        }
}

// The lowest speed (units per second) of the ticks within `radius` of `corner`.
double slowestNear(const MotionReplay& replay, const MachineConfig& config, const Point3& corner,
                   double radius) {
    double slowest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < replay.ticks.size(); ++i) {
        const auto p = programPointOfCounts(config, replay.ticks[i].counts);
        const auto q = programPointOfCounts(config, replay.ticks[i - 1].counts);
        if (std::hypot(p[0] - corner.x, p[1] - corner.y) > radius) continue;
        slowest = std::min(slowest, std::hypot(p[0] - q[0], p[1] - q[1]) / kTick);
    }
    return slowest;
}

TEST(DenseCorners, ASquareOfShortMovesStillSlowsAtItsCorners) {
    // Each side of a 0.5 in square written as 0.001 in moves at 4 decimals: the moves along a
    // side merge, the right angles must not. The motion passes each corner within the tolerance
    // and well below the feed, and along the sides it reaches the feed.
    ProgramBuilder builder("G20 G90 G17 G64");
    CamWriter cam(builder, 1);
    cam.rapid(0, 0, 0);
    builder.raw("F60");
    const Point3 corners[] = {{0.5, 0, 0}, {0.5, 0.5, 0}, {0, 0.5, 0}, {0, 0, 0}};
    Point3 from{0, 0, 0};
    for (const Point3& to : corners) {
        for (int i = 1; i <= 500; ++i) {
            const double f = i / 500.0;
            cam.feed(from.x + f * (to.x - from.x), from.y + f * (to.y - from.y), 0);
        }
        from = to;
    }
    const MachineConfig config = inchMachine();
    PreprocessBench bench(config);
    const auto files = bench.run(builder.text());
    const MotionReplay replay = replayMotion(files, config);
    expectOnPath(replay, config, builder.path(), 0.0005);
    ExpectedLimits limits{1, config.cutSpeed[2] / 60.0, config.cutAccel[0]};
    expectWithinLimits(replay, config, limits);
    for (std::size_t c = 0; c + 1 < std::size(corners); ++c)
        EXPECT_LT(slowestNear(replay, config, corners[c], 0.003), 0.2) << "corner " << c;
    // Mid-side at the feed, up to a count per tick of rounding (0.06 in/s).
    EXPECT_GT(slowestNear(replay, config, {0.25, 0.5, 0}, 0.01), 0.93);
}

TEST(DenseEvents, AnOutputInsideARunOfShortMovesSwitchesAtItsPoint) {
    // M62 between two moves of a dense curve: a chord starts at that point and the mark falls
    // on the middle of the blend there, within the tolerance and a tick's travel of the point.
    ProgramBuilder builder("G20 G90 G17 G64");
    CamWriter cam(builder, 1);
    cam.rapid(1, 0, 0);
    builder.raw("F60");
    const int moves = 1300;
    Point3 marked;
    for (int i = 1; i <= moves; ++i) {
        const double a = 0.5 * kPi * i / moves;
        if (i == 700) {
            builder.raw("M62 P3");
            marked = builder.vertices().back();
        }
        cam.feed(std::cos(a), std::sin(a), 0);
    }
    PreprocessBench bench(inchMachine());
    const auto files = bench.run(builder.text());
    const MotionReplay replay = replayMotion(files, bench.config);
    std::size_t tick = replay.ticks.size();
    for (std::size_t i = 0; i < replay.ticks.size(); ++i)
        if (replay.ticks[i].markedChips != 0) tick = i;
    ASSERT_LT(tick, replay.ticks.size());
    const auto p = programPointOfCounts(bench.config, replay.ticks[tick].counts);
    EXPECT_LT(std::hypot(p[0] - marked.x, p[1] - marked.y), 1.0 * kTick + 0.0005);
}

}  // namespace
}  // namespace vantor::test
