/*
 * Tests the plot trace and its file. PlotTrace records position entries in a ring of
 * kPlotTraceEntries slots and returns them oldest first, plotFileText turns them into G1 lines
 * with actual positions first and targets after a *TARGETS line, and writePlotFile saves that text
 * beside the program.
 */
#include "program_files/plot_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

TEST(PlotFile, ActualPositionsThenTargetsWithAlternatingZ) {
    PlotTrace trace;
    trace.record({20320, -10160, 20000, -10000});
    trace.record({40640, 0, 40000, 5});
    trace.record({0, 1, 0, 0});
    // Actual positions come from the last two fields and targets from the first two, each divided
    // by its scale and printed to four decimals: 20000 / 20320 = 0.9843 and 20320 / 20320 =
    // 1.0000; target Z alternates .001 and .002 line by line.
    EXPECT_EQ(plotFileText(trace, 20320, 10160),
              "G1X0.9843Y-0.9843\r\n"
              "G1X1.9685Y0.0005\r\n"
              "G1X0.0000Y0.0000\r\n"
              "*TARGETS\r\n"
              "G1X1.0000Y-1.0000Z.001\r\n"
              "G1X2.0000Y0.0000Z.002\r\n"
              "G1X0.0000Y0.0001Z.001\r\n");
}

TEST(PlotFile, AWrappedTraceStartsWithItsOldestEntry) {
    PlotTrace trace;
    // Three entries past capacity overwrite the three oldest, so the oldest left holds 3 and the
    // count stands at 3.
    const std::size_t total = kPlotTraceEntries + 3;
    for (std::size_t i = 0; i < total; ++i)
        trace.record({static_cast<std::int32_t>(i), 0, 0, 0});
    EXPECT_TRUE(trace.traceWrapped());
    EXPECT_EQ(trace.traceCount(), 3u);
    const auto points = trace.oldestFirst();
    ASSERT_EQ(points.size(), kPlotTraceEntries);
    for (std::size_t i = 0; i < points.size(); ++i)
        ASSERT_EQ(points[i].commandedX, static_cast<std::int32_t>(i + 3));
}

TEST(PlotFile, TheTraceWrapsAfterItsLastEntry) {
    PlotTrace trace;
    for (std::size_t i = 0; i + 1 < kPlotTraceEntries; ++i)
        trace.record({});
    EXPECT_FALSE(trace.traceWrapped());
    EXPECT_EQ(trace.traceCount(), kPlotTraceEntries - 1);
    // Filling the last slot wraps the count back to 0 and sets the wrapped flag at once.
    trace.record({});
    EXPECT_TRUE(trace.traceWrapped());
    EXPECT_EQ(trace.traceCount(), 0u);
}

TEST(PlotFile, WrittenBesideTheProgramWithTheWholePathInItsName) {
    test::TempFolder folder;
    PlotTrace trace;
    trace.record({10, 20, 10, 20});
    const std::string program = (folder / "bracket.nc").string();
    // The name keeps .nc and adds .NCP, giving bracket.nc.NCP; with scale 10 the counts 10 and 20
    // print as 1 and 2.
    EXPECT_TRUE(writePlotFile(program, trace, 10, 10).succeeded());
    EXPECT_EQ(test::readText(program + ".NCP"),
              "G1X1.0000Y2.0000\r\n*TARGETS\r\nG1X1.0000Y2.0000Z.001\r\n");
}

}  // namespace
}  // namespace vantor
