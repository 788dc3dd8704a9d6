// Engraving a plate that is not flat: a plate tilted and bowed on the simulated machine's table,
// its 3D scan, a lettering program levelled with the scan, preprocessed by the real library and
// run in virtual time. The cut's depth along the path (the tool's commanded position against the
// plate's surface under it) holds to the programmed depth within two counts; the same program
// unlevelled misses by the plate's tilt.
//
// The first test works the scan's points out from the plate's solid, as the probe would find
// them, and writes them as the scan writes its TXT file, which keeps it quick; the second has the
// machine's own probe scan the plate through the main window and saves its points as the operator
// would.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "core/number_format.h"
#include "preprocessor/program_levelling.h"
#include "scan/points_records.h"
#include "scan/probe_scanner.h"
#include "sim/solids.h"
#include "tests/execution/run_fixture.h"

namespace vantor {
namespace {

// A plate that is the top of a ball so large it looks flat: over the few inches the program
// engraves it falls by about 0.03 inch one way and 0.01 the other (the tilt) and curves by
// another few thousandths (the bow). Its top is off to one side of the lettering, at an inch.
constexpr double kPlateRadius = 60;
const sim::Vec3 kPlateCentre{13, 10.5, 1 - kPlateRadius};

// `withProbe` false: the probe, which hangs below the spindle nose, would reach into the plate.
sim::MachineDescription machineWithPlate(bool withProbe = false) {
    sim::MachineDescription machine = test::defaultTestMachine();
    // The table and the plate; the block, boss and ball of the shipped file are taken away.
    machine.solids.erase(std::remove_if(machine.solids.begin(), machine.solids.end(),
                                        [](const sim::Solid& solid) {
                                            return !std::holds_alternative<sim::PlaneSolid>(solid);
                                        }),
                         machine.solids.end());
    machine.solids.push_back(sim::SphereSolid{kPlateCentre, kPlateRadius});
    machine.probe.present = withProbe;
    return machine;
}

// The letters "VZ" and an "O": 0.005 inch deep, at 30 inches a minute, the path held within
// 0.00005 inch (about a count) as engraving wants it: the default tolerance of corners and
// chords (0.0005 inch) alone would let the depth wander by several counts.
constexpr double kDepth = 0.005;
const char* const kLettering =
    "G20 G90 G17 G64 P0.00005\n"
    "G0 Z0.1\n"
    "G0 X0 Y1\nG1 Z-0.005 F30\nX0.5 Y0\nX1 Y1\nG0 Z0.1\n"
    "G0 X1.3 Y1\nG1 Z-0.005\nX2.1\nX1.3 Y0\nX2.1\nG0 Z0.1\n"
    "G0 X2.4 Y0.5\nG1 Z-0.005\nG2 X2.4 Y0.5 I0.4 J0\nG0 Z0.1\n"
    "M30\n";

class LevelledEngravingTest : public test::RunFixture {
  protected:
    explicit LevelledEngravingTest(const sim::MachineDescription& machine = machineWithPlate())
        : test::RunFixture(machine), description(machine) {}

    // The world position of the spindle nose when chip `chip` stands at `counts`.
    double worldOf(int chip, double counts) const {
        const auto k = static_cast<std::size_t>(chip);
        const sim::AxisDescription& axis = *description.axes[k];
        return axis.worldSign * (offset[k] + counts / axis.countsPerUnit);
    }
    int worldAxisOf(int chip) const {
        return description.axes[static_cast<std::size_t>(chip)]->worldAxis;
    }
    // The world position of a position of the program (work coordinates, inches).
    sim::Vec3 worldOfWork(double x, double y, double z) {
        double world[3] = {0, 0, 0};
        const double work[3] = {x, y, z};
        for (int chip = 0; chip < 3; ++chip)
            world[worldAxisOf(chip)] =
                worldOf(chip, static_cast<double>(workCounts(chip, work[chip])));
        return {world[0], world[1], world[2]};
    }
    std::int64_t workCounts(int axis, double inches) {
        const auto a = static_cast<std::size_t>(axis);
        const double scale = program->config().axisScale[a];
        return std::llround(scale * inches) +
               std::llround(scale * program->coordinates.workOrigin[a]);
    }

    // The plate's surface under a world point, found from the solid as a probe finds it.
    static double surfaceAt(double x, double y) {
        const sim::Solid plate = sim::SphereSolid{kPlateCentre, kPlateRadius};
        double low = 0, high = 3;  // below: inside the plate; above: clear of it
        for (int i = 0; i < 60; ++i) {
            const double mid = (low + high) / 2;
            (sim::distanceTo(plate, {x, y, mid}) == 0 ? low : high) = mid;
        }
        return (low + high) / 2;
    }

