/*
 * Checks that a run's plot is read back and laid over the program's toolpath. plotOfRun builds a
 * PlotTrace from the program's feed points as chip counts with a work origin and an X lag, then
 * writes it with plotFileText and reads it back with parsePlotFileText, so every overlay test also
 * goes through the plot file's text. buildPlotOverlay then either removes the origin and aligns
 * the plot to the toolpath, or leaves it in machine coordinates with a note. A final test covers
 * the file round trip on its own.
 */
#include "preview/plot_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tests/preview/preview_fixture.h"

namespace vantor::preview {
namespace {

using test::kShowcaseProgram;
using test::PreviewFolder;

// A run's plot as the run loop writes it: the chip counts of every feed point of the program
// (the first `limit` of them: a run stopped part way), the machine's work origin added, the
// actual positions `lag` behind in X of the program.
PlotFileContents plotOfRun(const Toolpath& path, const MachineSettings& s, double originX,
                           double originY, double lag, std::size_t limit = SIZE_MAX) {
    PlotTrace trace;
    const std::array<ChipAxis, kAxisCount> chips = chipAxesOf(s);
    std::size_t index = 0;
    for (const Polyline& line : path.polylines) {
        if (line.kind != MoveKind::Feed) continue;
        for (std::uint32_t i = line.first; i < line.first + line.count; ++i, ++index) {
            // index still advances past the limit, so exactly the first `limit` feed points,
            // counted across all feed polylines, are recorded.
            if (index >= limit) continue;
            const Point3& p = path.points[i];
            // Each chip reads the program axis named in chips[chip], so with swapXY chip 0 can
            // take program Y. The program value is scaled by countsPerUnit, but the origin is
            // scaled by that axis's programAxisScale. If both were 10160, programX 1 with originX
            // 7.25 would give lround(10160 + 73660) = 83820.
            auto counts = [&](std::size_t chip, double programX) {
                const double program[2] = {programX, p[1]};
                const double origin = chip == 0 ? originX : originY;
                const double scale =
                    s.programAxisScale[static_cast<std::size_t>(chips[chip].programAxis)];
                return static_cast<std::int32_t>(std::lround(
                    chips[chip].countsPerUnit * program[chips[chip].programAxis] + origin * scale));
            };
            // The order is commanded chip 0, commanded chip 1, actual chip 0, actual chip 1. The
            // lag is always taken off program X, so it lands on whichever chip reads X.
            trace.record(
                {counts(0, p[0]), counts(1, p[0]), counts(0, p[0] - lag), counts(1, p[0] - lag)});
        }
    }
    // The scales of the program axes the two chips read are passed, so the text turns counts back
    // into units per chip.
    const std::string text =
        plotFileText(trace, s.programAxisScale[static_cast<std::size_t>(chips[0].programAxis)],
                     s.programAxisScale[static_cast<std::size_t>(chips[1].programAxis)]);
    return parsePlotFileText(text);
}

TEST(PlotOverlay, AFinishedRunsPlotLiesOnTheProgramWithItsFollowingError) {
    // Both axis layouts must align, which checks that the overlay maps chips back to the right
    // program axes.
    for (const bool swapXY : {false, true}) {
        PreviewFolder machine(swapXY);
        const auto program = machine.writeProgram("showcase.nc", kShowcaseProgram);
        const MachineSettings s = machine.settings();
        const Toolpath path = readToolpath(program, s);
        // Origin (7.25, -3.5) is far from the program, so a match near the last feed point shows
        // the origin was found and removed.
        const PlotFileContents plot = plotOfRun(path, s, 7.25, -3.5, 0.002);
        ASSERT_GT(plot.commanded.size(), 100u);
        const PlotOverlay overlay = buildPlotOverlay(plot, s, path, 0.005);
        EXPECT_TRUE(overlay.aligned) << swapXY << " " << overlay.note;
        const auto last = path.lastFeedPoint();
        ASSERT_TRUE(last);
        EXPECT_NEAR(overlay.commanded.back()[0], (*last)[0], 2e-4) << swapXY;
        EXPECT_NEAR(overlay.commanded.back()[1], (*last)[1], 2e-4) << swapXY;
        EXPECT_NEAR(overlay.actual.back()[0], (*last)[0] - 0.002, 3e-4) << swapXY;
        // Every actual point trails its commanded one by exactly 0.002 in X, so the largest and
        // mean errors should both equal the lag.
        EXPECT_NEAR(overlay.maxError, 0.002, 3e-4);
        EXPECT_NEAR(overlay.meanError, 0.002, 3e-4);
        // The midpoint is checked against the feed path itself, not just the ends.
        EXPECT_LT(distanceToFeedPath(path, overlay.commanded[overlay.commanded.size() / 2]), 2e-4);
    }
}

TEST(PlotOverlay, APlotThatDoesNotFitStaysInMachineCoordinatesAndSaysSo) {
    PreviewFolder machine;
    const MachineSettings s = machine.settings();
    const Toolpath showcase =
        readToolpath(machine.writeProgram("showcase.nc", kShowcaseProgram), s);
    const Toolpath other = readToolpath(
        machine.writeProgram("other.nc", "G0 X0 Y0\nG1 X5 Y5 F50\nG1 X9 Y0\nM30\n"), s);
    // The plot comes from a different program than the one it is overlaid on.
    const PlotOverlay overlay = buildPlotOverlay(plotOfRun(other, s, 1, 1, 0), s, showcase, 0.005);
    EXPECT_FALSE(overlay.aligned);
    EXPECT_NE(overlay.note.find("machine coordinates"), std::string::npos);
    EXPECT_FLOAT_EQ(overlay.commanded.front()[0], 1);  // the origin is not taken away

    // A run stopped part way, whose trace holds it from the start, is placed by its start.
    const PlotOverlay partial =
        buildPlotOverlay(plotOfRun(showcase, s, 1, 1, 0, 30), s, showcase, 0.005);
    EXPECT_TRUE(partial.aligned) << partial.note;
    EXPECT_NEAR(partial.commanded.front()[0], 0, 2e-4);
    // An empty plot yields an empty overlay rather than a note.
    EXPECT_TRUE(buildPlotOverlay(PlotFileContents{}, s, other, 0.005).empty());
}

TEST(PlotFile, ReadsBackWhatTheRunWrote) {
    PlotTrace trace;
    trace.record({10160, -20320, 10150, -20300});
    trace.record({10170, -20330, 10160, -20310});
    // At 10160 counts per unit, 10160 reads as 1.0 and -20320 as -2.0; the second actual X, 10160,
    // also reads 1.0.
    const PlotFileContents plot = parsePlotFileText(plotFileText(trace, 10160, 10160));
    ASSERT_EQ(plot.actual.size(), 2u);
    ASSERT_EQ(plot.commanded.size(), 2u);
    EXPECT_NEAR(plot.commanded[0].x, 1.0, 1e-9);
    EXPECT_NEAR(plot.commanded[0].y, -2.0, 1e-9);
    EXPECT_NEAR(plot.actual[1].x, 1.0, 1e-9);
    // Of these malformed and mixed lines, exactly one yields a commanded point, and parsing does
    // not fail on the rest.
    EXPECT_EQ(parsePlotFileText("G1X1Y\r\nnonsense\r\n*TARGETS\r\nG1X1.0000Y2.0000Z.001")
                  .commanded.size(),
              1u);
}

}  // namespace
}  // namespace vantor::preview
