/*
 * Tests OperatorDialogs against a ScriptedOperator, which records every box it is shown and
 * replies with queued answers. The dialogs, the event log and the run state are all wired to one
 * virtual clock. The dialogs hold the fixture's run state and window model, so a test changes run
 * fields and then checks what the next box looks like. It also checks what reaches log.dat and
 * which label captions change. Free functions for box layout, key mapping and numeric-key
 * filtering are tested on their own.
 */
#include "core/operator_dialogs.h"

#include <gtest/gtest.h>

#include "testing/scripted_operator.h"
#include "testing/virtual_clock.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

class OperatorDialogsTest : public ::testing::Test {
  protected:
    test::TempFolder folder;
    // The clock starts at a fixed calendar time with no elapsed seconds, so the timestamp on every
    // log line is known in advance.
    VirtualClock clock{CalendarTime{2003, 3, 5, 14, 7, 9}, 0.0};
    ScriptedOperator op{clock};
    EventLog log{folder.path(), clock, [] { return false; }};
    RunState run;
    MainWindowModel window;
    AppIdentity identity;
    OperatorDialogs dialogs{op, log, run, window, identity};

    // Use only after at least one box has been shown, because it reads the last entry of the
    // recorded list.
    const MessageBoxRequest& lastBox() const { return op.shown().back().messageBox(); }
    // The event log writes log.dat in the temporary folder. Reading the whole file lets a test
    // check exact framing or that some text is absent.
    std::string logText() const { return test::readText(folder / "log.dat"); }
};

TEST_F(OperatorDialogsTest, ButtonsAndCaptionFollowLevelRunAndToolChange) {
    using L = MessageLevel;
    struct Case {
        L level;
        RunPhase phase;
        bool toolChange;
        bool yes, cancel;
        std::string caption;
    };
    // From the table: the caption is "ERROR" only for errors. The No button is always visible.
    // Cancel is hidden only for notices. Yes is hidden for notices, for an error while the run is
    // Running and for any question during a tool change.
    const Case cases[] = {
        {L::Notice, RunPhase::Idle, false, false, false, "Vantor Zephrinax"},
        {L::Question, RunPhase::Idle, false, true, true, "Vantor Zephrinax"},
        {L::Error, RunPhase::Idle, false, true, true, "ERROR"},
        {L::Error, RunPhase::Running, false, false, true, "ERROR"},  // during a run: no "Yes"
        {L::Error, RunPhase::Paused, false, true, true, "ERROR"},
        {L::Question, RunPhase::Running, false, true, true, "Vantor Zephrinax"},
        {L::Question, RunPhase::Idle, true, false, true, "Vantor Zephrinax"},  // tool change
    };
    // The dialogs read the phase and tool-change flag when a box is shown. Each case sets them
    // just before showing its message, and a case carries no state over to the next.
    for (const Case& c : cases) {
        run.phase = c.phase;
        run.toolChangeInProgress = c.toolChange;
        dialogs.showMarkedMessage("~x", c.level);
        SCOPED_TRACE(static_cast<int>(c.level));
        EXPECT_EQ(lastBox().yesVisible, c.yes);
        EXPECT_TRUE(lastBox().noVisible);
        EXPECT_EQ(lastBox().cancelVisible, c.cancel);
        EXPECT_EQ(lastBox().caption, c.caption);
        EXPECT_EQ(lastBox().level, c.level);
    }
}

// An unmarked message is logged between a level header line and an END line, with CRLF endings and
// a blank line after the text. The scripted Cancel answer is returned to the caller. While idle,
// an error does not request a stop.
TEST_F(OperatorDialogsTest, MessagesAreLoggedUnlessMarkedAndStopARun) {
    op.answerMessageBox(MessageAnswer::Cancel);
    EXPECT_EQ(dialogs.showOperatorMessage("M1 POSITION ERROR.\r\nSecond", MessageLevel::Error),
              MessageAnswer::Cancel);
    EXPECT_EQ(logText(),
              "03-05-2003 14:07:09 ERROR:\r\nM1 POSITION ERROR.\r\nSecond\r\n\r\n"
              "03-05-2003 14:07:09 END ERROR\r\n");
    EXPECT_FALSE(run.stopRequested);

    // A leading "~" is stripped from the shown text. It makes the box enlarged and keeps the
    // message out of the log. lineBreaks counts the CRLF pairs, here one.
    dialogs.showMarkedMessage("~BIG\r\nTEXT", MessageLevel::Notice);
    EXPECT_EQ(lastBox().text, "BIG\r\nTEXT");
    EXPECT_TRUE(lastBox().enlarged);
    EXPECT_EQ(lastBox().lineBreaks, 1);
    EXPECT_EQ(logText().find("BIG"), std::string::npos);

    // The EnlargedUnlogged style gives the same result as the "~" marker without changing the
    // text.
    dialogs.showOperatorMessage("MORE", MessageLevel::Notice, MessageStyle::EnlargedUnlogged);
    EXPECT_TRUE(lastBox().enlarged);
    EXPECT_EQ(logText().find("MORE"), std::string::npos);

    // A message shown while Running, or during a tool change, sets stopRequested. The flag is
    // cleared by hand so that the paused case can prove it stays false.
    run.phase = RunPhase::Running;
    dialogs.showMarkedMessage("~during a run", MessageLevel::Notice);
    EXPECT_TRUE(run.stopRequested);
    run.stopRequested = false;
    run.phase = RunPhase::Paused;  // waiting for Resume: a message does not stop it
    dialogs.showMarkedMessage("~while paused", MessageLevel::Notice);
    EXPECT_FALSE(run.stopRequested);
    run.phase = RunPhase::Idle;
    run.toolChangeInProgress = true;
    dialogs.showMarkedMessage("~during a tool change", MessageLevel::Question);
    EXPECT_TRUE(run.stopRequested);
}

