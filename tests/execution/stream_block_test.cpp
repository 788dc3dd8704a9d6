// The pieces of a run that need no machine: one tick's decoding with backlash, the progress
// bar, the feed override's label, the skip dialog's reading of the log.
#include <gtest/gtest.h>

#include "core/main_window_model.h"
#include "execution/current_program.h"
#include "execution/progress_bar.h"
#include "execution/run_control.h"
#include "execution/skip_dialog.h"
#include "execution/stream_block.h"

namespace vantor {
namespace {

// Keeps the low seven bits with the high bit clear, so a negative step becomes its seven-bit two's
// complement: -3 becomes 0x7D.
std::uint8_t oneByte(int value) {
    return static_cast<std::uint8_t>(value & 0x7F);
}

TEST(DecodeTick, BacklashGrowsAReversalOnceAndRoundsHalvesToEven) {
    // X only: +4, -3, -3, +1.
    StreamBlock block;
    block.axisMask = 0x01;
    block.bytes = {oneByte(4), oneByte(-3), oneByte(-3), oneByte(1)};
    // Only X has backlash here; the other three axes take none.
    const BacklashCounts backlash{2.5, 0, 0, 0};
    int marks = 0;
    auto mark = [&marks] { ++marks; };
    EXPECT_FALSE(decodeTick(block, &backlash, mark));
    EXPECT_EQ(block.targets[0], 4);
    decodeTick(block, &backlash, mark);
    EXPECT_EQ(block.targets[0], 4 - 6);  // -3 - 2.5 = -5.5, rounded to -6
    decodeTick(block, &backlash, mark);
    EXPECT_EQ(block.targets[0], 4 - 6 - 3);            // same direction: no compensation
    EXPECT_FALSE(decodeTick(block, &backlash, mark));  // +1 + 2.5 = 3.5 -> 4: moves
    EXPECT_EQ(block.targets[0], 4 - 6 - 3 + 4);
    EXPECT_EQ(marks, 0);
}

// With no backlash table, the +1 on X leaves lastDirection at -1. The marked byte calls the
// callback once and makes decodeTick return true. Once the three bytes are used, the block has no
// more ticks.
TEST(DecodeTick, WithoutBacklashTheDirectionStaysAndMarksAreReported) {
    StreamBlock block;
    block.axisMask = 0x05;                    // X and Z
    block.bytes = {0x80, 0x81, oneByte(-1)};  // X +1 with a mark, Z -1
    block.lastDirection[0] = -1;
    int marks = 0;
    EXPECT_TRUE(decodeTick(block, nullptr, [&marks] { ++marks; }));
    EXPECT_EQ(block.targets[0], 1);
    EXPECT_EQ(block.targets[2], -1);
    EXPECT_EQ(block.lastDirection[0], -1);
    EXPECT_EQ(marks, 1);
    EXPECT_FALSE(block.moreTicks());
}

// The bar's width is held between 0 and the strip's width, while the label and lastRunPercent are
// not. 1.25 gives 125% on a full strip, and -0.2 gives 0%. For 0.375 the label rounds 37.5 to 38
// but the stored figure is 37. A caption is put before the figure, yet at zero the "Preprocess
// Complete " caption is dropped.
TEST(Showpercent, LimitsTheBarButNotTheNumber) {
    MainWindowModel window;
    RunState run;
    const double strip = window[ctl::kProgressStrip].current.width;
    struct Case {
        double fraction;
        const char* caption;
        const char* label;
        double width;
        double percent;
    };
    // When no colour is passed, the bar keeps its default background, which the check after the
    // loop confirms.
    const Case cases[] = {{1.25, "", "125%", strip, 125},
                          {-0.2, "", "0%", 0, 0},
                          {0.375, "Run ", "Run 38%", strip * 0.375, 37},
                          {0, "Preprocess Complete ", "0%", 0, 0}};
    for (const Case& c : cases) {
        showpercent(window, run, c.fraction, c.caption);
        EXPECT_EQ(window[ctl::kProgressPercent].caption, c.label);
        EXPECT_DOUBLE_EQ(window[ctl::kProgressBar].current.width, c.width);
        EXPECT_EQ(run.lastRunPercent, c.percent);
    }
    EXPECT_EQ(window[ctl::kProgressBar].background, kProgressDefaultColour);
}

// Setting the same program again leaves 40% on show. A new program empties the bar, its label and
// its colour, but lastRunPercent keeps the run's 40.
TEST(ProgressBar, ANewTitleEmptiesItAndTheSameTitleLeavesIt) {
    MainWindowModel window;
    RunState run;
    setCurrentProgram(run, window, "/parts/bracket.nc");
    showpercent(window, run, 0.4, "", kProgressPreprocessColour);
    setCurrentProgram(run, window, "/parts/bracket.nc");
    EXPECT_EQ(window[ctl::kProgressPercent].caption, "40%");
    setCurrentProgram(run, window, "/parts/lid.nc");
    EXPECT_EQ(window[ctl::kProgressPercent].caption, "0%");
    EXPECT_EQ(window[ctl::kProgressBar].current.width, 0);
    EXPECT_EQ(window[ctl::kProgressBar].background, kProgressDefaultColour);
    EXPECT_EQ(run.lastRunPercent, 40) << "the run's own figure stays";
}

// The label is 886 divided by the divisor, as a rounded percent: 886/89 is 9.955, giving 100%;
// 886/59 is 15.02, giving 150%; 886/255 is 3.47, giving 35%.
TEST(FeedOverride, TheLabelIsTheDivisorsShareOf886) {
    EXPECT_EQ(RunControl::feedOverrideText(89), "100%");
    EXPECT_EQ(RunControl::feedOverrideText(59), "150%");
    EXPECT_EQ(RunControl::feedOverrideText(255), "35%");
}

TEST(SkipDialogLog, ListsThisProgramsStoppedRunsAndProposesOneLess) {
    const std::string log =
        "03-05-2003 14:07:09 START bracket.nc\r\n"
        "03-05-2003 14:08:00 ABORT bracket.nc |at 12%\r\n"
        "03-05-2003 14:09:00 RESET BRACKET.NC |at 57%\r\n"
        "03-05-2003 14:09:30 ABORT bracket2.nc |at 40%\r\n"
        "03-05-2003 14:10:00 END   bracket.nc\r\n"
        "03-05-2003 14:11:00 ABORT bracket.ncd |at 100%\r\n";
    // The program name matches without regard to case, so the upper-case RESET line is kept, but
    // bracket2.nc is not. Three lines come back with their CR LF removed, and the RESET line is
    // the second of them.
    const std::vector<std::string> runs = abortedRunsOf(log, "bracket.nc");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1], "03-05-2003 14:09:00 RESET BRACKET.NC |at 57%");
    struct Case {
        const char* line;
        std::optional<int> proposed;
    };
    // The proposal is the stopped percent minus one. 100% and 1% propose nothing, 2% proposes 1,
    // and an unreadable or missing percent proposes nothing.
    const Case cases[] = {{"x ABORT a.nc |at 57%", 56},
                          {"x ABORT a.nc |at 100%", std::nullopt},
                          {"x ABORT a.nc |at 1%", std::nullopt},
                          {"x ABORT a.nc |at 2%", 1},
                          {"x ABORT a.nc |at abc%", std::nullopt},
                          {"x ABORT a.nc", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(proposedSkipPercent(c.line), c.proposed) << c.line;
}

}  // namespace
}  // namespace vantor