    // Notes where each chip's counts put its axis: after a homing, and again after a zeroing.
    void learnWhereTheChipsStand() {
        const sim::CardSnapshot snapshot = machine().snapshot();
        for (std::size_t k = 0; k < 3; ++k)
            offset[k] = snapshot.axes[k].position - static_cast<double>(snapshot.axes[k].actual) /
                                                        description.axes[k]->countsPerUnit;
    }
    // The chips' positions (machine units) that put the spindle nose at `nose` in the world.
    std::array<double, 3> chipPositionsFor(const sim::Vec3& nose) {
        const double world[3] = {nose.x, nose.y, nose.z};
        std::array<double, 3> positions{};
        for (int chip = 0; chip < 3; ++chip) {
            const auto k = static_cast<std::size_t>(chip);
            const sim::AxisDescription& axis = *description.axes[k];
            const double counts =
                (world[worldAxisOf(chip)] / axis.worldSign - offset[k]) * axis.countsPerUnit;
            positions[k] = counts / program->config().axisScale[k];
        }
        return positions;
    }

    // Work (0, 0) lies at world (11.5, 9.5).
    static constexpr double kOriginX = 11.5;
    static constexpr double kOriginY = 9.5;

    // Puts the work origin at the program's (0, 0) on the plate's surface, as an operator
    // touching the tool off would.
    void touchOff() {
        learnWhereTheChipsStand();
        const std::array<double, 3> origin =
            chipPositionsFor({kOriginX, kOriginY, surfaceAt(kOriginX, kOriginY)});
        for (std::size_t k = 0; k < 3; ++k)
            program->coordinates.workOrigin[k] = origin[k];
    }
    void homeAndTouchOff() {
        program->manual.homeAllAxes();
        const MachineCoordinates& m = program->coordinates;
        ASSERT_TRUE(m.homedAxes[0] && m.homedAxes[1] && m.homedAxes[2]);
        touchOff();
    }

    // The scan of the plate under the lettering (0.1 inch apart, half a step beyond it), written
    // row by row as the 3D scan writes its TXT points file.
    std::filesystem::path scanOfThePlate() {
        const SurfaceLetters letters{"X", "Y", "Z"};
        const double zeroHeight = worldOfWork(0, 0, 0).z;
        std::string text;
        for (int row = 0; row <= 12; ++row)
            for (int column = 0; column <= 34; ++column) {
                const double x = -0.1 + 0.1 * column, y = -0.1 + 0.1 * row;
                const sim::Vec3 world = worldOfWork(x, y, 0);
                text += surfacePoint(letters, x, y, surfaceAt(world.x, world.y) - zeroHeight).txt;
            }
        const std::filesystem::path scan = folder / "PLATE.TXT";
        test::writeText(scan, text);
        return scan;
    }

    // Runs `gcode` as the operator would and returns the cut's depth at every position the
    // chips were commanded to while X or Y moved below the surface: the depth the cutter goes
    // into the plate, in Z counts.
    std::vector<double> depthsOfRun(const std::string& gcode, const std::string& name) {
        EXPECT_TRUE(preprocessed(gcode, name)) << operatorMessages().back();
        std::vector<std::array<std::int64_t, 3>> commanded;
        input.beforeQuery = [&] {
            commanded.push_back({desiredCounts(0), desiredCounts(1), desiredCounts(2)});
        };
        window->startButton();
        input.beforeQuery = nullptr;
        EXPECT_TRUE(logHas("END   " + name));
        EXPECT_FALSE(logHas("ABORT"));

        const double countsPerInch = std::abs(description.axes[2]->countsPerUnit);
        std::vector<double> depths;
        for (std::size_t i = 1; i < commanded.size(); ++i) {
            const auto& p = commanded[i];
            const auto& before = commanded[i - 1];
            if (p[0] == before[0] && p[1] == before[1]) continue;  // plunging, retracting, dwelling
            double world[3] = {0, 0, 0};
            for (int chip = 0; chip < 3; ++chip)
                world[worldAxisOf(chip)] =
                    worldOf(chip, static_cast<double>(p[static_cast<std::size_t>(chip)]));
            const double depth = (surfaceAt(world[0], world[1]) - world[2]) * countsPerInch;
            if (world[2] < surfaceAt(world[0], world[1]) + 0.05) depths.push_back(depth);
        }
        return depths;
    }

