// Programs written the way CAM post-processors write them (tests/corpus), preprocessed by the
// real library and run on the simulated card in virtual time, as an operator runs them: home,
// set the work origin, Preprocess, Start, resume at the optional stop. Where the axes end and how
// deep every hole and every peck goes are checked against values worked out by hand from the
// programs.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "tests/execution/run_fixture.h"

namespace vantor {
namespace {

std::string corpusProgram(const std::string& name) {
    const char* source = std::getenv("VANTOR_SOURCE_DIR");
    const std::filesystem::path folder = source != nullptr ? source : VANTOR_SOURCE_DIR_FALLBACK;
    return test::readText(folder / "tests" / "corpus" / name);
}

constexpr double kMillimetre = 1 / 25.4;  // the machine works in inches

struct Hole {
    double x, y;                  // program units, work coordinates
    std::vector<double> bottoms;  // where the drill turned back up, in order: the pecks, the bottom
};

struct CorpusCase {
    const char* file;
    double unit;  // inches per program unit
    std::vector<Hole> holes;
    // Where X, Y and Z end in work coordinates (program units); nothing: at the home reference.
    std::array<std::optional<double>, 3> end;
    std::vector<int> tools;
    int optionalStops = 0;
};

const CorpusCase kCorpus[] = {
    {"generic_mill.nc",
     kMillimetre,
     {{10, 10, {-6}}, {30, 10, {-6}}, {30, 30, {-6}}, {10, 30, {-1, -4, -7, -8}}},
     {std::nullopt, std::nullopt, std::nullopt},
     {1, 2},
     1},
    {"grbl_router.nc", kMillimetre, {{12.5, 12.5, {-3}}}, {0.0, 0.0, std::nullopt}, {}, 0},
    {"router_nospaces.nc",
     kMillimetre,
     {{15, 15, {-10}}, {45, 15, {-10}}, {45, 25, {-10}}, {30, 20, {-1, -5, -9, -12}}},
     {30.0, 20.0, std::nullopt},
     {3},
     0},
    {"inch_arcs.nc", 1.0, {{0.75, 1, {-0.15, -0.4, -0.6}}}, {3.0, 2.0, std::nullopt}, {4}, 0},
};

class CamProgramsTest : public test::RunFixture {
  protected:
    using Counts = std::array<std::int64_t, 3>;

    // Homes every axis and puts the work origin well inside the travel: 10 inches off the X
    // switch, 8 off the Y switch, 3 below the Z switch at the top.
    void homeAndSetOrigin() {
        program->manual.homeAllAxes();
        MachineCoordinates& m = program->coordinates;
        ASSERT_TRUE(m.homedAxes[0] && m.homedAxes[1] && m.homedAxes[2]);
        const std::array<double, 3> away{10, 8, 3};
        for (int axis = 0; axis < 3; ++axis) {
            const auto a = static_cast<std::size_t>(axis);
            m.workOrigin[a] = m.homeReference[a] + program->manual.backoffSign(axis) * away[a];
        }
    }

    // The counts at which the run loop puts a work position (inches) of an axis.
    std::int64_t workCounts(int axis, double inches) {
        const auto a = static_cast<std::size_t>(axis);
        const double scale = program->config().axisScale[a];
        return std::llround(scale * inches) +
               std::llround(scale * program->coordinates.workOrigin[a]);
    }
    std::int64_t homeCounts(int axis) {
        const auto a = static_cast<std::size_t>(axis);
        return std::llround(program->config().axisScale[a] * program->coordinates.homeReference[a]);
    }

