/*
 * Drives MainWindowLogic on a program started on the simulated card and checks what the window
 * then shows. Each test writes a configuration, starts the program through the fixture, and calls
 * the window's handlers directly: ticks, key presses, mouse actions, activation and resize. The
 * results are read from the control states in p.mainWindow, from the configuration on disk and
 * from the messages the operator saw. The panels stay disabled until the eleventh first-check
 * tick, so tests that press keys or read the command line call enablePanels first.
 */
#include "shell/main_window_logic.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shell/startup.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/program_fixture.h"

namespace vantor {
namespace {

// Startup's outcome is not checked here; each test checks what the window shows afterwards.
class MainWindowLogicTest : public test::ProgramFixture {
  protected:
    // A started program on the simulated card.
    ControlProgram& started() {
        ControlProgram& p = make();
        runStartup(p, *window);
        return p;
    }
    void enablePanels() {
        // The eleventh tick is the one that enables the panels.
        for (int tick = 0; tick < 11; ++tick)
            window->firstCheckTick();
    }
};

TEST_F(MainWindowLogicTest, CaptionCarriesTitleVersionBuildAndStatus) {
    writeConfig();
    ControlProgram& p = started();
    p.identity.majorVersion = 1;
    p.identity.minorVersion = 2;
    p.identity.revision = 345;
    window->sta("JOG X");
    // The caption is built from the title, "v" with major and minor version, the build number and
    // the status text given to sta, with fixed padding between them.
    EXPECT_EQ(p.mainWindow.caption,
              "Vantor Zephrinax v1.2    (BUILD# 345)                    JOG X");
}

TEST_F(MainWindowLogicTest, SetSpeedScrollStopsAtTheFirstEntryNotBelowTheValue) {
    writeConfig();
    ControlProgram& p = started();
    struct Case {
        int index;
        double value;
        int position;
        const char* label;
    };
    // Bars 0 to 2 step through speedTable and bar 3 through jogStepTable; a value between two
    // entries lands on the higher one, and a value past either end lands on that end.
    const Case cases[] = {
        {0, 200, 161, "200"},    // 105 is entry 142, 200 is 19 steps of 5 further
        {1, 0.05, 1, "0.1"},     // below the first entry: the first position
        {1, 1.55, 31, "1.6"},    // 1.5499996 < 1.55: walks on to the next entry
        {2, 5000, 216, "5000"},  // above the last: the maximum
        {2, 99.99, 141, "100.0"},
        {3, 0.003, 5, "0.003"},  // jog step: first step not below 0.003 is 0.005
        {3, 10, 15, "10.0"},
        {3, 50, 15, "50.0"},
    };
    for (const Case& c : cases) {
        window->setSpeedScroll(c.index, c.value);
        const ControlState& bar = p.mainWindow[ctl::kSpeedBars[c.index]];
        // The speed bars count from 1, so entry bar.value - 1, while the jog step bar counts from
        // 0.
        const double entry = c.index == 3
                                 ? p.shell.jogStepTable[static_cast<std::size_t>(bar.value)]
                                 : p.shell.speedTable[static_cast<std::size_t>(bar.value - 1)];
        SCOPED_TRACE(c.value);
        // The bar is on the first entry not below the value (or at the end of the table).
        if (bar.value < bar.max) {
            EXPECT_GE(entry, c.value);
        }
        // The entry before the bar's position must be below the value, so the bar stands on the
        // first entry that reaches it.
        if (bar.value > bar.min) {
            const double previous =
                c.index == 3 ? p.shell.jogStepTable[static_cast<std::size_t>(bar.value - 1)]
                             : p.shell.speedTable[static_cast<std::size_t>(bar.value - 2)];
            EXPECT_LT(previous, c.value);
        }
        EXPECT_EQ(bar.value, c.position);
        EXPECT_EQ(p.mainWindow[ctl::kSpeedValues[c.index]].caption, c.label);
    }
}

TEST_F(MainWindowLogicTest, ConfigurationShowsInTheWindow) {
    writeConfig([](MachineConfig& c) {
        c.swapXY = false;
        c.defaultJogContinuous = false;
        c.defaultJogStep = 0.01f;
    });
    ControlProgram& p = started();
    // With swapXY off, the four jog labels read X-, X+, Y-, Y+ in order.
    EXPECT_EQ(p.mainWindow["Label1_1"].caption, "X-");
    EXPECT_EQ(p.mainWindow["Label1_2"].caption, "X+");
    EXPECT_EQ(p.mainWindow["Label1_3"].caption, "Y-");
    EXPECT_EQ(p.mainWindow["Label1_4"].caption, "Y+");
    // A non-continuous default checks the step option, and Label5_3 shows the default step of
    // 0.01.
    EXPECT_TRUE(p.mainWindow["Option3_1"].checked);
    EXPECT_EQ(p.mainWindow["Label5_3"].caption, "0.01");

    p.config().swapXY = true;
    window->applyConfigToMainWindow();
    // After swapXY is turned on and the configuration reapplied, the same labels read Y+, Y-, X-,
    // X+.
    EXPECT_EQ(p.mainWindow["Label1_1"].caption, "Y+");
    EXPECT_EQ(p.mainWindow["Label1_2"].caption, "Y-");
    EXPECT_EQ(p.mainWindow["Label1_3"].caption, "X-");
    EXPECT_EQ(p.mainWindow["Label1_4"].caption, "X+");
}

TEST_F(MainWindowLogicTest, PanelsComeAliveOnTheEleventhFirstCheckTickWhichReportsFaults) {
    writeConfig();
    ControlProgram& p = started();
    EXPECT_TRUE(p.mainWindow.timer(timers::kFirstCheck).enabled);  // the controller started it
    for (int tick = 1; tick <= 10; ++tick)
        window->firstCheckTick();
    // After ten ticks the jog panel is still disabled.
    EXPECT_FALSE(p.mainWindow[ctl::kJogPanel].enabled);
    window->firstCheckTick();
    for (std::string_view panel : kWorkPanels)
        EXPECT_TRUE(p.mainWindow[panel].enabled) << panel;
    // Once it has enabled the panels, the first-check timer is stopped.
    EXPECT_FALSE(p.mainWindow.timer(timers::kFirstCheck).enabled);
    EXPECT_TRUE(operatorMessages().empty());

    // A jammed axis shows the position error bit at the next check.
    machine().machine().setAxisJammed(1, true);
    // A second of simulated time after the move lets axis 1's position error build up before the
    // next check.
    p.motion.moveAxis(1, 10, 2, 1.0);
    pauseFor(clock(), 1.0);
    window->firstCheckTick();
    ASSERT_EQ(operatorMessages().size(), 1u);
    // rfind with position 0 returns 0 only when the message starts with that text.
    EXPECT_EQ(operatorMessages()[0].rfind("M2 POSITION ERROR.", 0), 0u) << operatorMessages()[0];
}

// Everything a test can see of the window, to show that a key changed nothing.
std::string windowState(const ControlProgram& p) {
    std::string state = p.mainWindow.caption;
    // Each control adds its name, caption and value, and c, e or v when it is checked, enabled or
    // visible.
    for (const ControlState& c : p.mainWindow.controls())
        state += c.name + c.caption + std::to_string(c.value) + (c.checked ? "c" : "") +
                 (c.enabled ? "e" : "") + (c.visible ? "v" : "") + "|";
    return state;
}

TEST_F(MainWindowLogicTest, KeysDoNothingWhileTheJogPanelIsDisabled) {
    writeConfig([](MachineConfig& c) { c.defaultJogContinuous = false; });
    ControlProgram& p = started();
    // The snapshot is taken while the panels are still disabled, so none of these keys may change
    // it or request closing.
    const std::string before = windowState(p);
    for (KeyPress k : {KeyPress{Key::F9}, KeyPress{Key::F5, 0, false, true}, KeyPress{Key::F8},
                       KeyPress{Key::Letter, 'X', false, false, true}})
        window->onKeyDown(k);
    EXPECT_EQ(windowState(p), before);
    EXPECT_FALSE(p.shell.closeRequested);

    enablePanels();
    window->onKeyDown({Key::F9});
    // Once the panels are enabled, F9 selects continuous mode (option 0).
    EXPECT_TRUE(p.mainWindow[ctl::kJogModeOptions[0]].checked);
}

TEST_F(MainWindowLogicTest, UnassignedKeysAreSwallowedAltXCloses) {
    writeConfig();
    ControlProgram& p = started();
    enablePanels();
    const std::string before = windowState(p);
    // F1 to F4, other keys, a plain Q and an X without Alt are all swallowed.
    for (Key k : {Key::F1, Key::F2, Key::F3, Key::F4, Key::Other})
        window->onKeyDown({k});
    window->onKeyDown({Key::Letter, 'Q'});
    window->onKeyDown({Key::Letter, 'X'});  // X without Alt
    EXPECT_EQ(windowState(p), before);
    EXPECT_FALSE(p.shell.closeRequested);
    window->onKeyDown({Key::Letter, 'X', false, false, true});
    EXPECT_TRUE(p.shell.closeRequested);
}

TEST_F(MainWindowLogicTest, FunctionKeysMoveTheJogBarsAndSwitchModes) {
    writeConfig([](MachineConfig& c) {
        c.jogPresetLow = 20;
        c.jogPresetHigh = 200;
        c.defaultJogContinuous = true;
    });
    ControlProgram& p = started();
    enablePanels();
    ControlState& speed = p.mainWindow[ctl::kSpeedBars[0]];
    ControlState& step = p.mainWindow[ctl::kSpeedBars[3]];

    const int before = speed.value;
    window->onKeyDown({Key::F5});
    // F5 lowers the speed bar by 2 and F6 raises it by 2.
    EXPECT_EQ(speed.value, before - 2);
    window->onKeyDown({Key::F6});
    window->onKeyDown({Key::F6});
    EXPECT_EQ(speed.value, before + 2);
    // 216 is the bar's maximum, as in the speed-scroll cases.
    speed.value = 216;
    window->onKeyDown({Key::F6});  // not above the maximum
    EXPECT_EQ(speed.value, 216);
    window->onKeyDown({Key::F5, 0, false, true});  // Ctrl+F5: the low preset
    EXPECT_EQ(p.mainWindow["Label5_0"].caption, "20.0");

    const int stepBefore = step.value;
    window->onKeyDown({Key::F8});  // continuous mode: F8 only selects step mode
    EXPECT_TRUE(p.mainWindow["Option3_1"].checked);
    EXPECT_EQ(step.value, stepBefore);
    window->onKeyDown({Key::F8});
    // In step mode, F8 raises the step bar by one.
    EXPECT_EQ(step.value, stepBefore + 1);
    step.value = 0;
    window->onKeyDown({Key::F7});  // not below the minimum
    EXPECT_EQ(step.value, 0);
    window->onKeyDown({Key::F9});
    EXPECT_TRUE(p.mainWindow["Option3_0"].checked);
    // The selected mode option is also shown in bold.
    EXPECT_TRUE(p.mainWindow["Option3_0"].bold);
}

TEST_F(MainWindowLogicTest, PresetHintsRecallAndStoreJogSpeeds) {
    writeConfig([](MachineConfig& c) {
        c.jogPresetLow = 20;
        c.jogPresetHigh = 200;
    });
    ControlProgram& p = started();
    // Double-clicking hint 6 recalls the high preset, 200.
    window->onPresetHintDoubleClick(6);
    EXPECT_EQ(p.mainWindow["Label5_0"].caption, "200");

    window->setSpeedScroll(0, 35);
    p.config().jogAccel = 99;                     // an unsaved edit elsewhere...
    window->onPresetHintMouseUp(5, true, false);  // Shift alone: nothing
    // With both flags set, the current speed of 35 becomes the low preset. The configuration on
    // disk is read before the preset is stored, so in-memory edits give way to what was saved.
    window->onPresetHintMouseUp(5, true, true);
    EXPECT_EQ(p.config().jogPresetLow, 35.0f);
    EXPECT_EQ(p.config().jogAccel, 20.0f);  // ...is dropped: only the preset was stored
    // A separate store reads the file back, to show that the preset reached the disk.
    ConfigStore stored(folder.path(), op);
    stored.loadConfig();
    EXPECT_EQ(stored.config.jogPresetLow, 35.0f);
}

TEST_F(MainWindowLogicTest, PositionDisplayFormatsAndSwapsXY) {
    writeConfig([](MachineConfig& c) { c.axisScale[3] = 1000; });  // swapXY, inches
    ControlProgram& p = started();
    // The chips stand at 0 after start: each axis shows minus its work origin.
    p.coordinates.workOrigin = {-1.23456, 2.5, 0.9, -90};
    window->positionTimerTick();
    // With swapXY, display 0 shows the Y motor, 0 - 2.5 = -2.5, and display 1 shows X negated, -(0
    // - -1.23456) = -1.2346. In inches there are four decimals.
    EXPECT_EQ(p.mainWindow["posdisp_0"].caption, "-2.5000");  // the Y motor
    EXPECT_EQ(p.mainWindow["posdisp_1"].caption, "-1.2346");  // the X motor, negated
    EXPECT_EQ(p.mainWindow["posdisp_2"].caption, "-0.9000");
    // The fourth axis shows 0 - (-90) = 90.
    EXPECT_EQ(p.mainWindow["posdisp_3"].caption, "90.0000");

    p.config().swapXY = false;
    p.config().metricUnits = true;
    window->positionTimerTick();
    // In metric there are three decimals. With the swap off, X is on display 0 and Y on display 1.
    EXPECT_EQ(p.mainWindow["posdisp_0"].caption, "1.235");
    EXPECT_EQ(p.mainWindow["posdisp_1"].caption, "-2.500");
}

TEST_F(MainWindowLogicTest, DemoModeLeavesThePositionDisplayAlone) {
    writeConfig();
    // Shift held during startup gives demo mode, in which the position tick leaves the displays
    // empty.
    input.shift = true;
    ControlProgram& p = started();
    p.coordinates.workOrigin = {-5, -5, -5, -5};
    window->positionTimerTick();
    EXPECT_EQ(p.mainWindow["posdisp_0"].caption, "");
}

TEST_F(MainWindowLogicTest, ActivationSetsFeedOverrideCoolantCaptionAndGlyphs) {
    writeConfig([](MachineConfig& c) {
        c.auxOutputLabel.assign("MIST");
        c.rotaryAxis[3] = true;
    });
    ControlProgram& p = started();
    window->onActivate();
    const ControlState& feed = p.mainWindow["HScroll2"];
    // The feed-override bar's minimum, 255, lies above its maximum, 59.
    EXPECT_EQ(feed.min, 255);
    EXPECT_EQ(feed.max, 59);
    EXPECT_EQ(feed.value, 89);
    EXPECT_EQ(feed.largeChange, 10);
    EXPECT_EQ(feed.smallChange, 2);
    // auxOutputLabel names the coolant label; when it is empty, the label reads "Coolant".
    EXPECT_EQ(p.mainWindow["label6_1"].caption, "MIST");
    // With rotaryAxis[3] set, command2_3 and command2_7 show A and E; without it, command2_7 shows
    // C.
    EXPECT_EQ(p.mainWindow["command2_3"].caption, "A");
    EXPECT_EQ(p.mainWindow["command2_7"].caption, "E");

    p.config().auxOutputLabel.clear();
    p.config().rotaryAxis[3] = false;
    window->onActivate();
    EXPECT_EQ(p.mainWindow["label6_1"].caption, "Coolant");
    EXPECT_EQ(p.mainWindow["command2_7"].caption, "C");
}

TEST_F(MainWindowLogicTest, MinimisingRestoresTheSmallestSize) {
    writeConfig();
    ControlProgram& p = started();
    const ResizeAction minimised = window->onResize(0, 0, true);
    EXPECT_TRUE(minimised.restoreNormal);
    // Minimising asks the window to restore its normal state at 7712.5 by 5737.5 twips.
    EXPECT_EQ(minimised.widthTwips, 7712.5);
    EXPECT_EQ(minimised.heightTwips, 5737.5);

    window->onResize(2 * kMainDesignWidth, 2 * kMainDesignHeight, false);
    // At twice the design size, a control's width is twice its design width.
    EXPECT_EQ(p.mainWindow["Picture5"].current.width, 2 * p.mainWindow["Picture5"].design.width);
}

TEST_F(MainWindowLogicTest, CommandLineTimerWaitsForTheFirstCheckThenEnablesAndMayExit) {
    writeConfig();
    // A program file with /exit: the command-line timer requests closing once it has handled them.
    arguments = {"/home/op/bracket.nc", "/exit"};
    ControlProgram& p = started();
    // While the first check is still running, the tick does nothing and the timer stays on.
    window->commandLineTick();  // first check still running
    EXPECT_TRUE(p.mainWindow.timer("commandline").enabled);
    enablePanels();
    EXPECT_FALSE(p.mainWindow["Picture1"].enabled);  // the batch enables them, not the first check
    window->commandLineTick();
    EXPECT_TRUE(p.mainWindow["Picture1"].enabled);
    EXPECT_TRUE(p.shell.closeRequested);
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

TEST_F(MainWindowLogicTest, AnUnwritableLogIsToldOnceAtAQuietMoment) {
    writeConfig();
    ControlProgram& p = started();
    const auto size = std::filesystem::file_size(folder / "log.dat");
    {
        // Writes are capped at the log's current size, so the next entry fails with "File too
        // large".
        test::FileSizeLimit full(size);
        p.log.logEvent("lost on a full disk");
    }
    const std::string message = "The event log cannot be written: Cannot write " +
                                (folder / "log.dat").string() +
                                ": File too large.\r\nEntries are lost until this is mended.";
    p.run.phase = RunPhase::Running;  // not in the middle of a run
    window->positionTimerTick();
    // No message is shown while a run is going.
    EXPECT_TRUE(systemMessages().empty());
    p.run.phase = RunPhase::Idle;
    window->positionTimerTick();
    // A second idle tick shows nothing new, so the warning appears exactly once.
    window->positionTimerTick();
    EXPECT_EQ(systemMessages(), std::vector<std::string>{message});
    // The warning is shown as a system message with the warning icon.
    EXPECT_EQ(op.shown().back().systemMessage().icon, SystemIcon::Warning);
}

}  // namespace
}  // namespace vantor
