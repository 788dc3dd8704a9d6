/*
 * Tests the manual control panel by driving a started program through scripted input state, a
 * scheduled operator and a simulated machine. Blocking calls such as a key press or a jog button
 * press run until the jog ends, so the action that ends it is scheduled beforehand on the
 * operator's clock. The tests then check the log, the chips' desired positions and the main
 * window's controls. They cover continuous and step jogs, the stop button, Home and Zero, Goto,
 * the speed and step bars and the setup dialog's offset and soft-limit pages. Home, Zero and Goto
 * run from their trigger timers, so those tests tick the timer by hand.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/number_format.h"
#include "setup/setup_dialog.h"
#include "setup/setup_window.h"
#include "shell/startup.h"
#include "testing/throwing_program_end.h"
#include "tests/support/program_fixture.h"

namespace vantor {
namespace {

// Fixture whose helpers start the program and observe jogs and the log; each helper works on the
// fixture's single window and clock.
class ManualControlPanelTest : public test::ProgramFixture {
  protected:
    // The preset's machine with X on chip 0 and Y on chip 1 (the preset swaps them).
    ControlProgram& started() {
        // Clears the preset's swap before the program reads its configuration, so chip numbers in
        // the tests match the axis numbers.
        writeConfig([](MachineConfig& c) { c.swapXY = false; });
        ControlProgram& p = make();
        runStartup(p, *window);
        for (int tick = 0; tick < 11; ++tick)
            window->firstCheckTick();
        return p;
    }
    double now() { return clock().monotonicSeconds(); }
    // Counts overlapping occurrences, because each search restarts one character past the last
    // hit: "aa" in a log "aaa" counts 2.
    int logCount(const std::string& text) const {
        const std::string log = logText();
        int n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    void pressKey(Key key) { window->onKeyDown(KeyPress{.key = key}); }
    // The axis comes to rest within the time a smooth stop from jog speed takes.
    bool axisStopped(ControlProgram& p, int axis) {
        // Returns false if the chip's trajectory-complete status bit is still clear when the 0.3 s
        // poll runs out.
        return pollUntil(clock(), 0.3, [&] {
            return (p.chips.readStatus(axis) & lm629::kTrajectoryComplete) != 0;
        });
    }
};

// ---- the jog ends however the operator lets go

struct ReleaseCase {
    // Becomes the test name through the suite's name generator, so it must be a valid test-name
    // fragment.
    const char* name;
    // What ends the jog, done by the test at 0.4 s into it.
    std::function<void(ScriptedInputState&, MainWindowLogic&, ControlProgram&)> end;
};

class StopOnRelease : public ManualControlPanelTest,
                      public ::testing::WithParamInterface<ReleaseCase> {};

// The Left key is held in the input state before it is pressed, because the running jog reads that
// state on each pass to decide whether to go on.
TEST_P(StopOnRelease, TheKeyJogStopsAtOnce) {
    ControlProgram& p = started();
    input.jogKeys = {JogKey::Left};
    double endedAt = 0;
    // The end action runs while pressKey is still blocked inside the jog; endedAt stays 0 if the
    // jog returned before the scheduled time.
    op.scheduleAt(now() + 0.4, [&] {
        endedAt = now();
        GetParam().end(input, *window, p);
    });
    pressKey(Key::Left);  // runs until the jog ends
    ASSERT_GT(endedAt, 0) << "the jog ended before the test let go";
    // A smooth stop from jog speed takes under 0.2 s.
    EXPECT_LT(now() - endedAt, 0.5);
    EXPECT_TRUE(axisStopped(p, 1));
    // The Left jog drives chip 1 negative; 0.4 s of jog must have moved it past -0.3.
    EXPECT_LT(p.chips.desiredPosition(1), -0.3);
    // Exactly one start and one stop entry prove that no second jog was started by the ending
    // action itself.
    EXPECT_EQ(logCount("cjog left"), 1);
    EXPECT_EQ(logCount("cjog stopped"), 1);
    EXPECT_FALSE(p.shell.keyJogRunning);
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);
    EXPECT_FALSE(p.mainWindow[ctl::kJogButtons[3]].checked);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StopOnRelease,
    ::testing::Values(
        ReleaseCase{"KeyReleased",
                    [](ScriptedInputState& in, MainWindowLogic&, ControlProgram& p) {
                        // Both the held-key state and the key-up event are changed here, as a real
                        // release would.
                        in.jogKeys.clear();
                        p.manualPanel.jogKeyUp(JogKey::Left);
                    }},
        // The release event never came: the key state asked on every pass ends the jog.
        ReleaseCase{"ReleaseEventDropped", [](ScriptedInputState& in, MainWindowLogic&,
                                              ControlProgram&) { in.jogKeys.clear(); }},
        // The window lost the focus or was minimised (the key still reads as held).
        ReleaseCase{"WindowLostTheFocus", [](ScriptedInputState&, MainWindowLogic&,
                                             ControlProgram& p) { p.manualPanel.releaseJog(); }},
        ReleaseCase{"AnotherJogKey",
                    [](ScriptedInputState& in, MainWindowLogic& w, ControlProgram&) {
                        // The second key is added to the state and also pressed, so the panel sees
                        // a new jog key while one is running.
                        in.jogKeys.insert(JogKey::Up);
                        w.onKeyDown(KeyPress{.key = Key::Up});
                    }},
        // The other key is held in the key state only (its press went to another window).
        ReleaseCase{"AnotherJogKeyHeld", [](ScriptedInputState& in, MainWindowLogic&,
                                            ControlProgram&) { in.jogKeys.insert(JogKey::Down); }},
        ReleaseCase{"Escape", [](ScriptedInputState& in, MainWindowLogic&,
                                 ControlProgram&) { in.escape = true; }}),
    [](const auto& row) { return std::string(row.param.name); });

// Button 1 is pressed with the left mouse button reading as down; the call blocks until that state
// reads up.
TEST_F(ManualControlPanelTest, TheMouseJogStopsWhenTheButtonIsLetGo) {
    ControlProgram& p = started();
    input.leftButton = true;
    double endedAt = 0;
    op.scheduleAt(now() + 0.4, [&] {
        endedAt = now();
        input.leftButton = false;  // the release event itself may be lost: the state counts
    });
    p.manualPanel.pressJogButton(1, true);
    EXPECT_LT(now() - endedAt, 0.5);
    EXPECT_TRUE(axisStopped(p, 0));
    EXPECT_TRUE(logHas("cjog up"));
}

TEST_F(ManualControlPanelTest, ClosingTheWindowDuringAJogStopsTheAxis) {
    ControlProgram& p = started();
    input.jogKeys = {JogKey::Right};
    // The close arrives in the middle of the blocking jog, so it must leave pressKey by throwing
    // ProgramEnded.
    op.scheduleAt(now() + 0.4, [&] { window->onClose(); });
    EXPECT_THROW(pressKey(Key::Right), ProgramEnded);
    // The card is closed: the machine itself shows the axis standing.
    const double stoppedAt = machine().machine().axisPosition(1);
    machine().runFor(0.5);
    // Half a second more of simulated time must leave the axis within 1e-3 of where it stood at
    // the close.
    EXPECT_NEAR(machine().machine().axisPosition(1), stoppedAt, 1e-3);
    EXPECT_GT(p.chips.desiredPosition(1), -10);  // it never ran on to the switch
    EXPECT_TRUE(logHas("interface exit"));
}

// Repeated presses of the same key are scheduled every 0.05 s from 0.1 s to just under 0.6 s, and
// the key is let go at 0.7 s.
TEST_F(ManualControlPanelTest, HoldingAnArrowRunsOneJogAtATime) {
    ControlProgram& p = started();
    input.jogKeys = {JogKey::Left};
    // Auto-repeat: the same key arrives again and again while the jog runs.
    for (double t = 0.1; t < 0.6; t += 0.05)
        op.scheduleAt(now() + t, [&] { pressKey(Key::Left); });
    op.scheduleAt(now() + 0.7, [&] { input.jogKeys.clear(); });
    pressKey(Key::Left);
    // Only one start entry: each repeat arriving during the running jog is ignored rather than
    // starting another.
    EXPECT_EQ(logCount("cjog left"), 1);
    EXPECT_EQ(logCount("cjog stopped"), 1);
    // The single jog kept running for the whole 0.7 s hold, so chip 1 ends past -1.0.
    EXPECT_LT(p.chips.desiredPosition(1), -1.0);
}

TEST_F(ManualControlPanelTest, ArrowsDoNothingWhileTheJogPanelIsLocked) {
    ControlProgram& p = started();
    // The panel is locked by hand, as the program locks it; the arrow must then start nothing.
    p.mainWindow[ctl::kJogPanel].enabled = false;
    input.jogKeys = {JogKey::Left};
    pressKey(Key::Left);
    EXPECT_FALSE(logHas("cjog left"));
    // The started program's chip 1 sits at 0, so an unchanged position means no move at all.
    EXPECT_NEAR(p.chips.desiredPosition(1), 0, 1e-9);
}

TEST_F(ManualControlPanelTest, StepModeStepsByTheLabelsValue) {
    ControlProgram& p = started();
    // false picks step mode; later tests show true picks continuous mode.
    window->selectJogMode(false);
    // The step size in force is read from this label's caption, so editing it changes the step.
    p.mainWindow[ctl::kSpeedValues[3]].caption = "0.25";
    pressKey(Key::Plus);
    EXPECT_TRUE(logHas("sjog z+"));
    // The Plus key steps chip 2 up by the 0.25 written in the label.
    EXPECT_NEAR(p.chips.desiredPosition(2), 0.25, 1e-6);
}

TEST_F(ManualControlPanelTest, TheCentreButtonStopsTheSpindleAndMovesNothing) {
    ControlProgram& p = started();
    p.io.spindleOn(true);
    const std::array<double, 3> before{p.chips.desiredPosition(0), p.chips.desiredPosition(1),
                                       p.chips.desiredPosition(2)};
    // Button 0 is the centre button: it sets the stop flag, cancels a goto and turns the spindle
    // off.
    p.manualPanel.pressJogButton(0, true);
    EXPECT_TRUE(logHas("jog stop button"));
    EXPECT_TRUE(p.run.stopButtonPressed);
    EXPECT_TRUE(p.manual.gotoCancelled);
    EXPECT_FALSE(p.io.spindleIsOn());
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(p.chips.desiredPosition(axis), before[static_cast<std::size_t>(axis)]) << axis;
}

// ---- Home and Zero

TEST_F(ManualControlPanelTest, AClickOpensTheChooserAndItsChoiceRunsFromTheTimer) {
    // The chooser is scripted before the click; it must show the HOME command and the 'z' key
    // picks the Z axis.
    ControlProgram& p = started();
    op.operateModalWindow([](ModalWindow& w) {
        auto& chooser = dynamic_cast<HomeZeroChooser&>(w);
        EXPECT_EQ(chooser.command(), "HOME");
        chooser.keyDown('z');
    });
    p.manualPanel.homeZeroButton(false, false);
    // The choice is only queued when the click returns; the trigger timer runs it.
    EXPECT_FALSE(logHas("home z"));  // deferred
    EXPECT_TRUE(p.mainWindow.timer(timers::kHomeZeroTrigger).enabled);
    window->tick(timers::kHomeZeroTrigger);
    // The timer disables itself on its tick, so a choice runs once.
    EXPECT_FALSE(p.mainWindow.timer(timers::kHomeZeroTrigger).enabled);
    EXPECT_TRUE(logHas("home z"));
    EXPECT_TRUE(p.coordinates.homedAxes[2]);
}

// A paused program leaves the jog panel open; Home, Zero and Goto are refused there at once,
// before their dialog, instead of being dropped by the timer after it.
struct PausedCase {
    // Names the test instance.
    const char* name;
    // Calls the panel entry under test.
    std::function<void(ManualControlPanel&)> press;
    // Command name that the refusal text begins with.
    const char* message;
};

class RefusedWhilePaused : public ManualControlPanelTest,
                           public ::testing::WithParamInterface<PausedCase> {};

INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedWhilePaused,
    ::testing::Values(
        PausedCase{"HomeClick", [](ManualControlPanel& m) { m.homeZeroButton(false, false); },
                   "Home"},
        PausedCase{"ZeroKey", [](ManualControlPanel& m) { m.homeZeroButton(true, true); }, "Zero"},
        PausedCase{"HomeAllKey", [](ManualControlPanel& m) { m.homeZeroAll(false); }, "Home"},
        PausedCase{"Goto", [](ManualControlPanel& m) { m.gotoButton(); }, "Goto"}),
    [](const auto& one) { return std::string(one.param.name); });

TEST_P(RefusedWhilePaused, SaysSoBeforeAnyDialog) {
    ControlProgram& p = started();
    p.run.phase = RunPhase::Paused;
    // Copied before the press so the test can show that the refused command left the origin
    // untouched.
    const std::array<double, 4> origin = p.coordinates.workOrigin;

    GetParam().press(p.manualPanel);

    // No modal window at all may open: the refusal comes before the chooser or the Goto dialog.
    EXPECT_TRUE(op.textsOf(ScriptedOperator::DialogKind::ModalWindow).empty());
    // Exactly one message, the command name followed by the fixed text with two spaces after the
    // full stop.
    EXPECT_EQ(operatorMessages(),
              std::vector<std::string>{std::string(GetParam().message) +
                                       " is not available while a program is paused.  Reset "
                                       "the program first."});
    EXPECT_FALSE(p.mainWindow.timer(timers::kHomeZeroTrigger).enabled);
    EXPECT_FALSE(p.mainWindow.timer(timers::kGotoTrigger).enabled);
    EXPECT_EQ(p.coordinates.workOrigin, origin);
}

TEST_F(ManualControlPanelTest, HoldingHomeForEightTenthsHomesEverything) {
    ControlProgram& p = started();
    // The left button reads as held throughout the call, so no chooser opens and the timer is
    // armed to home all axes.
    input.leftButton = true;
    p.manualPanel.homeZeroButton(false, false);
    input.leftButton = false;
    EXPECT_TRUE(op.textsOf(ScriptedOperator::DialogKind::ModalWindow).empty());
    window->tick(timers::kHomeZeroTrigger);
    EXPECT_TRUE(logHas("home all"));
    EXPECT_TRUE(p.motion.allAxesHomed());
}

TEST_F(ManualControlPanelTest, CtrlZZeroesAllAndTheDisplayReadsZero) {
    ControlProgram& p = started();
    // Moves chip 0 to 1.5 so that zeroing has something to change.
    ASSERT_TRUE(p.motion.moveAxisAndWait(0, 20, 3, 1.5));
    // Ctrl with 'Z' queues Zero All on the same trigger timer that Home and Zero use.
    window->onKeyDown(KeyPress{.key = Key::Letter, .letter = 'Z', .ctrl = true});
    window->tick(timers::kHomeZeroTrigger);
    EXPECT_TRUE(logHas("zero all"));
    // The display is refreshed only by the position timer, so it is ticked before the caption is
    // read.
    window->positionTimerTick();
    EXPECT_EQ(p.mainWindow[ctl::kPositionValues[0]].caption, "0.0000");
}

struct ChooserKey {
    char key;
    AxisChoice target;
};

// Each key gets a fresh chooser, since any key closes it.
TEST(HomeZeroChooserTest, KeysChooseAndAnyOtherKeyCancels) {
    for (const ChooserKey& c :
         {ChooserKey{'x', AxisChoice::X}, ChooserKey{'Y', AxisChoice::Y},
          ChooserKey{'z', AxisChoice::Z}, ChooserKey{'a', AxisChoice::A},
          ChooserKey{'l', AxisChoice::All}, ChooserKey{'q', AxisChoice::Cancel}}) {
        HomeZeroChooser chooser("ZERO", 1, 1, {});
        chooser.keyDown(c.key);
        EXPECT_EQ(chooser.target(), c.target) << c.key;
        EXPECT_TRUE(chooser.closed());
    }
}

// Scales the width by 1.5 and the height by 2.0: 1200 is 800 × 1.5, 4720 is 2360 × 2.0.
TEST(HomeZeroChooserTest, ScalesWithTheMainWindow) {
    HomeZeroChooser chooser("HOME", 1.5, 2.0, {});
    EXPECT_DOUBLE_EQ(chooser.window().scaleWidth(), 1200);
    EXPECT_DOUBLE_EQ(chooser.window().scaleHeight(), 4720);
    // Button rows start at 60 and lie 380 apart before scaling, so button 5 sits at (60 + 1900) ×
    // 2.0 = 3920.
    EXPECT_DOUBLE_EQ(chooser.window()[HomeZeroChooser::kButtons[5]].current.top,
                     (60 + 5 * 380) * 2.0);
}

// ---- Goto

struct GotoKeyCase {
    // Key pressed in the dialog.
    char key;
    // Index of the field holding the focus when the key arrives.
    int field;
    // Whether the dialog claims the key; keys it leaves alone reach the field unchanged.
    bool taken;
    // Expected contents of the four fields after the key.
    std::array<const char*, 4> fields;
};

TEST(GotoDialogTest, KeyRules) {
    // Shown positions of 1, -3, 0.5 and 0; each case starts from these.
    const std::array<std::string, 4> shown{"1.0000", "-3.0000", "0.5000", "0.0000"};
    const GotoKeyCase cases[] = {
        {'o', 0, true, {"0.000", "0.000", "0.000", "0.000"}},
        {'E', 2, true, {"0.0000", "0.0000", "0.5000", "0.0000"}},
        {'h', 1, true, {"1.0000", "-1.5000", "0.5000", "0.0000"}},
        {'7', 0, false, {"1.0000", "-3.0000", "0.5000", "0.0000"}},
        {'-', 0, false, {"1.0000", "-3.0000", "0.5000", "0.0000"}},
        {'\b', 0, false, {"1.0000", "-3.0000", "0.5000", "0.0000"}},
        {'q', 0, true, {"1.0000", "-3.0000", "0.5000", "0.0000"}},
        {' ', 3, true, {"1.0000", "-3.0000", "0.5000", "0.0000"}},
    };
    for (const GotoKeyCase& c : cases) {
        GotoDialog dialog(shown, 1, 1);
        EXPECT_EQ(dialog.keyDown(c.key, c.field), c.taken) << c.key;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(dialog.fields()[i], c.fields[i]) << c.key << " field " << i;
        // None of these keys closes the dialog.
        EXPECT_FALSE(dialog.closed());
    }
    GotoDialog dialog(shown, 1, 1);
    dialog.keyDown('Z', 0);
    // 'Z' moves the focus to the third field.
    EXPECT_EQ(dialog.focusTarget, GotoDialog::kFields[2]);
    dialog.keyDown('g', 2);
    EXPECT_TRUE(dialog.goRequested());
    GotoDialog cancelled(shown, 1, 1);
    // Escape, with no field focused, closes the dialog and requests no go.
    cancelled.keyDown(0x1B, -1);
    EXPECT_TRUE(cancelled.closed());
    EXPECT_FALSE(cancelled.goRequested());
    // On this closed dialog, focusing Go sends the focus on to Cancel.
    cancelled.buttonFocused(GotoDialog::kGoButton);
    EXPECT_EQ(cancelled.focusTarget, GotoDialog::kCancelButton);
}

TEST_F(ManualControlPanelTest, GoRunsFromTheTimerAndAClearedFieldIsTheWorkOrigin) {
    ControlProgram& p = started();
    // Work origin Y of -0.5 with chip 1 at 0 displays as 0 - (-0.5) = 0.5000, which the dialog
    // must show.
    p.coordinates.workOrigin = {0, -0.5, 0, 0};
    window->positionTimerTick();
    op.operateModalWindow([](ModalWindow& w) {
        auto& dialog = dynamic_cast<GotoDialog&>(w);
        EXPECT_EQ(dialog.fields()[1], "0.5000");  // the displayed position
        dialog.typed(0, "1.25");
        // A cleared field is passed on as an empty entry between the commas in the goto log.
        dialog.typed(1, "");
        dialog.go();
    });
    pressKey(Key::Letter);  // a letter without one does nothing
    window->onKeyDown(KeyPress{.key = Key::Letter, .letter = 'G'});
    // The dialog's Go only arms the timer; nothing moves until the tick.
    EXPECT_TRUE(p.mainWindow.timer(timers::kGotoTrigger).enabled);
    window->tick(timers::kGotoTrigger);
    EXPECT_TRUE(logHas("goto 1.25,,0.0000,"));
    EXPECT_NEAR(p.chips.desiredPosition(0), 1.25, 1e-6);
    // The cleared Y field sends chip 1 to the work origin -0.5 rather than leaving it where it
    // stood.
    EXPECT_NEAR(p.chips.desiredPosition(1), -0.5, 1e-6);
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);
}

TEST_F(ManualControlPanelTest, AJogPressedBeforeTheTimerDropsThePendingGoto) {
    ControlProgram& p = started();
    const double x = p.chips.desiredPosition(0);
    op.operateModalWindow([](ModalWindow& w) {
        auto& dialog = dynamic_cast<GotoDialog&>(w);
        dialog.typed(0, "3");
        dialog.go();
    });
    p.manualPanel.gotoButton();
    ASSERT_TRUE(p.mainWindow.timer(timers::kGotoTrigger).enabled);

    // A stop pressed between the dialog and the tick must disarm the pending goto.
    p.manualPanel.pressJogButton(0, true);  // the centre button: stop
    window->tick(timers::kGotoTrigger);

    EXPECT_FALSE(p.mainWindow.timer(timers::kGotoTrigger).enabled);
    EXPECT_FALSE(logHas("goto 3"));
    // Exact equality: the dropped goto must not have moved X at all.
    EXPECT_EQ(p.chips.desiredPosition(0), x);
}

TEST_F(ManualControlPanelTest, ACancelledGotoLeavesNoTimer) {
    ControlProgram& p = started();
    // With no script for it, the dialog is closed and acts as Cancel, so no timer is armed.
    p.manualPanel.gotoButton();  // the unscripted dialog is closed by its frame
    EXPECT_FALSE(p.mainWindow.timer(timers::kGotoTrigger).enabled);
}

// ---- speed and step bars

TEST_F(ManualControlPanelTest, TheJogSpeedBarShowsLogsAndStoresItsValue) {
    ControlProgram& p = started();
    const int position = 5;
    p.manualPanel.speedBarChanged(0, position);
    // Bar positions start at 1, so position 5 reads entry 4 of the speed table.
    const float expected = p.shell.speedTable[static_cast<std::size_t>(position - 1)];
    const std::string shown = p.mainWindow[ctl::kSpeedValues[0]].caption;
    EXPECT_TRUE(logHas("jog speed " + shown));
    ConfigStore reread(folder.path(), op);
    reread.loadConfig();
    // The stored speed is compared with the shown caption, so the store keeps exactly the rounded
    // value the operator sees.
    EXPECT_FLOAT_EQ(reread.config.jogSpeed, std::stof(shown));
    // The caption is the table value rounded for display, within 1 %.
    EXPECT_NEAR(expected, std::stof(shown), 0.01 * expected);
}

TEST_F(ManualControlPanelTest, TheStepBarSelectsStepMode) {
    ControlProgram& p = started();
    // Continuous mode is chosen first so that the switch to step mode is visible.
    window->selectJogMode(true);
    // Bar 3 is the step bar; moving it switches the panel to step mode and logs the new step.
    p.manualPanel.speedBarChanged(3, 2);
    EXPECT_FALSE(window->continuous());
    EXPECT_TRUE(logHas("jog step size " + p.mainWindow[ctl::kSpeedValues[3]].caption));
}

// A typed value outside the table puts the bar on its end step and makes that step's value the
// one in force: shown, stored for a speed, used by the next step jog.
TEST_F(ManualControlPanelTest, ATypedValueOutsideTheTableTakesTheBarsEndStep) {
    ControlProgram& p = started();
    const std::vector<float>& speeds = p.shell.speedTable;
    const auto& steps = p.shell.jogStepTable;
    // One typed entry: which label is double-clicked, what is typed, which end the bar must take
    // and the value that must be in force.
    struct Case {
        const char* what;
        int index;
        const char* typed;
        bool atHighEnd;
        double inForce;
    };
    const ControlState& stepBar = p.mainWindow[ctl::kSpeedBars[3]];
    // The step table is indexed by the bar value itself, so its low end picks the smallest step.
    const double smallestStep = steps[static_cast<std::size_t>(std::min(stepBar.min, stepBar.max))];
    const Case cases[] = {
        {"a jog speed above the table", 0, "99999", true, speeds.back()},
        {"a jog speed of 0", 0, "0", false, speeds.front()},
        {"a cut speed above the table", 1, "99999", true, speeds.back()},
        {"a jog step of 50", 3, "50", false, smallestStep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The typed value answers the numeric entry opened by the double-click that follows.
        op.answerNumericEntry(c.typed);
        p.manualPanel.speedValueDoubleClick(c.index);
        const ControlState& bar = p.mainWindow[ctl::kSpeedBars[c.index]];
        // Bars may run either way, so the ends are taken as the larger and smaller of min and max.
        EXPECT_EQ(bar.value, c.atHighEnd ? std::max(bar.min, bar.max) : std::min(bar.min, bar.max));
        const double shown = std::stod(p.mainWindow[ctl::kSpeedValues[c.index]].caption);
        EXPECT_NEAR(shown, c.inForce, 0.01 * c.inForce);
        ConfigStore reread(folder.path(), op);
        reread.loadConfig();
        if (c.index == 0) {
            EXPECT_NEAR(reread.config.jogSpeed, c.inForce, 0.01 * c.inForce);
        } else if (c.index == 1) {
            EXPECT_NEAR(reread.config.cutSpeed[0], c.inForce, 0.01 * c.inForce);
        }
    }
    // The first entry shown is the jog-speed prompt from the first case.
    ASSERT_FALSE(op.shown().empty());
    EXPECT_EQ(op.shown().front().numericEntry().prompt, "Enter the new Jog Speed");
    EXPECT_EQ(op.shown().front().numericEntry().title, "Jog Speed");
    EXPECT_EQ(op.shown().front().numericEntry().placement, WindowPlacement{}) << "centred";

    // The step in force is what a step jog moves.
    EXPECT_FALSE(window->continuous());
    EXPECT_NEAR(p.manualPanel.jogStep(), smallestStep, 1e-9);
    const double before = p.chips.desiredPosition(1);
    // Button 4 makes one step on chip 1.
    p.manualPanel.pressJogButton(4, true);
    // One encoder count in units, taken from the axis scale; the step may be off by that much
    // after rounding to counts.
    const double count = 1.0 / std::fabs(p.config().axisScale[1]);
    EXPECT_NEAR(std::fabs(p.chips.desiredPosition(1) - before), smallestStep, count);
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// ---- the setup dialog's offsets and soft limits pages

TEST_F(ManualControlPanelTest, SetupStoresAndUsesOffsetsAndReleasesTheLimits) {
    // Opens the setup dialog twice: once unhomed, then homed with X moved to -2.0.
    ControlProgram& p = started();
    // Unhomed: Store and Use stay disabled; the limits can be released.
    int openings = 0;
    op.operateModalWindow([&](ModalWindow& w) {
        ++openings;
        auto& d = dynamic_cast<SetupDialog&>(w);
        EXPECT_FALSE(d.window()[setupctl::kOffsetStore].enabled);
        EXPECT_TRUE(d.window()[setupctl::kSoftLimitRelease].enabled);
        d.click(setupctl::kCancelButton);
    });
    // The scripted dialog counts its openings, so a dialog that never opened fails here, not
    // silently.
    window->setupwindow();
    ASSERT_EQ(openings, 1) << "the setup dialog did not open";
    p.manual.homeAllAxes();
    ASSERT_TRUE(p.motion.moveAxisAndWait(0, 20, 3, -2.0));
    // The "2" answers the numeric entry that the Store click asks for, so the offset goes to slot
    // 2.
    op.answerNumericEntry("2");
    op.operateModalWindow([&](ModalWindow& w) {
        ++openings;
        auto& d = dynamic_cast<SetupDialog&>(w);
        ASSERT_TRUE(d.window()[setupctl::kOffsetStore].enabled);
        d.click(setupctl::kOffsetStore);
        // The stored offset is the position relative to the home reference, formatted to four
        // decimals.
        EXPECT_EQ(d.window()["OffsetX_2"].caption,
                  formatPicture(-2.0 - p.coordinates.homeReference[0], "##0.0000"));
        d.click(setupctl::kOffsetActive[2]);
        d.click(setupctl::kOffsetUse);
        // Using slot 2 adds the home reference back, giving a work origin of -2.0 on X.
        EXPECT_NEAR(p.coordinates.workOrigin[0], -2.0, 1e-4);
        d.click(setupctl::kSoftLimitRelease);
        // Releasing the soft limits clears X's homed flag.
        EXPECT_FALSE(p.coordinates.homedAxes[0]);
        d.click(setupctl::kCancelButton);
    });
    window->setupwindow();
    ASSERT_EQ(openings, 2) << "the setup dialog did not open again";
    // What the dialog's buttons did stays with the machine after Cancel.
    EXPECT_NEAR(p.coordinates.workOrigin[0], -2.0, 1e-4);
    EXPECT_FALSE(p.coordinates.homedAxes[0]);
}

}  // namespace
}  // namespace vantor
