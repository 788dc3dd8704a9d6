/*
 * Drives the setup dialog the way an operator would, through SetupFixture. Each test writes a
 * configuration file, loads the program, opens the dialog and clicks or types into named controls.
 * It then checks the controls, the record read back from the file, the live configuration and the
 * system messages shown. Answers to message boxes and modal windows are scripted on the operator
 * before the click that raises them. The later tests go through the main window's setup button and
 * its password gate, and the last sends the serial toolchanger's test commands on a fixture whose
 * serial links are up.
 */
#include "setup/setup_dialog.h"

#include <gtest/gtest.h>

#include "config/unit_conversion.h"
#include "core/number_format.h"
#include "execution/current_program.h"
#include "tests/serial/serial_fixture.h"
#include "tests/setup/setup_fixture.h"
#include "toolchanger/carousel_dialog.h"
#include "toolchanger/chuck_dialog.h"

namespace vantor {
namespace {

using namespace setupctl;
using Kind = ScriptedOperator::DialogKind;

class SetupDialogTest : public test::SetupFixture {
  protected:
    // Picks out, of all system messages shown so far, only those that are exactly the restart
    // question, so a test can count how often the dialog asked to end the program.
    std::vector<std::string> restartQuestions() const {
        std::vector<std::string> asked;
        for (const std::string& text : systemMessages())
            if (text == SetupDialog::kRestartQuestion) asked.push_back(text);
        return asked;
    }
};

// Rows whose page index is negative are not pages and are skipped. Choosing any other row selects
// that row in the list and shows that page's frame alone, every other page frame hidden.
TEST_F(SetupDialogTest, PagesAreChosenFromTheListAndTheNotesRowOpensTheProgramsNotes) {
    writeConfig();
    loaded();
    SetupDialog& d = open();
    EXPECT_EQ(d.window().caption, "Setup");
    EXPECT_TRUE(control(pageFrame(0)).visible);
    for (std::size_t row = 0; row < kSetupPageRows.size(); ++row) {
        const int page = kSetupPageRows[row].index;
        if (page < 0) continue;
        d.chooseRow(static_cast<int>(row));
        EXPECT_EQ(d.currentPage(), page);
        EXPECT_EQ(control(kPageList).selected, static_cast<int>(row));
        for (const SetupPage& other : kSetupPageRows) {
            if (other.index < 0) continue;
            EXPECT_EQ(control(pageFrame(other.index)).visible, other.index == page);
        }
    }
    // The notes row is enabled even with no program chosen, but it opens notes only once a current
    // program is set, and it leaves the visible page as it was.
    const int before = d.currentPage();
    EXPECT_TRUE(control(kPageList).items[kNotesRow].enabled);
    d.chooseRow(kNotesRow);
    EXPECT_EQ(programWindows.notesShown, 0) << "no program chosen: no notes to open";
    const std::filesystem::path part = folder / "bracket.nc";
    test::writeText(part, "G0 X1\r\n");
    setCurrentProgram(program->run, program->mainWindow, part.string());
    d.chooseRow(kNotesRow);
    EXPECT_EQ(programWindows.notesShown, 1);
    EXPECT_EQ(d.currentPage(), before) << "the notes open in their own dialog";
}

// With the toolchanger box off at load, the Auto column keeps its stored "N". Ticking the box
// turns Auto to "Y" on all 100 tool rows and marks the dialog as needing a restart.
TEST_F(SetupDialogTest, TheToolGridFollowsTheToolchangerBoxAndOkStoresIt) {
    writeConfig([](MachineConfig& c) { c.toolchangerPresent = false; });
    loaded();
    SetupDialog& d = open();
    EXPECT_EQ(d.toolGrid().cell(9, kGridAuto), "N") << "loading leaves the cells alone";
    d.click(kToolchangerPresent);
    for (int row = 1; row <= 100; ++row)
        ASSERT_EQ(d.toolGrid().cell(row, kGridAuto), "Y") << row;
    EXPECT_TRUE(d.mustRestart());
    d.gridSelect(9, kGridName);
    for (char ch : std::string("Chamfer"))
        d.gridKey(GridKey::Character, ch);
    // Five backspaces clear the length already in the cell before the new value is typed.
    d.gridSelect(9, kGridLength);
    for (int i = 0; i < 5; ++i)
        d.gridKey(GridKey::Backspace);
    for (char ch : std::string("-1.75"))
        d.gridKey(GridKey::Character, ch);
    op.answerSystemMessageBox(SystemAnswer::Yes);  // end the program for the restart
    d.click(kOkButton);
    // The record read back holds the typed name, the negative length and the Auto flag the
    // toolchanger box set.
    const MachineConfig stored = storedRecord();
    EXPECT_EQ(stored.tools[9].name.text(), "Chamfer");
    EXPECT_FLOAT_EQ(stored.tools[9].lengthOffset, -1.75f);
    EXPECT_TRUE(stored.tools[9].autoChange);
}

// A serial toolchanger on a COM port is configured, and row 6 is chosen so the diagnostics timer
// runs; the timer must stop while the chuck dialog is modal and run again once it closes.
TEST_F(SetupDialogTest, ChuckAndCarouselButtonsOpenTheirDialogs) {
    writeConfig([](MachineConfig& c) {
        c.toolchangerPresent = true;
        c.serialToolchanger = true;
        c.toolchangerComPort = 1;
    });
    loaded();
    SetupDialog& d = open();
    d.chooseRow(6);
    ASSERT_TRUE(d.window().timer(kDiagnosticsTimer).enabled);
    bool pollingWhileOpen = true;
    // The two scripted modal windows are used in order: the first by the chuck button, the second
    // by the carousel button, each checking its caption and closing with OK.
    op.operateModalWindow([&](ModalWindow& w) {
        auto& chuck = dynamic_cast<ChuckDialog&>(w);
        EXPECT_EQ(chuck.caption, kChuckControlTitle);
        pollingWhileOpen = d.window().timer(kDiagnosticsTimer).enabled;
        chuck.click(chuckctl::kOk);
    });
    op.operateModalWindow([](ModalWindow& w) {
        auto& carousel = dynamic_cast<CarouselDialog&>(w);
        EXPECT_EQ(carousel.caption, "Rotary Toolchanger Setup");
        carousel.click(carouselctl::kOk);
    });
    d.click(kChuckButton);
    EXPECT_FALSE(pollingWhileOpen);
    EXPECT_TRUE(d.window().timer(kDiagnosticsTimer).enabled);
    d.click(kCarouselButton);
    // One modal window was shown for each of the two buttons.
    EXPECT_EQ(op.textsOf(ScriptedOperator::DialogKind::ModalWindow).size(), 2u);
}

// Typing, clicking and then Cancel leaves the live configuration equal to the one loaded and the
// file's bytes unchanged.
TEST_F(SetupDialogTest, CancelStoresNothing) {
    writeConfig();
    loaded();
    // The file's bytes are kept to compare, byte for byte, after Cancel.
    const std::vector<std::uint8_t> file = test::readBytes(folder / ConfigStore::kFileName);
    const MachineConfig before = program->config();
    SetupDialog& d = open();
    d.type("JogSpeed", "123");
    d.click(kAutoHomeSoftLimits);
    d.click(kCancelButton);
    EXPECT_EQ(d.outcome(), SetupOutcome::Cancelled);
    EXPECT_EQ(program->config(), before);
    EXPECT_EQ(test::readBytes(folder / ConfigStore::kFileName), file);
}

// Typing an axis scale calls for a restart. Answering Cancel to the single restart question still
// applies the dialog: the scale (control kScale[1] is record index 0) is stored and made live. The
// base address and the gain keep their old values, 0 and 125.
TEST_F(SetupDialogTest, ScaleTypedAsksToExitAndCancelKeepsOnlyTheRestartFieldsOut) {
    writeConfig();
    loaded();
    SetupDialog& d = open();
    d.type(kScale[1], "-12000");
    EXPECT_TRUE(d.mustRestart());
    d.type("BaseAddress", "300");
    d.type(gainBox(1, 0), "444");
    op.answerSystemMessageBox(SystemAnswer::Cancel);
    d.click(kOkButton);
    EXPECT_EQ(restartQuestions().size(), 1u);
    EXPECT_EQ(d.outcome(), SetupOutcome::Applied);
    const MachineConfig stored = storedRecord();
    EXPECT_EQ(stored.axisScale[0], -12000.0f);
    EXPECT_EQ(stored.baseAddress, 0);
    EXPECT_EQ(stored.servoGains[0].kp, 125.0f);
    EXPECT_EQ(program->config().axisScale[0], -12000.0f);
}

// Agreeing to the restart stores every change. The "300" typed as base address is stored as 0x300,
// the toolchanger box sets tool 0's Auto flag, and the preset fills the gain boxes, with 600 and
// 2000 stored as the fourth motor's kp and kd.
TEST_F(SetupDialogTest, RestartAgreedStoresEverythingAndKeepsTheRunningHardware) {
    writeConfig();
    loaded();
    SetupDialog& d = open();
    d.type("BaseAddress", "300");
    d.click(kToolchangerPresent);
    d.click(kGainPresetButtons[2]);  // Halden Class gains
    EXPECT_EQ(control(gainBox(1, 0)).caption, "600");
    EXPECT_EQ(control(gainBox(4, 2)).caption, "2000");
    op.answerSystemMessageBox(SystemAnswer::Ok);
    d.click(kOkButton);
    EXPECT_EQ(d.outcome(), SetupOutcome::EndForRestart);
    const MachineConfig stored = storedRecord();
    EXPECT_EQ(stored.baseAddress, 0x300);
    EXPECT_TRUE(stored.toolchangerPresent);
    EXPECT_TRUE(stored.tools[0].autoChange);
    EXPECT_EQ(stored.servoGains[3].kp, 600.0f);
    EXPECT_EQ(stored.servoGains[3].kd, 2000.0f);
    // The program ends on the hardware it started with.
    EXPECT_EQ(program->config().baseAddress, 0);
    EXPECT_FALSE(program->config().toolchangerPresent);
}

// The probe release timeout is brought into 1 through 200, as both cases show: 0 is stored and
// shown back as 1, and 250 is stored and shown as 200.
TEST_F(SetupDialogTest, ATimeoutOfZeroIsStoredAndShownAsOne) {
    writeConfig();
    loaded();
    SetupDialog& d = open();
    d.type(kProbeTimeout, "0");
    d.click(kOkButton);
    EXPECT_EQ(storedRecord().probeReleaseTimeout, 1.0f);
    EXPECT_EQ(control(kProbeTimeout).caption, "1");
    // Each open() puts a fresh dialog in the fixture's dialog member, so dialog-> reaches the one
    // just opened.
    open().type(kProbeTimeout, "250");
    dialog->click(kOkButton);
    EXPECT_EQ(storedRecord().probeReleaseTimeout, 200.0f);
    EXPECT_EQ(open().window()[kProbeTimeout].caption, "200");
}

TEST_F(SetupDialogTest, BoxesThatExcludeEachOther) {
    writeConfig([](MachineConfig& c) { c.restoreOriginOnStart = true; });
    loaded();
    SetupDialog& d = open();
    EXPECT_TRUE(control(kRestoreOrigin).checked);
    // Checking auto-home soft limits clears restore-origin, and checking restore-origin again
    // clears auto-home.
    d.click(kAutoHomeSoftLimits);
    EXPECT_TRUE(control(kAutoHomeSoftLimits).checked);
    EXPECT_FALSE(control(kRestoreOrigin).checked);
    d.click(kRestoreOrigin);
    EXPECT_FALSE(control(kAutoHomeSoftLimits).checked);

    // "Also return Z" follows "Return to start position after run".
    d.click(kReturnToStart);
    EXPECT_FALSE(control(kReturnZToStart).checked);
    EXPECT_FALSE(control(kReturnZToStart).enabled);
    // While "Return to start" is off, the Z box is disabled and a click leaves it unchecked;
    // turning "Return to start" back on enables it again.
    d.click(kReturnZToStart);  // disabled: nothing
    EXPECT_FALSE(control(kReturnZToStart).checked);
    d.click(kReturnToStart);
    EXPECT_TRUE(control(kReturnZToStart).enabled);

    // One active work offset at a time.
    d.click(kOffsetActive[2]);
    d.click(kOffsetActive[7]);
    EXPECT_FALSE(control(kOffsetActive[2]).checked);
    EXPECT_TRUE(control(kOffsetActive[7]).checked);

    // One spindle control form; "Analog" not while the fourth motor has a scale.
    d.click(kSpindleControls[0]);
    d.click(kSpindleControls[1]);
    EXPECT_FALSE(control(kSpindleControls[0]).checked);
    EXPECT_TRUE(control(kSpindleControls[1]).checked);
    // With a scale on the fourth motor "Analog" is refused with the reason, and the form
    // chosen before stays.
    d.type(kScale[4], "2000");
    // Counted so the refusal is seen to add exactly one message, and that message names the fourth
    // motor's scale field.
    const std::size_t messagesBefore = systemMessages().size();
    d.click(kSpindleControls[0]);
    EXPECT_FALSE(control(kSpindleControls[0]).checked);
    EXPECT_TRUE(control(kSpindleControls[1]).checked);
    EXPECT_FALSE(control(kSpindleControls[2]).checked);
    ASSERT_EQ(systemMessages().size(), messagesBefore + 1);
    EXPECT_NE(systemMessages().back().find("M4 Scale"), std::string::npos);

    // Option buttons of one field.
    d.click("BackoffMinus_3");
    EXPECT_TRUE(control("BackoffMinus_3").checked);
    EXPECT_FALSE(control("BackoffPlus_3").checked);
}

// Changing the jog speed leaves the touch test passed. Switching encoder 4 to the touchpad clears
// the flag at once in the live configuration, shows the touchpad warning and calls for a restart.
TEST_F(SetupDialogTest, TheTouchTestMustBePassedAgainAfterItsInputsChange) {
    writeConfig([](MachineConfig& c) { c.touchTestPassed = true; });
    loaded();
    SetupDialog& d = open();
    d.type("JogSpeed", "150");
    EXPECT_TRUE(program->config().touchTestPassed);
    d.click(kEncoder4Touchpad);
    EXPECT_FALSE(program->config().touchTestPassed);
    EXPECT_EQ(systemMessages().back(), SetupDialog::kTouchpadWarning);
    EXPECT_TRUE(d.mustRestart());

    // The flag is set again by hand so a new dialog can show that typing the fourth motor's scale
    // clears it too.
    program->config().touchTestPassed = true;
    open().type(kScale[4], "100");
    EXPECT_FALSE(program->config().touchTestPassed);
}

// The two entries differ beyond case ("Spindle9" and "spindle8"), so OK shows the mismatch message
// and the stored password stays "lathe".
TEST_F(SetupDialogTest, PasswordsThatDifferKeepTheOldOneAndNoneIsLogged) {
    writeConfig([](MachineConfig& c) { c.setupPassword.assign("lathe"); });
    loaded();
    SetupDialog& d = open();
    EXPECT_EQ(control(kPassword).caption, "lathe");
    EXPECT_TRUE(control(kPassword).secret);
    EXPECT_TRUE(control(kPasswordAgain).secret);
    d.type(kPassword, "Spindle9");
    d.type(kPasswordAgain, "spindle8");
    d.click(kOkButton);
    EXPECT_EQ(systemMessages().back(), SetupDialog::kPasswordMismatch);
    EXPECT_EQ(storedRecord().setupPassword.text(), "lathe");

    // Surrounding spaces are dropped and capitals lowered before storing, so " Spindle9 " is
    // stored as "spindle9". Blank entries in both boxes store an empty password.
    open().type(kPassword, " Spindle9 ");
    dialog->type(kPasswordAgain, "Spindle9");
    dialog->click(kOkButton);
    EXPECT_EQ(storedRecord().setupPassword.text(), "spindle9");
    open().type(kPassword, "");
    dialog->type(kPasswordAgain, "");
    dialog->click(kOkButton);
    EXPECT_EQ(storedRecord().setupPassword.text(), "");
    // "pindle" matches both spellings, so neither password entered reaches the log.
    EXPECT_FALSE(logHas("lathe"));
    EXPECT_FALSE(logHas("pindle"));
}

// One home speed box serves the linear axes and another the rotary fourth axis: the boxes show
// homeSpeed[0] and homeSpeed[3]. On OK, 80 goes to both homeSpeed[0] and homeSpeed[2] and 20 to
// homeSpeed[3], while the fifth scale stays 0.
TEST_F(SetupDialogTest, HomingSpeedsOfRotaryAndLinearAxes) {
    writeConfig([](MachineConfig& c) {
        c.axisScale[3] = 100;
        c.rotaryAxis[3] = true;
        c.homeSpeed = {90, 91, 92, 30, 0, 0, 0, 0};
    });
    loaded();
    SetupDialog& d = open();
    EXPECT_EQ(control("HomeSpeed").caption, "90");
    EXPECT_EQ(control("RotaryHomeSpeed").caption, "30");
    d.type("HomeSpeed", "80");
    d.type("RotaryHomeSpeed", "20");
    d.click(kOkButton);
    const MachineConfig stored = storedRecord();
    EXPECT_EQ(stored.homeSpeed[0], 80.0f);
    EXPECT_EQ(stored.homeSpeed[2], 80.0f);
    EXPECT_EQ(stored.homeSpeed[3], 20.0f);
    EXPECT_EQ(stored.axisScale[4], 0.0f);
}

// ---- the unit switch

TEST_F(SetupDialogTest, SwitchingUnitsEndsTheProgramAndTheNextStartShowsConvertedLengths) {
    writeConfig([](MachineConfig& c) {
        // Two inches per unit of jog speed is expected to show as 50.8 after the switch (2 ×
        // 25.4).
        c.jogSpeed = 2;
        c.workOffsets[1].position[0] = 1.5f;
        c.exitDistance[1] = 0.75f;
        c.softLimit[0] = 12;  // not a converted length
    });
    loaded();
    // The millimetre copy, made with convertRecordUnits, is what the next start is expected to
    // show.
    const MachineConfig inches = program->config();
    MachineConfig millimetres = inches;
    convertRecordUnits(millimetres, false);

    SetupDialog& d = open();
    d.type("JogSpeed", "7");  // typed, then dropped by the switch
    // Cancel refuses the switch: the inch button stays checked, the millimetre button unchecked,
    // and the dialog stays open.
    op.answerSystemMessageBox(SystemAnswer::Cancel);
    d.click(kUnitsMillimeters);
    EXPECT_EQ(
        systemMessages().back(),
        "Switch to Millimeters?\r\nThis change will require the program to immediately exit.");
    EXPECT_TRUE(control(kUnitsInches).checked);
    EXPECT_FALSE(control(kUnitsMillimeters).checked);
    EXPECT_FALSE(d.closed());

    // With OK the dialog ends at once with the unit-switch outcome, and the jog speed of 7 typed
    // earlier is not kept.
    op.answerSystemMessageBox(SystemAnswer::Ok);
    d.click(kUnitsMillimeters);
    EXPECT_EQ(d.outcome(), SetupOutcome::EndForUnitSwitch);

    // The next start works in millimetres.
    program.reset();
    loaded();
    EXPECT_TRUE(program->config().metricUnits);
    SetupDialog& next = open();
    EXPECT_TRUE(control(kUnitsMillimeters).checked);
    EXPECT_EQ(control("JogSpeed").caption, formatShortest(millimetres.jogSpeed));
    EXPECT_EQ(control("JogSpeed").caption, "50.8");
    EXPECT_EQ(control("OffsetX_1").caption, formatShortest(millimetres.workOffsets[1].position[0]));
    EXPECT_EQ(control("ExitDistance_2").caption, formatShortest(millimetres.exitDistance[1]));
    EXPECT_EQ(control(kScale[1]).caption, formatShortest(millimetres.axisScale[0]));
    // The soft limit is not a converted length, so it shows the 12 written in inches.
    EXPECT_EQ(control("SoftLimit_1").caption, "12");
    next.click(kCancelButton);

    // Switching back brings the inch record back exactly.
    op.answerSystemMessageBox(SystemAnswer::Ok);
    // Switching back also needs an OK, and after the next load the record equals the original inch
    // record exactly.
    open().click(kUnitsInches);
    program.reset();
    loaded();
    EXPECT_EQ(program->config(), inches);
}

// ---- through the main window: the password gate

TEST_F(SetupDialogTest, WithoutAStoredPasswordTheButtonOpensAtOnce) {
    // With no stored password the setup button opens the dialog without any text entry, logs the
    // setup line, and OK makes the typed jog speed live.
    writeConfig();
    loaded();
    op.operateModalWindow([](ModalWindow& w) {
        auto& d = dynamic_cast<SetupDialog&>(w);
        d.type("JogSpeed", "150");
        d.click("DefaultJogContinuous");
        d.click(kOkButton);
    });
    window->selectJogMode(true);
    window->onSetupButton();
    EXPECT_TRUE(op.textsOf(Kind::TextEntry).empty());
    EXPECT_EQ(op.textsOf(Kind::ModalWindow).size(), 1u);
    EXPECT_TRUE(logHas(" setup\r\n"));
    EXPECT_EQ(program->config().jogSpeed, 150.0f);
    // OK applies the configuration to the main window.
    EXPECT_FALSE(window->continuous());
}

// A wrong answer and a cancelled one each ask "Enter password" in a secret entry titled "Password
// required" and open nothing. The U key reaches the same gate as the button, and nothing is logged
// for either attempt.
TEST_F(SetupDialogTest, AWrongPasswordChangesNothingAndLogsNothing) {
    writeConfig([](MachineConfig& c) { c.setupPassword.assign("lathe"); });
    loaded();
    program->mainWindow.setPanelsEnabled(true);
    const std::string logBefore = logText();
    op.answerTextEntry("mill");
    window->onSetupButton();
    op.answerTextEntry("");  // Cancel
    window->onKeyDown({.key = Key::Letter, .letter = 'U'});
    EXPECT_EQ(op.textsOf(Kind::TextEntry),
              (std::vector<std::string>{"Enter password", "Enter password"}));
    EXPECT_TRUE(op.shown()[0].textEntry().secret);
    EXPECT_EQ(op.shown()[0].textEntry().title, "Password required");
    EXPECT_TRUE(op.textsOf(Kind::ModalWindow).empty());
    EXPECT_EQ(logText(), logBefore);

    // The stored password matches with spaces and case ignored, so "  LATHE " opens the dialog.
    // The log gets the setup line but neither spelling of the password.
    op.answerTextEntry("  LATHE ");
    window->onKeyDown({.key = Key::Letter, .letter = 'U'});
    EXPECT_EQ(op.textsOf(Kind::ModalWindow).size(), 1u);
    EXPECT_TRUE(logHas(" setup\r\n"));
    EXPECT_FALSE(logHas("lathe"));
    EXPECT_FALSE(logHas("LATHE"));
}

// With the left button held throughout, the setup button still opens the dialog, but only after at
// least one second has passed on the clock.
TEST_F(SetupDialogTest, TheSetupButtonWaitsForTheMouseToBeReleased) {
    writeConfig();
    loaded();
    input.leftButton = true;
    const double start = clock().monotonicSeconds();
    window->onSetupButton();
    EXPECT_GE(clock().monotonicSeconds() - start, 1.0);
    EXPECT_EQ(op.textsOf(Kind::ModalWindow).size(), 1u);
}

// OK with a changed scale needs a restart, and setupwindow then asks the shell to close.
TEST_F(SetupDialogTest, RestartAndUnitSwitchEndTheProgramFromTheMainWindow) {
    writeConfig();
    loaded();
    op.operateModalWindow([](ModalWindow& w) {
        auto& d = dynamic_cast<SetupDialog&>(w);
        d.type(kScale[2], "-20000");
        d.click(kOkButton);
    });
    window->setupwindow();
    EXPECT_TRUE(program->shell.closeRequested);
}

// ---- the serial toolchanger's test buttons

class SetupSerialTest : public test::SerialFixture {};

// The dialog is built directly from a program whose serial links are up. Its serial test frame is
// visible, and each of the eight test buttons writes its own command to the toolchanger line, in
// button order.
TEST_F(SetupSerialTest, TestButtonsSendTheirCommandsToTheToolchanger) {
    ControlProgram& p = withLinksUp();
    SetupDialog d(p.setupServices());
    d.load(kMainDesignWidth, kMainDesignHeight);
    d.activate();
    EXPECT_TRUE(d.window()[kSerialTestFrame].visible);
    EXPECT_EQ(d.window()[kDiagOutputs[2]].caption, "Output 2");
    const std::vector<std::string> commands{"chuckopen;",     "chuckclose;", "safetyextend;",
                                            "safetyretract;", "cleanon;",    "cleanoff;",
                                            "coolanton;",     "coolantoff;"};
    for (int button = 0; button < 8; ++button)
        d.click(kSerialTestButtons[button]);
    EXPECT_EQ(toolchangerLine.writes(), commands);
    EXPECT_TRUE(d.window()[kCarouselButton].visible);
}

}  // namespace
}  // namespace vantor
