// A drilling job of many short point-to-point ops on the simulated card in virtual time: the
// window takes its events at a human rate however short the ops, and the status line's next
// tool change and end time follow the ops.
#include <sstream>

#include <gtest/gtest.h>

#include "platform/supervised_wait.h"
#include "tests/execution/run_fixture.h"

namespace vantor {
namespace {

class DrillingRunTest : public test::RunFixture {};

TEST_F(DrillingRunTest, ShortMovesTakeTheWindowsEventsAtAHumanRate) {
    started();
    // Forty holes at 0.05 inch pitch, rapids between them, one feed plunge each.
    std::ostringstream gcode;
    gcode << "G20 G90\nG0 X0 Y0 Z0.1\n";
    for (int hole = 0; hole < 40; ++hole)
        gcode << "G0 X" << 0.05 * (hole % 10) << " Y" << 0.05 * (hole / 10) << " Z0.02\n"
              << "G1 Z-0.02 F40\nG0 Z0.02\n";
    gcode << "M30\n";
    ASSERT_TRUE(preprocessed(gcode.str(), "drill.nc"));
    const int eventsBefore = op.pendingEventCalls();
    const double start = now();

    window->startButton();

    const double seconds = now() - start;
    EXPECT_TRUE(logHas("END   drill.nc"));
    EXPECT_EQ(logCount("CMRUN: noncm move"), 81);
    // The drill ended on the last hole, raised.
    EXPECT_LE(std::abs(desiredCounts(0) - countsOf(0, 0.45)), 1);
    EXPECT_LE(std::abs(desiredCounts(1) - countsOf(1, 0.15)), 1);
    EXPECT_LE(std::abs(desiredCounts(2) - countsOf(2, 0.02)), 1);
    // Every 50 ms of the moves at most (with room for the odd extra pass); once per move and
    // poll would be several per op.
    const int events = op.pendingEventCalls() - eventsBefore;
    EXPECT_GT(events, 0);
    EXPECT_LE(events, 1.2 * seconds / kOperatorWaitEventSeconds + 2) << seconds << " s";
}

// The next tool change is shown until the change is passed, then the end time.
TEST_F(DrillingRunTest, StatusLineNamesTheNextToolChangeUntilItIsPassed) {
    started([](MachineConfig& c) { c.pauseForManualChange = false; });
    // The rapids around the change take the window's events; the blocks paint only.
    ASSERT_TRUE(
        preprocessed("G20 G90\nG0 X0 Y0 Z0\nG1 X1 F30\nG0 X3\nM6 T2\nG0 X0\nG1 X1 F30\nM30\n"));
    std::vector<std::string> shown;
    auto watch = [&](auto& self, double at) -> void {
        op.scheduleAt(at, [&, at] {
            const std::string caption = program->mainWindow[ctl::kStatusLine2].caption;
            if (shown.empty() || shown.back().substr(0, 8) != caption.substr(0, 8))
                shown.push_back(caption);
            if (program->run.phase != RunPhase::Idle) self(self, at + 0.02);
        });
    };
    watch(watch, now() + 0.02);

    window->startButton();

    EXPECT_TRUE(logHas("END   bracket.nc"));
    ASSERT_GE(shown.size(), 2u) << shown.front();
    EXPECT_EQ(shown[0].rfind("Next tool: ", 0), 0u) << shown[0];
    EXPECT_EQ(shown[1].rfind("End time: ", 0), 0u) << shown[1];
}

}  // namespace
}  // namespace vantor
