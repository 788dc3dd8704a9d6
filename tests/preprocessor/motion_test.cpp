// The motion data of generated programs, replayed the way the run loop streams it: every point
// lands where it must, no tick breaks the machine's limits, and the path stays on the program.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "tests/preprocessor/motion_checks.h"

namespace vantor::test {
namespace {

// A program generator: `unit` scales the geometry (1 for inches, 25.4 for millimetres).
using Generator = std::function<void(ProgramBuilder&, double unit)>;

void square(ProgramBuilder& p, double u) {
    p.rapid(0, 0, 0.1 * u);
    p.raw("F" + gcodeNumber(20 * u));
    p.feed(0, 0, -0.05 * u);
    p.raw("F" + gcodeNumber(60 * u));
    p.feed(1 * u, 0, -0.05 * u).feed(1 * u, 1 * u, -0.05 * u).feed(0, 1 * u, -0.05 * u);
    p.feed(0, 0, -0.05 * u);
}

void circles(ProgramBuilder& p, double u) {
    p.rapid(1 * u, 0, 0);
    p.raw("F" + gcodeNumber(60 * u));
    p.arc(false, 1 * u, 0, 0, -1 * u, 0);  // a full circle by G3
    p.arc(true, 0, -1 * u, 0, -1 * u, 0);  // then quarters by G2
    p.arc(true, -1 * u, 0, 0, 0, 1 * u);
    p.arc(true, 0, 1 * u, 0, 1 * u, 0);
    p.arc(true, 1 * u, 0, 0, 0, -1 * u);
    p.arc(false, 1.5 * u, 0.5 * u, 0, 0.5 * u, 0);  // a small half circle, counterclockwise
}

void surfacing(ProgramBuilder& p, double u) {
    auto height = [](double x, double y) { return 0.05 * std::sin(3 * x) * std::cos(2 * y); };
    p.rapid(0, 0, height(0, 0) * u);
    p.raw("F" + gcodeNumber(80 * u));
    for (int pass = 0; pass < 6; ++pass) {
        const double y = pass * 0.05;
        if (pass > 0)
            p.feed(pass % 2 == 0 ? 0 : 1 * u, y * u, height(pass % 2 == 0 ? 0 : 1, y) * u);
        for (int i = 1; i <= 100; ++i) {
            const double x = pass % 2 == 0 ? i * 0.01 : 1 - i * 0.01;
            p.feed(x * u, y * u, height(x, y) * u);
        }
    }
}

void helix(ProgramBuilder& p, double u) {
    p.rapid(0.5 * u, 0, 0);
    p.raw("F" + gcodeNumber(50 * u));
    for (int turn = 1; turn <= 3; ++turn)
        p.arc(true, 0.5 * u, 0, -0.04 * turn * u, -0.5 * u, 0);
}

void spiral(ProgramBuilder& p, double u) {
    // An Archimedean spiral of 0.0005-inch chords: a CAM system's way of writing a curve.
    double angle = 0;
    auto radiusAt = [](double a) { return 0.1 + 0.02 * a; };
    p.rapid(radiusAt(0) * u, 0, 0);
    p.raw("F" + gcodeNumber(40 * u));
    for (int i = 0; i < 3000; ++i) {
        angle += 0.0005 / radiusAt(angle);
        p.feed(radiusAt(angle) * std::cos(angle) * u, radiusAt(angle) * std::sin(angle) * u, 0);
    }
}

void linesAndArcs(ProgramBuilder& p, double u) {
    // Arcs meeting lines tangentially and at corners, with a plunge in between.
    p.rapid(0, 0, 0);
    p.raw("F" + gcodeNumber(70 * u));
    p.feed(1 * u, 0, 0);
    p.arc(false, 1.5 * u, 0.5 * u, 0, 0, 0.5 * u);      // tangent to the line before it
    p.feed(1.5 * u, 1 * u, -0.02 * u);                  // tangent again, sinking a little
    p.arc(true, 2 * u, 1 * u, -0.02 * u, 0.25 * u, 0);  // a corner into the arc
    p.feed(0, 0, 0);
}

struct MotionCase {
    const char* name;
    Generator program;
    double feedPerMinute;  // the highest F of the program, in inches
};

const MotionCase kPrograms[] = {
    {"square", square, 60}, {"circles", circles, 60}, {"surfacing", surfacing, 80},
    {"helix", helix, 50},   {"spiral", spiral, 40},   {"linesAndArcs", linesAndArcs, 70},
};

struct MachineCase {
    const char* name;
    MachineConfig (*config)();
};

// Readable parameters in test output.
void PrintTo(const MotionCase& c, std::ostream* out) {
    *out << c.name;
}
void PrintTo(const MachineCase& c, std::ostream* out) {
    *out << c.name;
}

const MachineCase kMachines[] = {
    {"inch", inchMachine}, {"swapped", swappedMachine}, {"metric", metricMachine}};

class GeneratedProgram
    : public ::testing::TestWithParam<std::tuple<MotionCase, MachineCase, const char*>> {
  protected:
    void SetUp() override {
        const auto& [program, machine, mode] = GetParam();
        config = machine.config();
        unit = config.metricUnits ? 25.4 : 1;
        std::string modeText = mode;
        if (modeText == "G64 P0.002") modeText = "G64 P" + gcodeNumber(0.002 * unit);
        builder = ProgramBuilder(std::string(config.metricUnits ? "G21" : "G20") + " G90 G17 " +
                                 modeText);
        program.program(builder, unit);
        builder.raw("M30");
        exactStop = std::string(mode) == "G61";
        if (!exactStop) tolerance = std::string(mode) == "G64" ? 0.0005 * unit : 0.002 * unit;
    }

    MachineConfig config;
    double unit = 1;
    ProgramBuilder builder;
    bool exactStop = false;
    double tolerance = 0;
};

TEST_P(GeneratedProgram, LandsExactlyStaysWithinLimitsAndOnThePath) {
    const auto& [program, machine, mode] = GetParam();
    PreprocessBench bench(config);
    const PreprocessedFiles files = bench.run(builder.text());
    ASSERT_EQ(files.outcome.exitCode, kPreprocessOk);
    const MotionReplay replay = replayMotion(files, config);
    EXPECT_FALSE(replay.neededRapidFirst);
    ASSERT_FALSE(replay.ticks.empty());

    ExpectedLimits limits;
    limits.feed = program.feedPerMinute * unit / 60;
    limits.plunge = config.cutSpeed[2] / 60;
    limits.accel = config.cutAccel[0];
    expectWithinLimits(replay, config, limits);
    expectOnPath(replay, config, builder.path(), tolerance);
    expectEndsOn(replay, config, builder.vertices().back());
    if (exactStop) expectEveryVertexLanded(replay, config, builder.vertices());
}

std::string caseName(
    const ::testing::TestParamInfo<std::tuple<MotionCase, MachineCase, const char*>>& info) {
    std::string mode = std::get<2>(info.param);
    for (char& c : mode)
        if (c == ' ' || c == '.') c = '_';
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name + "_" +
           mode;
}

INSTANTIATE_TEST_SUITE_P(Motion, GeneratedProgram,
                         ::testing::Combine(::testing::ValuesIn(kPrograms),
                                            ::testing::ValuesIn(kMachines),
                                            ::testing::Values("G61", "G64", "G64 P0.002")),
                         caseName);

}  // namespace
}  // namespace vantor::test

