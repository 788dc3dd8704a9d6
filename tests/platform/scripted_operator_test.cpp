/*
 * Checks ScriptedOperator, a test double for operator dialogs timed by a VirtualClock. Each dialog
 * kind takes its answers from its own queue and, once that is empty, falls back to a fixed
 * default, and every dialog shown is recorded with its kind and request. Actions scheduled for a
 * clock time run from handlePendingEvents once the clock has reached it, including actions
 * scheduled by another action.
 */
#include "testing/scripted_operator.h"

#include <gtest/gtest.h>

#include "testing/virtual_clock.h"

namespace vantor {
namespace {

using Kind = ScriptedOperator::DialogKind;

TEST(ScriptedOperator, AnswersFromQueuesThenWithHarmlessDefaults) {
    VirtualClock clock;
    ScriptedOperator op(clock);
    op.answerMessageBox(MessageAnswer::Yes);
    op.answerNumericEntry("12.5");
    op.answerSystemMessageBox(SystemAnswer::Cancel);

    EXPECT_EQ(op.messageBox({.text = "Continue?", .level = MessageLevel::Question}),
              MessageAnswer::Yes);
    EXPECT_EQ(op.messageBox({.text = "Again?", .level = MessageLevel::Error}),
              MessageAnswer::No);  // queue empty: OK / No
    EXPECT_EQ(op.numericEntry({.prompt = "Jog step"}), "12.5");
    EXPECT_EQ(op.numericEntry({.prompt = "Tool"}), "");  // Cancel
    EXPECT_EQ(op.systemMessageBox({.text = "a", .buttons = SystemButtons::OkCancel}),
              SystemAnswer::Cancel);
    EXPECT_EQ(op.systemMessageBox({.text = "b", .defaultAnswer = SystemAnswer::No}),
              SystemAnswer::No);
    // Nothing was queued for the machine preset, so the default 2 comes back.
    EXPECT_EQ(op.chooseMachinePreset(), 2);

    EXPECT_EQ(op.textsOf(Kind::MessageBox), (std::vector<std::string>{"Continue?", "Again?"}));
    EXPECT_EQ(op.textsOf(Kind::NumericEntry), (std::vector<std::string>{"Jog step", "Tool"}));
    // Seven records: two message boxes, two numeric entries, two system boxes and the
    // FirstTimeSetup recorded by chooseMachinePreset.
    ASSERT_EQ(op.shown().size(), 7u);
    EXPECT_EQ(op.shown()[1].messageBox().level, MessageLevel::Error);
    EXPECT_EQ(op.shown().back().kind, Kind::FirstTimeSetup);
}

TEST(ScriptedOperator, ScheduledActionsRunFromPendingEventsWhenTheirTimeHasCome) {
    // The clock starts at 0.0, so nothing is due on the first call.
    VirtualClock clock(CalendarTime{}, 0.0);
    ScriptedOperator op(clock);
    std::vector<std::string> happened;
    op.scheduleAt(3.0, [&] { happened.push_back("stop"); });
    op.scheduleAt(1.0, [&] {
        happened.push_back("click");
        op.scheduleAt(1.5, [&] { happened.push_back("nested"); });
    });

    op.handlePendingEvents();
    EXPECT_TRUE(happened.empty());
    // At 1.2 only the click at 1.0 is due; the nested action it schedules for 1.5 is not yet.
    clock.advance(1.2);
    op.handlePendingEvents();
    EXPECT_EQ(happened, (std::vector<std::string>{"click"}));
    clock.advance(5);
    op.handlePendingEvents();
    // At 6.2 both remaining actions are due and run in time order, nested at 1.5 before stop at
    // 3.0.
    EXPECT_EQ(happened, (std::vector<std::string>{"click", "nested", "stop"}));
    // This counts the three handlePendingEvents calls, not the actions they ran.
    EXPECT_EQ(op.pendingEventCalls(), 3);
}

}  // namespace
}  // namespace vantor