    // Levels the lettering with `scan`, runs it and the unlevelled lettering: the levelled cut
    // holds the programmed depth within `counts` all along the path, the unlevelled one misses
    // by the plate's fall.
    void expectTheLevelledLetteringCutsEvenlyDeep(const std::filesystem::path& scan,
                                                  double counts) {
        test::writeText(folder / "letters.nc", kLettering);
        const LevelOutcome levelled = levelProgramFile(
            scan, folder / "letters.nc", folder / "letters-levelled.nc", {.machineMetric = false});
        ASSERT_EQ(levelled.exitCode, kPreprocessOk) << levelled.message;
        EXPECT_EQ(test::readText(folder / "letters.nc"), kLettering);

        const double countsPerInch = std::abs(description.axes[2]->countsPerUnit);
        const double programmed = kDepth * countsPerInch;  // about 102 counts
        const std::vector<double> levelledDepths =
            depthsOfRun(test::readText(folder / "letters-levelled.nc"), "letters-levelled.nc");
        ASSERT_GT(levelledDepths.size(), 100u);
        const auto [shallowest, deepest] =
            std::minmax_element(levelledDepths.begin(), levelledDepths.end());
        RecordProperty("levelled_depth_counts",
                       formatShortest(*shallowest) + " .. " + formatShortest(*deepest));
        EXPECT_GE(*shallowest, programmed - counts) << "levelled";
        EXPECT_LE(*deepest, programmed + counts) << "levelled";

        // The unlevelled program, started all the same when Start asks about it.
        op.answerMessageBox(MessageAnswer::Yes);
        const std::vector<double> plainDepths = depthsOfRun(kLettering, "letters.nc");
        ASSERT_GT(plainDepths.size(), 100u);
        const auto [plainShallowest, plainDeepest] =
            std::minmax_element(plainDepths.begin(), plainDepths.end());
        // Off by the plate's fall across the letters: well above a hundred counts somewhere, in
        // the air where the plate falls away from the touch-off point.
        EXPECT_GT(std::max(programmed - *plainShallowest, *plainDeepest - programmed), 400)
            << *plainShallowest << " .. " << *plainDeepest;
    }

