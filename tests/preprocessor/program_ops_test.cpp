// The op file a program becomes, and where synchronized outputs land in the motion data.
#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "program_files/op_listing.h"
#include "program_files/run_time_estimate.h"
#include "tests/preprocessor/motion_checks.h"

namespace vantor::test {
namespace {

std::vector<std::string> listing(const PreprocessedFiles& files) {
    std::vector<std::string> lines;
    for (const Op& op : files.ops) {
        std::string line = opListingLine(op);
        // Block sizes depend on the planner's every decision; the tests look at the motion itself.
        if (op.code == OpContinuousBlock) line = "OP16:CMRUN";
        lines.push_back(line);
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(ProgramOps, MachineFunctionsBecomeTheirOps) {
    PreprocessBench bench(inchMachine());
    const auto files = bench.run(
        "G20 G90\n"
        "G0 X1 Y2 Z0.5\n"
        "T2 M6\n"
        "S12000\n"  // the spindle is off: kept for M3
        "M3\n"
        "M8\n"
        "G4 P1\n"
        "G4 P12.5\n"
        "M0\n"
        "G1 Z-0.1 F30\n"
        "G1 X2\n"
        "M62 P4\n"
        "G1 X3\n"
        "S15000\n"  // the spindle runs: at once
        "M9\n"
        "M5\n"
        "M30\n");
    EXPECT_EQ(listing(files),
              (Lines{"OP0:NONCM, which=7, endp(0)=1, endp(1)=2, endp(2)=0.5, endp(3)=0 , "
                     "dist=2.29128784747792, vel=3.3333333333333335",
                     "OP7:toolchange,2", "OP BB:spinrpm,12000", "OP5:spindle,1", "OP6:outputs,1",
                     "OP9:dwell,1", "OP9:dwell,5", "OP9:dwell,5", "OP9:dwell,-250",
                     "OP8:misc pause", "OP16:CMRUN", "OP BB:spinrpm,15000", "OP6:outputs,8",
                     "OP5:spindle,0", "OP255:EOF"}));
    EXPECT_EQ(files.eventLines, (Lines{"ONAT,12,4"}));
    EXPECT_EQ(files.header.formatByte, 1);
    EXPECT_EQ(files.header.axisMask, 0x05);  // the feed moves use X and Z
    EXPECT_EQ(files.header.fileSize,
              static_cast<std::int32_t>(std::filesystem::file_size(files.base + ".BRK")));
}

TEST(ProgramOps, PlacementOfAxesBeforeTheFirstBlock) {
    struct Case {
        const char* what;
        MachineConfig config;
        const char* program;
        Lines ops;
    };
    MachineConfig toOrigin = inchMachine();
    toOrigin.moveToOriginBeforeRun = true;
    MachineConfig rotary = inchMachine();
    rotary.axisScale[3] = 100;
    rotary.rotaryAxis[3] = true;
    const char* rapid = ", vel=3.3333333333333335";
    const Case cases[] = {
        {"an axis the program never placed goes where the program believes it",
         inchMachine(),
         "G0 X1 Y1\nG1 Z-0.1 F10",
         {std::string("OP0:NONCM, which=3, endp(0)=1, endp(1)=1, endp(2)=0, endp(3)=0 , "
                      "dist=1.4142135623730951") +
              rapid,
          std::string("OP0:NONCM, which=4, endp(0)=1, endp(1)=1, endp(2)=0, endp(3)=0 , dist=0") +
              rapid,
          "OP16:CMRUN", "OP255:EOF"}},
        {"move to origin before run",
         toOrigin,
         "G1 X1 F10",
         {std::string("OP0:NONCM, which=7, endp(0)=0, endp(1)=0, endp(2)=0, endp(3)=0 , dist=0") +
              rapid,
          "OP16:CMRUN", "OP255:EOF"}},
        {"a rotary A may start anywhere",
         rotary,
         "G0 X0 Y0 Z0\nG1 A90 F100",
         {std::string("OP0:NONCM, which=7, endp(0)=0, endp(1)=0, endp(2)=0, endp(3)=0 , dist=0") +
              rapid,
          "OP16:CMRUN", "OP255:EOF"}},
        {"G21 on an inch machine writes inches",
         inchMachine(),
         "G21 G0 X25.4 Y-12.7 Z2.54",
         {std::string("OP0:NONCM, which=7, endp(0)=1, endp(1)=-0.5, endp(2)=0.1, endp(3)=0 , "
                      "dist=1.1224972160321824") +
              rapid,
          "OP255:EOF"}},
        {"synchronized outputs before a rapid or the end become an outputs op",
         inchMachine(),
         "M62 P2\nG0 X1\nM62 P3\nM63 P2",
         {"OP6:outputs,2",
          std::string("OP0:NONCM, which=1, endp(0)=1, endp(1)=0, endp(2)=0, endp(3)=0 , dist=1") +
              rapid,
          "OP6:outputs,4", "OP255:EOF"}},
        {"the end switches off what the program left on",
         inchMachine(),
         "M3\nM7\nM62 P8",
         {"OP5:spindle,1", "OP6:outputs,1", "OP6:outputs,129", "OP5:spindle,0", "OP6:outputs,128",
          "OP255:EOF"}},
        {"S while the spindle runs changes its speed only when it differs",
         inchMachine(),
         "S100 M3\nS100\nS200\nM5\nS300\nS200 M4",
         {"OP BB:spinrpm,100", "OP5:spindle,1", "OP BB:spinrpm,200", "OP5:spindle,0",
          "OP5:spindle,1", "OP5:spindle,0", "OP255:EOF"}},
    };
    for (const Case& c : cases) {
        PreprocessBench bench(c.config);
        EXPECT_EQ(listing(bench.run(c.program)), c.ops) << c.what;
    }
}

TEST(ProgramOps, AMoveTooShortToMoveKeepsItsOutputsForTheNextMotion) {
    PreprocessBench bench(inchMachine());
    const auto files =
        bench.run("G0 X0 Y0 Z0\nM62 P1\nG1 X0.0000000000001 F10\nG1 X1\nM62 P2\nG1 X1\nG0 X2\n");
    EXPECT_EQ(files.eventLines, (Lines{"ONAT,2,1"}));
    EXPECT_EQ(listing(files).at(1), "OP16:CMRUN");
    EXPECT_EQ(listing(files).at(2), "OP6:outputs,3");  // P2 had no motion before the rapid
}

TEST(ProgramOps, DwellOfOneSecondEstimatesOneSecond) {
    PreprocessBench bench(inchMachine());
    const auto files = bench.run("G4 P1\n");
    EXPECT_EQ(listing(files), (Lines{"OP9:dwell,1", "OP255:EOF"}));
    std::ifstream opFile(files.base + ".BRK", std::ios::binary);
    const auto header = readOpFileHeader(opFile);
    ASSERT_TRUE(header);
    EXPECT_EQ(estimateRunSeconds(opFile, header->axisMask), 1);
}

TEST(ProgramOps, TheMaskHoldsTheAxesFeedMovesUse) {
    struct Case {
        MachineConfig config;
        const char* program;
        std::uint8_t mask;
    };
    const Case cases[] = {
        {inchMachine(), "G1 X1 Y1 F10", 0x03},
        {inchMachine(), "G1 Z-1 F10", 0x04},
        {swappedMachine(), "G1 X1 F10", 0x02},  // program X drives chip 1
        {swappedMachine(), "G1 Y1 F10", 0x01},
        {inchMachine(), "G0 X1", 0x07},  // no feed move: every present axis
        {inchMachine(), "G2 X0 Y0 I1 F10", 0x03},
    };
    for (const Case& c : cases) {
        PreprocessBench bench(c.config);
        EXPECT_EQ(bench.run(c.program).header.axisMask, c.mask) << c.program;
    }
}

TEST(ProgramOps, ASingleAxisBlockEndsWhereTheRunLoopStops) {
    // With one axis the run loop drops a final one-byte tick; the preprocessor writes it as two.
    PreprocessBench bench(inchMachine());
    for (const char* program : {"G0 X0 Y0 Z0\nG1 Z-0.0123 F10", "G0 X0 Y0 Z0\nG1 Z-1.7 F30"}) {
        const auto files = bench.run(program);
        ASSERT_EQ(files.header.axisMask, 0x04);
        const MotionReplay replay = replayMotion(files, bench.config);
        std::array<double, 4> end{0, 0, program[19] == '0' ? -0.0123 : -1.7, 0};
        EXPECT_EQ(replay.finalCounts[2], countsOfProgramPoint(bench.config, end)[2]) << program;
    }
}

TEST(ProgramOps, StreamedPointsLandOnThePointToPointCounts) {
    // Program (2, 5) by a rapid, then feed to (3, 7) and rapid back to (3, 7): the stream must
    // end on the very counts the run loop's point-to-point move computes for that point.
    MachineConfig oddScales = inchMachine();
    oddScales.axisScale = {2540.3f, -1234.567f, 3333.3f, 0};
    MachineConfig swappedOdd = swappedMachine();
    swappedOdd.axisScale = {-2540.3f, 1234.567f, -3333.3f, 0};
    for (const MachineConfig& config :
         {inchMachine(), swappedMachine(), metricMachine(), oddScales, swappedOdd}) {
        PreprocessBench bench(config);
        const auto files = bench.run(
            "G0 X2.000013 Y5.000021 Z0.300007\nG1 X3.123457 Y7.654321 Z-0.111113 F40\n"
            "G0 X3.123457 Y7.654321 Z-0.111113\n");
        const MotionReplay replay = replayMotion(files, config);
        ASSERT_EQ(replay.pointToPointCounts.size(), 2u);
        EXPECT_FALSE(replay.neededRapidFirst);
        ASSERT_FALSE(replay.ticks.empty());
        for (std::size_t chip = 0; chip < 3; ++chip)
            EXPECT_EQ(replay.ticks.back().counts[chip], replay.pointToPointCounts[1][chip])
                << "chip " << chip << (config.swapXY ? " swapped" : "");
    }
}

// The index of the last tick of the first stretch of ticks standing exactly on a program point:
// the motion comes to rest there (the ticks just before may already round to the same counts).
std::size_t lastTickOn(const MotionReplay& replay, const MachineConfig& config,
                       std::array<double, 4> point) {
    const auto counts = countsOfProgramPoint(config, point);
    auto on = [&](const ReplayedTick& t) {
        return t.counts[0] == counts[0] && t.counts[1] == counts[1] && t.counts[2] == counts[2];
    };
    std::size_t i = 0;
    while (i < replay.ticks.size() && !on(replay.ticks[i]))
        ++i;
    while (i + 1 < replay.ticks.size() && on(replay.ticks[i + 1]))
        ++i;
    return i;
}

TEST(ProgramOps, SynchronizedOutputsMarkTheFirstSampleOfTheNextMotion) {
    // A machine that accelerates hard leaves a point of rest within one tick by whole counts, so
    // the tick where the motion stopped is the last one on the corner's counts.
    PreprocessBench bench(metricMachine());
    const auto files = bench.run(
        "G21 G0 X0 Y0 Z0\n"
        "M62 P1\n"
        "G61 G1 X25 F3000\n"
        "M62 P3\n"
        "G1 Y25\n"
        "M63 P3\n"
        "M62 P2\n"
        "G1 X0\n");
    EXPECT_EQ(files.eventLines, (Lines{"ONAT,2,1", "ONAT,4,3", "OFFAT,6,3", "ONAT,7,2"}));
    const MotionReplay replay = replayMotion(files, bench.config);
    std::vector<std::pair<std::size_t, unsigned>> marks;
    for (std::size_t i = 0; i < replay.ticks.size(); ++i)
        if (replay.ticks[i].markedChips != 0) marks.emplace_back(i, replay.ticks[i].markedChips);
    const std::size_t corner1 = lastTickOn(replay, bench.config, {25, 0, 0, 0});
    const std::size_t corner2 = lastTickOn(replay, bench.config, {25, 25, 0, 0});
    ASSERT_LT(corner2, replay.ticks.size());
    using Marks = std::vector<std::pair<std::size_t, unsigned>>;
    // The mask holds X and Y (chips 0 and 1): one mark per sample, in chip order.
    EXPECT_EQ(marks, (Marks{{0, 0b01}, {corner1 + 1, 0b01}, {corner2 + 1, 0b11}}));
}

TEST(ProgramOps, MarksBeyondTheBlocksSamplesGoOnStillTicks) {
    PreprocessBench bench(inchMachine());
    const auto files =
        bench.run("G0 X0 Y0 Z0\nM62 P1\nM62 P2\nM62 P3\nM62 P4\nM62 P5\nG1 X0.0001 F60\n");
    ASSERT_EQ(files.eventLines.size(), 5u);
    const MotionReplay replay = replayMotion(files, bench.config);
    int marks = 0;
    for (const ReplayedTick& tick : replay.ticks)
        marks += std::popcount(tick.markedChips);
    EXPECT_EQ(marks, 5);
    EXPECT_EQ(replay.ticks.back().counts[0], 1);  // 0.0001 in at 10160 counts per inch
}

TEST(ProgramOps, AMarkAtABlendedCornerLiesOnTheBlend) {
    PreprocessBench bench(inchMachine());
    const auto files = bench.run("G0 X0 Y0 Z0\nG64 P0.001 G1 X1 F60\nM62 P6\nG1 Y1\n");
    const MotionReplay replay = replayMotion(files, bench.config);
    std::size_t marked = replay.ticks.size();
    for (std::size_t i = 0; i < replay.ticks.size(); ++i)
        if (replay.ticks[i].markedChips != 0) marked = i;
    ASSERT_LT(marked, replay.ticks.size());
    const auto p = programPointOfCounts(bench.config, replay.ticks[marked].counts);
    // The blend of a right angle with a 0.001 tolerance starts 0.0024 before the corner.
    EXPECT_LT(std::hypot(p[0] - 1, p[1]), 0.0025 + 1.0 / 600);
}

}  // namespace
}  // namespace vantor::test