    // Every position the chips are commanded to while the run polls the operator: each tick of
    // a block and each pass of a move's wait.
    void recordPositions() {
        input.beforeQuery = [this] {
            positions.push_back({desiredCounts(0), desiredCounts(1), desiredCounts(2)});
        };
    }
    // Where Z turned back up while X and Y stood at (x, y), in order (in counts; Z counts the
    // way its scale's sign says).
    std::vector<std::int64_t> turningPointsAt(std::int64_t x, std::int64_t y) {
        const std::int64_t up = program->config().axisScale[2] > 0 ? 1 : -1;
        std::vector<std::int64_t> turns;
        std::optional<std::int64_t> last;
        bool descending = false;
        for (const Counts& p : positions) {
            if (p[0] != x || p[1] != y) continue;
            if (last && up * p[2] < up * *last) descending = true;
            if (last && up * p[2] > up * *last && descending) {
                turns.push_back(*last);
                descending = false;
            }
            last = p[2];
        }
        return turns;
    }
    // Resumes every pause of the run (the optional stops) once it is up, counting them.
    void resumeEveryPause() {
        op.scheduleAt(now() + 0.05, [this] {
            const bool paused = program->run.phase == RunPhase::Paused;
            if (paused && !wasPaused) ++pauses;
            wasPaused = paused;
            if (paused) window->startButton();
            if (!runEnded) resumeEveryPause();
        });
    }
    // Once the run waits in a pause: `action`, then Resume.
    void whenPaused(std::function<void()> action) {
        op.scheduleAt(now() + 0.05, [this, action] {
            if (program->run.phase != RunPhase::Paused) return whenPaused(action);
            action();
            window->startButton();
        });
    }