    const sim::MachineDescription description;
    std::array<double, 3> offset{};
};

TEST_F(LevelledEngravingTest, TheLevelledLetteringCutsEvenlyDeepTheUnlevelledMissesByTheTilt) {
    started();
    homeAndTouchOff();
    const std::filesystem::path scan = scanOfThePlate();
    expectTheLevelledLetteringCutsEvenlyDeep(scan, 2);
}

// A levelled program names its scan in the main window; when the plate was scanned again since
// (the scan beside it changed), Start asks before cutting with the old levelling, and it asks
// before cutting the unlevelled program that a levelled one was made from.
TEST_F(LevelledEngravingTest, StartAsksWhenTheLevellingMayNotBeTheOneMeant) {
    started();
    homeAndTouchOff();
    const std::filesystem::path scan = scanOfThePlate();
    test::writeText(folder / "letters.nc", kLettering);
    ASSERT_EQ(levelProgramFile(scan, folder / "letters.nc", folder / "letters-levelled.nc",
                               {.machineMetric = false})
                  .exitCode,
              kPreprocessOk);
    ASSERT_TRUE(
        preprocessed(test::readText(folder / "letters-levelled.nc"), "letters-levelled.nc"));
    const std::string& toolTip = program->mainWindow[ctl::kProgramTitle].toolTip;
    EXPECT_NE(toolTip.find("\nLevelled with the scan PLATE.TXT ("), std::string::npos) << toolTip;

    // Scanned again: one height differs.
    const std::string before = test::readText(scan);
    test::writeText(scan, "0.0,0.0,0.0005\r\n" + before.substr(before.find('\n') + 1));
    op.answerMessageBox(MessageAnswer::No);
    window->startButton();
    ASSERT_EQ(operatorMessages().size(), 1u);
    EXPECT_EQ(operatorMessages()[0].rfind("letters-levelled.nc was levelled with the scan "
                                          "PLATE.TXT, which has changed since",
                                          0),
              0u);
    EXPECT_FALSE(logHas("START letters-levelled.nc"));
    EXPECT_EQ(program->run.phase, RunPhase::Idle);

    // The scan it was levelled with back in place: Start runs without a question.
    test::writeText(scan, before);
    window->startButton();
    EXPECT_EQ(operatorMessages().size(), 1u);
    EXPECT_TRUE(logHas("END   letters-levelled.nc"));

    // The program it was made from, chosen instead.
    ASSERT_TRUE(preprocessed(kLettering, "letters.nc"));
    op.answerMessageBox(MessageAnswer::No);
    window->startButton();
    ASSERT_EQ(operatorMessages().size(), 2u);
    EXPECT_EQ(operatorMessages()[1],
              "letters.nc is not levelled, but letters-levelled.nc was levelled from it with the "
              "scan PLATE.TXT.\r\n\r\n  Start the unlevelled program anyway?");
    EXPECT_FALSE(logHas("START letters.nc"));
    op.answerMessageBox(MessageAnswer::Yes);
    window->startButton();
    EXPECT_TRUE(logHas("END   letters.nc"));
}

// The plate's scan measured by the machine's own probe: the ball set down over the work origin
// and Z zeroed there, the 3D scan of the main window over the lettering's area, its points saved
// as a TXT file; then the tool is touched off at the same origin. The ball's offset from the
// spindle nose cancels: the scan's heights count from the ball's height at the origin.
class ProbedEngravingTest : public LevelledEngravingTest {
  protected:
    ProbedEngravingTest() : LevelledEngravingTest(machineWithPlate(true)) {}
};

TEST_F(ProbedEngravingTest, TheMachinesOwnScanLevelsTheLetteringToAnEvenDepth) {
    ControlProgram& p = started();
    p.scanSettings.settings.probeTested = 1;  // a probe test passed earlier
    p.manual.homeAllAxes();
    ASSERT_TRUE(p.coordinates.homedAxes[0] && p.coordinates.homedAxes[1] &&
                p.coordinates.homedAxes[2]);

    // The ball over the work origin (up first, over, down) a little above the plate, X, Y and
    // Z zeroed there; the probe measures the plate under it, and Z is zeroed again at the
    // height it measured: the scan's heights count from the plate at the origin.
    learnWhereTheChipsStand();
    const sim::Vec3 ball = description.probe.offset;
    const double above = surfaceAt(kOriginX, kOriginY) + description.probe.ballRadius + 0.02;
    const std::array<double, 3> over =
        chipPositionsFor({kOriginX - ball.x, kOriginY - ball.y, above - ball.z});
    ASSERT_TRUE(p.motion.moveAxisAndWait(2, 20, 2, over[2] + 0.2));
    ASSERT_TRUE(p.motion.moveXYZAndWait(20, 2, over[0], over[1], over[2] + 0.2));
    ASSERT_TRUE(p.motion.moveAxisAndWait(2, 20, 2, over[2]));
    pauseFor(clock(), 0.5);
    p.manual.zeroAxis(AxisChoice::All);
    ScanSettings& s = p.scanSettings.settings;
    s.axis1Step = s.axis2Step = 0.1;
    s.axis1Size = s.axis2Size = 0;
    s.axis3Limit = 0.5;
    s.scanSpeed = 10;  // a fine scan: the probe backs off at a tenth of it
    window->scanButton();
    ASSERT_EQ(systemMessages().back(), ProbeScanner::kCompleted);
    ASSERT_EQ(p.scan.scanPoints.size(), 1u);
    const double plateAtOrigin = p.scan.scanPoints[0].w;
    EXPECT_NEAR(plateAtOrigin, -0.02, 0.001);
    ASSERT_TRUE(p.motion.moveXYZAndWait(20, 2, 0, 0, 0));
    ASSERT_TRUE(p.motion.moveAxisAndWait(2, 20, 2, plateAtOrigin));
    // The chip zeroes where the axis stands: it is let come to rest where it was sent first.
    pauseFor(clock(), 2.0);
    ASSERT_LE(std::abs(desiredCounts(2) - actualCounts(2)), 1);
    p.manual.zeroAxis(AxisChoice::Z);

    // The grid over the lettering, half a step beyond it: 35 x 13 points 0.1 inch apart.
    s.axis1Size = 3.4;
    s.axis2Size = 1.2;
    ASSERT_TRUE(p.motion.moveAxisAndWait(2, 20, 2, 0.1));
    ASSERT_TRUE(p.motion.moveXYZAndWait(20, 2, -0.1, -0.1, 0.1));
    window->scanButton();
    ASSERT_EQ(systemMessages().back(), ProbeScanner::kCompleted);
    ASSERT_EQ(p.scan.scanPoints.size(), 35u * 13u);

    scanWindows.answers = {(folder / "PLATE.TXT").string()};
    window->fileButton();
    ASSERT_EQ(scanWindows.asked, 1);
    ASSERT_FALSE(p.scan.scanUnsaved);

    touchOff();
    // The same two counts as with the heights worked out from the solid, with little to spare:
    // each probed height (and the zero at the origin) is the encoder's count where the probe
    // opened, and the points file keeps four decimals (two counts) of it.
    expectTheLevelledLetteringCutsEvenlyDeep(folder / "PLATE.TXT", 2);
}

}  // namespace
}  // namespace vantor