// With the enlarged layout, the label top depends on the number of line breaks: 1 to 4 breaks give
// 1400, 1200, 900 and 600. Zero or five breaks fall back to the normal top. Enlarging also widens
// the window and label by 3000 and makes the window 1500 taller. The middle button moves 1500
// right, half the extra width, and 1500 down.
TEST(MessageBoxLayout, EnlargedTextTopFollowsTheLineCount) {
    const MessageBoxLayout normal = messageBoxLayout(3, false);
    struct Case {
        int lineBreaks;
        double top;
    };
    for (const Case c : {Case{0, normal.label.top}, Case{1, 1400}, Case{2, 1200}, Case{3, 900},
                         Case{4, 600}, Case{5, normal.label.top}}) {
        EXPECT_EQ(messageBoxLayout(c.lineBreaks, true).label.top, c.top) << c.lineBreaks;
    }
    const MessageBoxLayout big = messageBoxLayout(0, true);
    EXPECT_EQ(big.window.width, normal.window.width + 3000);
    EXPECT_EQ(big.window.height, normal.window.height + 1500);
    EXPECT_EQ(big.label.width, normal.label.width + 3000);
    EXPECT_EQ(big.buttons[1].left, normal.buttons[1].left + 1500);
    EXPECT_EQ(big.buttons[1].top, normal.buttons[1].top + 1500);
}

// Enter gives Yes only when Yes is visible, otherwise No. "y" behaves the same way, and the 'Y'
// case shows an upper-case letter maps like it. Escape and "n" give No, "c" gives Cancel, and any
// other letter gives no choice (nullopt), so the box stays open.
TEST(MessageBoxKeys, EnterYEscapeNAndC) {
    struct Case {
        DialogKey key;
        char letter;
        bool yesVisible;
        std::optional<MessageAnswer> choice;
    };
    using A = MessageAnswer;
    const Case cases[] = {
        {DialogKey::Enter, 0, true, A::Yes},
        {DialogKey::Enter, 0, false, A::No},  // a notice: OK
        {DialogKey::Other, 'y', true, A::Yes},
        {DialogKey::Other, 'Y', false, A::No},
        {DialogKey::Escape, 0, true, A::No},
        {DialogKey::Other, 'n', true, A::No},
        {DialogKey::Other, 'c', false, A::Cancel},  // Cancel although no Cancel button is shown
        {DialogKey::Other, 'q', true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageBoxKeyChoice(c.key, c.letter, c.yesVisible, true), c.choice) << c.letter;
}

// Only digits, the point and backspace are accepted. Signs, letters including an exponent "e",
// commas and spaces are refused. askNumber trims the typed text, returns it and keeps it as
// inputResult. It also writes the value to the speed label chosen by the request's tag.
TEST_F(OperatorDialogsTest, NumericEntryKeepsDigitsAndPointAndFormatsSpeedLabels) {
    for (char key : std::string("0123456789.\b"))
        EXPECT_TRUE(numericEntryAccepts(key)) << key;
    for (char key : std::string("-+aZe, "))
        EXPECT_FALSE(numericEntryAccepts(key)) << key;

    op.answerNumericEntry(" 12.5 ");
    EXPECT_EQ(dialogs.askNumber({.prompt = "Enter the new Jog Step", .tag = "3"}), "12.5");
    EXPECT_EQ(dialogs.inputResult(), "12.5");
    EXPECT_EQ(window["Label5_3"].caption, "12.5");

    struct Case {
        std::string tag, typed, label;
    };
    // From the cases, tag 3 keeps up to the typed decimals but at least one, so 10 shows as
    // "10.0". Tags 1 and 2 show one decimal, so 99.94 becomes "99.9". Tag 0 shows the whole
    // number.
    const Case cases[] = {{"3", "0.25", "0.25"},
                          {"3", "10", "10.0"},
                          {"0", "150", "150"},
                          {"1", "99.94", "99.9"},
                          {"2", "5", "5.0"}};
    for (const Case& c : cases) {
        op.answerNumericEntry(c.typed);
        dialogs.askNumber({.tag = c.tag});
        // The tag's single digit indexes kSpeedValues, so "3" selects the same label as "Label5_3"
        // above. This conversion needs single-digit tags.
        EXPECT_EQ(window[ctl::kSpeedValues[c.tag[0] - '0']].caption, c.label) << c.typed;
    }
    EXPECT_EQ(dialogs.askNumber({.tag = "0"}), "");  // Cancel: empty result, label unchanged
    EXPECT_EQ(window["Label5_0"].caption, "150");
}

}  // namespace
}  // namespace vantor
