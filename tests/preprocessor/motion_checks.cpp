/*
 * Provides the test machines, the preprocessing bench and the assertions the motion tests run on a
 * replayed tick stream. A PreprocessBench writes the configuration into its temporary folder,
 * preprocesses G-code written there and reads the output files back. The caller replays them into
 * ticks and passes the replay, with the same configuration, to the expect functions. Each check
 * turns its limits into counts per tick through the axis scales and kTick, counts every failure
 * but reports only the first five, and then expects the total to be zero.
 */
#include "tests/preprocessor/motion_checks.h"

#include <cmath>

#include <gtest/gtest.h>

#include "program_files/program_files.h"
#include "program_files/ziridiv_config.h"

namespace vantor::test {

namespace {

// Length of one tick in seconds as the checks use it: a speed in units per second times kTick
// times an axis scale gives counts per tick.
constexpr double kTick = 1.0 / 600;

std::array<double, 4> pointOf(const Point3& p) {
    return {p.x, p.y, p.z, 0};
}

Point3 point3Of(const std::array<double, 4>& p) {
    return {p[0], p[1], p[2]};
}

// Speeds and accelerations shared by the inch and swapped machines, which add only their scales;
// metricMachine sets all of its own values.
MachineConfig baseMachine() {
    MachineConfig c;
    c.rapidSpeed = {200, 200, 100, 100};
    c.cutSpeed = {100, 100, 30, 100};
    c.cutAccel = {10, 10, 10, 10};
    c.rapidAccel = {20, 20, 20, 20};
    return c;
}

}  // namespace

MachineConfig inchMachine() {
    MachineConfig c = baseMachine();
    c.axisScale = {10160, -5080, -20320, 0};
    return c;
}

MachineConfig swappedMachine() {
    MachineConfig c = baseMachine();
    c.axisScale = {-20320, -10160, -20320, 0};
    c.swapXY = true;
    return c;
}

MachineConfig metricMachine() {
    MachineConfig c;
    c.metricUnits = true;
    c.axisScale = {800, 800, -800, 0};
    c.rapidSpeed = {10000, 10000, 5000, 0};
    c.cutSpeed = {6000, 6000, 3000, 0};
    c.cutAccel = {2000, 2000, 2000, 0};
    c.rapidAccel = {3000, 3000, 3000, 0};
    return c;
}

PreprocessBench::PreprocessBench(const MachineConfig& machine) : config(machine) {
    // EXPECT rather than ASSERT, so a failed write is reported but the bench is still built.
    EXPECT_TRUE(writeZiridivConfig(folder.path(), config).succeeded());
}

std::string PreprocessBench::programPath(const std::string& name) const {
    return (folder / name).string();
}

PreprocessedFiles PreprocessBench::run(const std::string& gcode, const std::string& name) {
    writeText(folder / name, gcode);
    const PreprocessOutcome outcome = preprocessProgram(programPath(name), folder.path(), {});
    EXPECT_EQ(outcome.exitCode, kPreprocessOk) << outcome.message;
    // The base name of the program path selects the output files that readPreprocessedFiles opens.
    return readPreprocessedFiles(outcome, *programBaseName(programPath(name)));
}

void expectWithinLimits(const MotionReplay& replay, const MachineConfig& config,
                        const ExpectedLimits& limits) {
    int failures = 0;
    std::array<int, 4> previous{};
    std::size_t block = static_cast<std::size_t>(-1);
    // Checks one increment against the one before it. With scale 10160 and a feed of 1 unit/s the
    // speed bound is 10160/600 ≈ 16.9 counts plus one, so 17 passes and 18 fails; with an
    // acceleration of 10 the change bound is 10/360000 × 10160 ≈ 0.28 plus two, so a change of 3
    // counts fails.
    auto check = [&](std::size_t index, std::size_t chip, int increment, int before) {
        const double scale = std::fabs(config.axisScale[chip]);
        // Chip 2 is held to the lower of the feed and the plunge speed.
        const double speed = chip == 2 ? std::min(limits.feed, limits.plunge) : limits.feed;
        const bool tooFast = std::abs(increment) > speed * kTick * scale + 1;
        const bool tooSudden =
            std::abs(increment - before) >= limits.accel * kTick * kTick * scale + 2;
        // Every failure is counted, but only the first five are reported.
        if ((tooFast || tooSudden) && ++failures <= 5)
            ADD_FAILURE() << "tick " << index << " chip " << chip << ": increment " << increment
                          << " after " << before << (tooFast ? " exceeds the speed" : "")
                          << (tooSudden ? " exceeds the acceleration" : "");
    };
    for (std::size_t i = 0; i < replay.ticks.size(); ++i) {
        const ReplayedTick& tick = replay.ticks[i];
        // Blocks start and end at rest, so at a new block the previous block's last increment is
        // checked as a step down to zero, and previous is cleared so the new block's first
        // increment is checked as a step up from zero.
        if (tick.block != block) {
            if (i > 0)
                for (std::size_t chip = 0; chip < 4; ++chip)
                    check(i, chip, 0, previous[chip]);
            previous = {};
            block = tick.block;
        }
        // The tick's combined move along the path, in program units, over all chips that have a
        // scale.
        double distance2 = 0;
        for (std::size_t chip = 0; chip < 4; ++chip) {
            check(i, chip, tick.increments[chip], previous[chip]);
            if (config.axisScale[chip] != 0) {
                const double units = tick.increments[chip] / config.axisScale[chip];
                distance2 += units * units;
            }
        }
        // Slack of one count on each scaled chip, combined as a diagonal, because each increment
        // may be up to a count off.
        double slack2 = 0;
        for (std::size_t chip = 0; chip < 4; ++chip)
            if (config.axisScale[chip] != 0)
                slack2 += 1 / (config.axisScale[chip] * config.axisScale[chip]);
        if (std::sqrt(distance2) > limits.feed * kTick + std::sqrt(slack2) && ++failures <= 5)
            ADD_FAILURE() << "tick " << i << " moves faster than the feed along the path";
        previous = tick.increments;
    }
    // The motion must also end at rest: the last increments are checked against a stop within one
    // tick.
    for (std::size_t chip = 0; chip < 4; ++chip)
        check(replay.ticks.size(), chip, 0, previous[chip]);
    EXPECT_EQ(failures, 0);
}

void expectAveragedAccelWithin(const MotionReplay& replay, const MachineConfig& config,
                               double accel, int window) {
    int failures = 0;
    const auto n = static_cast<long>(replay.ticks.size());
    // Time in seconds between the middle position and each outer one.
    const double span = window * kTick;
    for (std::size_t chip = 0; chip < 4; ++chip) {
        const double scale = std::fabs(config.axisScale[chip]);
        if (scale == 0) continue;
        // The second difference of positions span apart is about accel × span². For example,
        // window 30, accel 10 and scale 10160 give 0.05² × 10 × 10160 = 254 counts, plus two for
        // rounding.
        const double allowed = accel * span * span * scale + 2;
        // Only ticks with a full window on both sides are checked, so a replay of 2 × window ticks
        // or fewer checks nothing.
        for (long i = window; i + window < n; ++i) {
            // Only within one block: blocks start and end at rest, apart from each other.
            const auto& before = replay.ticks[static_cast<std::size_t>(i - window)];
            const auto& after = replay.ticks[static_cast<std::size_t>(i + window)];
            // Block indices only grow along the ticks, so equal blocks at both ends put the middle
            // tick in that block as well.
            if (before.block != after.block) continue;
            const long long second = after.counts[chip] -
                                     2 * replay.ticks[static_cast<std::size_t>(i)].counts[chip] +
                                     before.counts[chip];
            if (static_cast<double>(std::llabs(second)) > allowed && ++failures <= 5)
                ADD_FAILURE() << "tick " << i << " chip " << chip << ": " << second
                              << " counts of second difference over " << window
                              << " ticks, allowed " << allowed;
        }
    }
    EXPECT_EQ(failures, 0);
}

void expectOnPath(const MotionReplay& replay, const MachineConfig& config,
                  const std::vector<PathSegment>& path, double tolerance) {
    // Half a count on each scaled chip among the first three, combined into the largest rounding
    // error of a tick's position.
    double halfCount2 = 0;
    for (std::size_t chip = 0; chip < 3; ++chip)
        if (config.axisScale[chip] != 0)
            halfCount2 += 0.25 / (config.axisScale[chip] * config.axisScale[chip]);
    // The 1e-12 absorbs floating-point error in the distance.
    const double allowed = tolerance + std::sqrt(halfCount2) + 1e-12;
    std::size_t segment = 0;
    int failures = 0;
    for (std::size_t i = 0; i < replay.ticks.size(); ++i) {
        const Point3 p = point3Of(programPointOfCounts(config, replay.ticks[i].counts));
        // The motion runs along the path: look from the segment matched last, a stretch ahead.
        double best = std::numeric_limits<double>::infinity();
        std::size_t bestSegment = segment;
        // The match never moves back and looks at most 400 segments ahead, so a tick near an
        // earlier segment is measured only against later ones.
        for (std::size_t s = segment; s < path.size() && s < segment + 400; ++s) {
            const double d = distanceToSegment(p, path[s]);
            if (d < best) best = d, bestSegment = s;
        }
        segment = bestSegment;
        if (best > allowed && ++failures <= 5)
            ADD_FAILURE() << "tick " << i << " at (" << p.x << ", " << p.y << ", " << p.z
                          << ") lies " << best << " from the path (allowed " << allowed << ")";
    }
    EXPECT_EQ(failures, 0);
}

void expectEveryVertexLanded(const MotionReplay& replay, const MachineConfig& config,
                             const std::vector<Point3>& vertices) {
    // tick is not reset between vertices, so vertices must be landed in order, and one tick can
    // satisfy consecutive equal vertices.
    std::size_t tick = 0;
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        const auto expected = countsOfProgramPoint(config, pointOf(vertices[v]));
        auto same = [&](const ReplayedTick& t) {
            for (std::size_t chip = 0; chip < 3; ++chip)
                if (config.axisScale[chip] != 0 && t.counts[chip] != expected[chip]) return false;
            return true;
        };
        while (tick < replay.ticks.size() && !same(replay.ticks[tick]))
            ++tick;
        // ASSERT returns from the function at the first vertex that is never landed, so later
        // vertices go unchecked.
        ASSERT_LT(tick, replay.ticks.size())
            << "vertex " << v << " (" << vertices[v].x << ", " << vertices[v].y << ", "
            << vertices[v].z << ") is never landed on exactly";
    }
}

void expectEndsOn(const MotionReplay& replay, const MachineConfig& config, const Point3& point) {
    // Returns early on an empty replay, so back() is never reached.
    ASSERT_FALSE(replay.ticks.empty());
    const auto expected = countsOfProgramPoint(config, pointOf(point));
    for (std::size_t chip = 0; chip < 3; ++chip)
        EXPECT_EQ(replay.ticks.back().counts[chip], expected[chip]) << "chip " << chip;
}

}  // namespace vantor::test