    std::vector<Counts> positions;
    int pauses = 0;
    bool wasPaused = false;
    bool runEnded = false;
};

class CamCorpusTest : public CamProgramsTest, public ::testing::WithParamInterface<CorpusCase> {};

TEST_P(CamCorpusTest, RunsToItsEndWithItsHolesAtTheirDepths) {
    const CorpusCase& c = GetParam();
    started([](MachineConfig& config) {
        for (ToolEntry& tool : config.tools)
            tool.autoChange = true;  // the run loop's tool change: recorded
    });
    homeAndSetOrigin();
    ASSERT_TRUE(preprocessed(corpusProgram(c.file), c.file)) << operatorMessages().back();
    recordPositions();
    resumeEveryPause();

    window->startButton();
    runEnded = true;

    EXPECT_TRUE(logHas(std::string("END   ") + c.file));
    EXPECT_FALSE(logHas("ABORT"));
    EXPECT_EQ(machineParts.toolsChanged, c.tools);
    EXPECT_EQ(pauses, c.optionalStops);
    for (int axis = 0; axis < 3; ++axis) {
        const auto& end = c.end[static_cast<std::size_t>(axis)];
        EXPECT_EQ(desiredCounts(axis), end ? workCounts(axis, *end * c.unit) : homeCounts(axis))
            << "axis " << axis;
    }
    for (const Hole& hole : c.holes) {
        std::vector<std::int64_t> expected;
        for (double bottom : hole.bottoms)
            expected.push_back(workCounts(2, bottom * c.unit));
        EXPECT_EQ(turningPointsAt(workCounts(0, hole.x * c.unit), workCounts(1, hole.y * c.unit)),
                  expected)
            << "hole at " << hole.x << ", " << hole.y;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CamCorpusTest, ::testing::ValuesIn(kCorpus),
                         [](const ::testing::TestParamInfo<CorpusCase>& param) {
                             std::string name = param.param.file;
                             return name.substr(0, name.find('.'));
                         });

// G28 asks for the reference that homing finds: Start names the line and the axis on a machine
// that was not homed, and once Z is homed the program takes it there.
TEST_F(CamProgramsTest, AReferenceReturnNeedsTheAxisHomed) {
    started();
    ASSERT_TRUE(preprocessed("G20 G90\nG0 X0 Y0 Z-0.5\nG28 G91 Z0\nG90 G0 X1\nM30\n"));

    window->startButton();

    EXPECT_EQ(operatorMessages(),
              std::vector<std::string>{"Line 3 of bracket.nc moves to a machine position (G28 or "
                                       "G53).\r\nYou must HOME Z first."});
    EXPECT_FALSE(logHas("START bracket.nc"));
    EXPECT_EQ(program->run.phase, RunPhase::Idle);

    // X and Y unhomed do not matter: the program sends only Z to its reference.
    ASSERT_TRUE(program->manual.homeAxis(2, program->manual.backoffSign(2)).succeeded());
    program->coordinates.workOrigin[2] =
        program->coordinates.homeReference[2] + program->manual.backoffSign(2) * 3.0;
    recordPositions();

    window->startButton();

    EXPECT_TRUE(logHas("END   bracket.nc"));
    EXPECT_EQ(desiredCounts(2), homeCounts(2));
    EXPECT_EQ(desiredCounts(0), workCounts(0, 1));
    // Z went down to the program's Z-0.5 first, and from there up to the reference.
    bool reachedWorkZ = false;
    for (const Counts& p : positions)
        reachedWorkZ = reachedWorkZ || p[2] == workCounts(2, -0.5);
    EXPECT_TRUE(reachedWorkZ);
}

// G53 measures from the home reference in the program's axes, the frame the stored work offsets
// use: with swapXY the program's X is chip 1 and its Y chip 0 reversed.
class MachineCoordinatesTest : public CamProgramsTest,
                               public ::testing::WithParamInterface<bool> {};

TEST_P(MachineCoordinatesTest, G53GoesToTheHomeReferencePlusItsDistanceOnTheVeryCounts) {
    const bool swap = GetParam();
    started([swap](MachineConfig& c) { c.swapXY = swap; });
    homeAndSetOrigin();
    // Away from each switch: chip 0 by 2, chip 1 by 1, Z down by 0.5.
    const std::array<double, 3> away{2.0 * program->manual.backoffSign(0),
                                     1.0 * program->manual.backoffSign(1),
                                     0.5 * program->manual.backoffSign(2)};
    const double x = swap ? away[1] : away[0];
    const double y = swap ? -away[0] : away[1];
    std::ostringstream gcode;
    gcode << "G20 G90\nG0 X0 Y0 Z0\nG53 G0 X" << x << " Y" << y << " Z" << away[2] << "\nM30\n";
    ASSERT_TRUE(preprocessed(gcode.str()));

    window->startButton();

    EXPECT_TRUE(logHas("END   bracket.nc"));
    const MachineConfig& c = program->config();
    for (int chip = 0; chip < 3; ++chip) {
        const auto k = static_cast<std::size_t>(chip);
        EXPECT_EQ(desiredCounts(chip),
                  std::llround(c.axisScale[k] * (program->coordinates.homeReference[k] + away[k])))
            << "chip " << chip;
    }
}

INSTANTIATE_TEST_SUITE_P(SwapXY, MachineCoordinatesTest, ::testing::Bool());

// An axis that loses its home while the run waits in a pause (limits released) is not sent to a
// reference that no longer means anything: the run stops at that line.
TEST_F(CamProgramsTest, AnAxisThatLostItsHomeInAPauseStopsTheRunAtTheReferenceReturn) {
    started();
    homeAndSetOrigin();
    ASSERT_TRUE(preprocessed("G20 G90\nG0 X0 Y0 Z-0.5\nM0\nG53 G0 Z0\nG0 X1\nM30\n"));
    const std::int64_t zBefore = workCounts(2, -0.5);
    whenPaused([this] { program->manual.releaseTravelLimits(); });

    window->startButton();

    EXPECT_TRUE(logHas("CMRUN: machine position needs homed axes"));
    EXPECT_TRUE(logHas("ABORT bracket.nc"));
    const std::vector<std::string> messages = operatorMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Line 4 of bracket.nc moves to a machine position (G28 or G53).\r\nYou "
                        "must HOME Z first."),
              messages.end());
    EXPECT_EQ(desiredCounts(2), zBefore);
    EXPECT_EQ(desiredCounts(0), workCounts(0, 0));
}

}  // namespace
}  // namespace vantor
