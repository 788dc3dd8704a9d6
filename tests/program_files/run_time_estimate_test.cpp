/*
 * Tests run-time estimation from op streams. estimateRunSeconds totals continuous blocks and
 * dwells from the stream's position to the end of the program, scanToNextToolChange totals only up
 * to the next tool change, and RemainingRunTime keeps both figures current as each read op is
 * passed to it. Block time depends on the block's byte count and the number of axes in the mask,
 * dwell time comes from dwellSeconds, and totals round half to even. Both scans restore the stream
 * position.
 */
#include "program_files/run_time_estimate.h"

#include <sstream>

#include <gtest/gtest.h>

#include "program_files/op_file.h"

namespace vantor {
namespace {

// Writes the ops with no header, so reading starts at the first op.
std::istringstream opStream(const std::vector<Op>& ops) {
    std::vector<std::uint8_t> bytes;
    for (const Op& op : ops)
        appendOp(bytes, op);
    return std::istringstream(std::string(bytes.begin(), bytes.end()));
}

TEST(RunTimeEstimate, BlocksCountTheirTicksAndDwellsWhatTheRunLoopWaits) {
    struct Case {
        const char* what;
        std::vector<Op> ops;
        std::uint8_t axisMask;
        long seconds;
    };
    // Block time is bytes / axes / 600: 6000 / 4 / 600 = 2.5 and 6000 / 3 / 600 = 3.33. Dwells
    // -250 and 1 give 2.5 + 1 = 3.5, which rounds to 4.
    const Case cases[] = {
        {"6000 bytes on four axes is 2.5 s, rounded to even",
         {valueOp(OpContinuousBlock, 6000)},
         0x0F,
         2},
        {"on three axes the same block is 3.33 s", {valueOp(OpContinuousBlock, 6000)}, 0x07, 3},
        {"a dwell of 300 s runs 5 s", {valueOp(OpDwell, 300)}, 0x0F, 5},
        {"a dwell of -250 runs 2.5 s", {valueOp(OpDwell, -250), valueOp(OpDwell, 1)}, 0x0F, 4},
        {"block and dwells add up",
         {valueOp(OpContinuousBlock, 6000), valueOp(OpDwell, 300), valueOp(OpDwell, -250)},
         0x0F,
         10},
        {"moves and other ops count nothing",
         {nonContinuousMoveOp({}), valueOp(OpSpindle, 1), valueOp(OpOutputs, 1),
          valueOp(OpToolChange, 2), valueOp(OpSpindleRpm, 9000), valueOp(OpMiscPause, 0)},
         0x0F,
         0},
        {"nothing after the end counts",
         {valueOp(OpEndOfProgram, 0), valueOp(OpContinuousBlock, 60000)},
         0x0F,
         0},
        {"a mask without axes gives blocks no time instead of dividing by zero",
         {valueOp(OpContinuousBlock, 6000), valueOp(OpDwell, 3)},
         0x00,
         3},
    };
    for (const Case& c : cases) {
        auto in = opStream(c.ops);
        EXPECT_EQ(estimateRunSeconds(in, c.axisMask), c.seconds) << c.what;
    }
}

TEST(RunTimeEstimate, ScansLeaveTheFileWhereTheyFoundIt) {
    auto in = opStream({valueOp(OpSpindle, 1), valueOp(OpContinuousBlock, 36000),
                        valueOp(OpToolChange, 4), valueOp(OpDwell, 2)});
    // One op is read first so the scans start mid-stream: 36000 / 3 / 600 = 20 s to the change,
    // plus the 2 s dwell after it makes 22.
    EXPECT_EQ(readOp(in).code, OpSpindle);
    EXPECT_EQ(estimateRunSeconds(in, 0x07), 22);
    const NextToolChange next = scanToNextToolChange(in, 0x07);
    EXPECT_EQ(next.tool, 4);
    EXPECT_EQ(next.seconds, 20);
    // The block still comes next, so neither scan moved the stream.
    EXPECT_EQ(readOp(in), valueOp(OpContinuousBlock, 36000));
    // Also from the end of the file, where the stream has already seen its end.
    while (readOp(in).code != OpEndOfProgram) {
    }
    EXPECT_EQ(estimateRunSeconds(in, 0x07), 0);
}

TEST(RunTimeEstimate, ToolChangeScanStopsAtTheFirstChange) {
    struct Case {
        const char* what;
        std::vector<Op> ops;
        int tool;
        long seconds;
    };
    // A result of tool 0 means no further change, so a change to tool 0 ends the scan the way the
    // end of the program does.
    const Case cases[] = {
        {"the first change ends the scan",
         {valueOp(OpDwell, 3), valueOp(OpToolChange, 5), valueOp(OpDwell, 4),
          valueOp(OpToolChange, 6)},
         5,
         3},
        {"no change: tool 0 and the whole program",
         {valueOp(OpDwell, 3), valueOp(OpDwell, 4)},
         0,
         7},
        {"a change to tool 0 reads like the end",
         {valueOp(OpDwell, 2), valueOp(OpToolChange, 0)},
         0,
         2},
    };
    for (const Case& c : cases) {
        auto in = opStream(c.ops);
        const NextToolChange next = scanToNextToolChange(in, 0x07);
        EXPECT_EQ(next.tool, c.tool) << c.what;
        EXPECT_EQ(next.seconds, c.seconds) << c.what;
    }
}

// A reader that keeps the figures as it goes shows at every op what a scan from there gives.
TEST(RunTimeEstimate, FiguresKeptAsTheOpsAreReadMatchAFreshScanAtEveryOp) {
    // On three axes: 1 s of block, 1.5 s dwell, 0.67 s block, 5 s dwell, a tiny block, 0.5 s dwell
    // and 1.33 s block total 10.0 s before the end; the ops after it count nothing.
    const std::vector<Op> ops = {valueOp(OpSpindle, 1),          valueOp(OpContinuousBlock, 1800),
                                 valueOp(OpToolChange, 0),       valueOp(OpDwell, -150),
                                 nonContinuousMoveOp({}),        valueOp(OpContinuousBlock, 1200),
                                 valueOp(OpToolChange, 3),       valueOp(OpDwell, 9),
                                 valueOp(OpContinuousBlock, 7),  valueOp(OpToolChange, 3),
                                 valueOp(OpDwell, -50),          valueOp(OpContinuousBlock, 2400),
                                 valueOp(OpEndOfProgram, 0),     valueOp(OpToolChange, 8),
                                 valueOp(OpContinuousBlock, 600)};
    // The zero mask checks that the kept figures also agree when blocks count no time.
    for (const std::uint8_t axisMask : {std::uint8_t{0x07}, std::uint8_t{0x0F}, std::uint8_t{0}}) {
        auto in = opStream(ops);
        RemainingRunTime kept(in, axisMask);
        for (std::size_t read = 0;; ++read) {
            // The fresh scans run before the next op is read, from the position the kept figures
            // describe.
            const NextToolChange scanned = scanToNextToolChange(in, axisMask);
            const NextToolChange next = kept.nextToolChange();
            EXPECT_EQ(kept.secondsToEnd(), estimateRunSeconds(in, axisMask)) << read;
            EXPECT_EQ(next.tool, scanned.tool) << read;
            EXPECT_EQ(next.seconds, scanned.seconds) << read;
            const Op op = readOp(in);
            // Each op read, the end op included, is passed on so the kept totals follow the
            // stream.
            kept.passed(op);
            if (op.code == OpEndOfProgram) break;
        }
        EXPECT_EQ(kept.secondsToEnd(), 0);
    }
    // The figures themselves, on three axes: 10 s to the end at first, 2 s to tool 3 once the
    // change to tool 0 is behind.
    auto in = opStream(ops);
    RemainingRunTime kept(in, 0x07);
    EXPECT_EQ(kept.secondsToEnd(), 10);
    for (int i = 0; i < 3; ++i)
        kept.passed(readOp(in));
    EXPECT_EQ(kept.nextToolChange().tool, 3);
    // After the change to tool 0, the 1.5 s dwell and the 0.67 s block give 2.17, rounded to 2.
    EXPECT_EQ(kept.nextToolChange().seconds, 2);
}

TEST(RunTimeEstimate, DwellValuesAndHalfEvenRounding) {
    // Positive values count as seconds and negative ones as hundredths of a second, both capped at
    // 5 s here: 7 gives 5, -250 gives 2.5 and -900 gives 5.
    EXPECT_EQ(dwellSeconds(7), 5.0);
    EXPECT_EQ(dwellSeconds(3), 3.0);
    EXPECT_EQ(dwellSeconds(-250), 2.5);
    EXPECT_EQ(dwellSeconds(-900), 5.0);
    EXPECT_EQ(dwellSeconds(0), 0.0);
    // Exact halves go to the even neighbour, so 0.5 and 2.5 round down and 1.5 and 3.5 round up.
    const std::pair<double, long> rounding[] = {{0.5, 0},  {1.5, 2},  {2.5, 2}, {3.5, 4},
                                                {2.49, 2}, {2.51, 3}, {7, 7},   {-0.5, 0}};
    for (const auto& [value, rounded] : rounding)
        EXPECT_EQ(roundHalfToEven(value), rounded);
}

}  // namespace
}  // namespace vantor
