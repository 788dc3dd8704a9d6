#include "core/operator_dialogs.h"

#include <gtest/gtest.h>

#include "platform/scripted_operator.h"
#include "platform/virtual_clock.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

class OperatorDialogsTest : public ::testing::Test {
  protected:
    test::TempFolder folder;
    VirtualClock clock{CalendarTime{2003, 3, 5, 14, 7, 9}, 0.0};
    ScriptedOperator op{clock};
    EventLog log{folder.path(), clock, [] { return false; }};
    RunState run;
    MainWindowModel window;
    AppIdentity identity;
    OperatorDialogs dialogs{op, log, run, window, identity};

    const MessageBoxRequest& lastBox() const { return op.shown().back().messageBox; }
    std::string logText() const { return test::readText(folder / "log.dat"); }
};

TEST_F(OperatorDialogsTest, ButtonsAndCaptionFollowLevelRunAndToolChange) {
    struct Case {
        int level;
        std::string startTag;
        bool toolChange;
        bool yes, cancel;
        std::string caption;
    };
    const Case cases[] = {
        {0, "", false, false, false, "Vantor Zephrinax"},
        {1, "", false, true, true, "Vantor Zephrinax"},
        {2, "", false, true, true, "ERROR"},
        {2, "PAUSE", false, false, true, "ERROR"},  // an error during a run: no "Yes"
        {1, "PAUSE", false, true, true, "Vantor Zephrinax"},
        {1, "", true, false, true, "Vantor Zephrinax"},  // never "Yes" during a tool change
    };
    for (const Case& c : cases) {
        window["Command3"].tag = c.startTag;
        run.toolChangeInProgress = c.toolChange;
        dialogs.showOperatorMessage("~x", c.level);
        SCOPED_TRACE(c.level);
        EXPECT_EQ(lastBox().yesVisible, c.yes);
        EXPECT_TRUE(lastBox().noVisible);
        EXPECT_EQ(lastBox().cancelVisible, c.cancel);
        EXPECT_EQ(lastBox().caption, c.caption);
        EXPECT_EQ(lastBox().level, c.level);
    }
}

TEST_F(OperatorDialogsTest, MessagesAreLoggedUnlessMarkedAndStopARun) {
    op.answerMessageBox(2);
    EXPECT_EQ(dialogs.showOperatorMessage("M1 POSITION ERROR.\r\nSecond", 2), 2);
    EXPECT_EQ(logText(),
              "03-05-2003 14:07:09 ERROR:\r\nM1 POSITION ERROR.\r\nSecond\r\n\r\n"
              "03-05-2003 14:07:09 END ERROR\r\n");
    EXPECT_FALSE(run.stopRequested);

    dialogs.showOperatorMessage("~BIG\r\nTEXT", 0);
    EXPECT_EQ(lastBox().text, "BIG\r\nTEXT");
    EXPECT_TRUE(lastBox().enlarged);
    EXPECT_EQ(lastBox().lineBreaks, 1);
    EXPECT_EQ(logText().find("BIG"), std::string::npos);

    window["Command3"].tag = "PAUSE";
    dialogs.showOperatorMessage("~during a run", 0);
    EXPECT_TRUE(run.stopRequested);
    run.stopRequested = false;
    window["Command3"].tag = "START";
    run.toolChangeInProgress = true;
    dialogs.showOperatorMessage("~during a tool change", 1);
    EXPECT_TRUE(run.stopRequested);
}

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

TEST(MessageBoxKeys, EnterYEscapeNAndC) {
    struct Case {
        DialogKey key;
        char letter;
        bool yesVisible;
        std::optional<int> choice;
    };
    const Case cases[] = {
        {DialogKey::Enter, 0, true, 0},
        {DialogKey::Enter, 0, false, 1},  // level 0: OK
        {DialogKey::Other, 'y', true, 0},
        {DialogKey::Other, 'Y', false, 1},
        {DialogKey::Escape, 0, true, 1},
        {DialogKey::Other, 'n', true, 1},
        {DialogKey::Other, 'c', false, 2},  // Cancel although no Cancel button is shown
        {DialogKey::Other, 'q', true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageBoxKeyChoice(c.key, c.letter, c.yesVisible, true), c.choice) << c.letter;
}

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
    const Case cases[] = {{"3", "0.25", "0.25"},
                          {"3", "10", "10.0"},
                          {"0", "150", "150"},
                          {"1", "99.94", "99.9"},
                          {"2", "5", "5.0"}};
    for (const Case& c : cases) {
        op.answerNumericEntry(c.typed);
        dialogs.askNumber({.tag = c.tag});
        EXPECT_EQ(window[indexed("Label5", c.tag[0] - '0')].caption, c.label) << c.typed;
    }
    EXPECT_EQ(dialogs.askNumber({.tag = "0"}), "");  // Cancel: empty result, label unchanged
    EXPECT_EQ(window["Label5_0"].caption, "150");
}

}  // namespace
}  // namespace vantor