namespace vantor::test {
namespace {

double pathLength(const std::vector<PathSegment>& path) {
    double length = 0;
    for (const PathSegment& s : path) {
        const double dz = s.to.z - s.from.z;
        length += s.arc ? std::hypot(s.radius * s.sweep, dz)
                        : std::hypot(s.to.x - s.from.x, s.to.y - s.from.y, dz);
    }
    return length;
}

TEST(MotionPace, BlendingKeepsTheFeedWhereExactStopsCrawl) {
    // The same short-segment programs with blended corners (G64) and with a stop at every point
    // (G61): blending must come close to the time the path takes at the feed. The machine
    // accelerates hard, so that the few real corners cost next to nothing.
    struct Case {
        const char* name;
        Generator program;
        double feedPerMinute;
        double mostG64;  // the longest acceptable time, in multiples of length / feed
        double leastG61;
    };
    const Case cases[] = {
        {"surfacing", surfacing, 80, 1.15, 3},
        {"spiral", spiral, 40, 1.15, 3},
        {"circles", circles, 60, 1.1, 1.0},
    };
    for (const Case& c : cases) {
        std::array<double, 2> seconds{};
        double ideal = 0;
        for (int exact = 0; exact < 2; ++exact) {
            ProgramBuilder builder(exact ? "G21 G90 G17 G61" : "G21 G90 G17 G64");
            c.program(builder, 25.4);
            PreprocessBench bench(metricMachine());
            const auto files = bench.run(builder.text());
            seconds[exact] = files.outcome.totals.motionSeconds;
            ideal = pathLength(builder.path()) / (c.feedPerMinute * 25.4 / 60);
        }
        EXPECT_LT(seconds[0], c.mostG64 * ideal)
            << c.name << ": G64 takes " << seconds[0] << " s for an ideal " << ideal << " s";
        EXPECT_GE(seconds[1], c.leastG61 * ideal) << c.name << ": G61 takes " << seconds[1] << " s";
    }
}

}  // namespace
}  // namespace vantor::test
