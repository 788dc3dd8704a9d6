/*
 * Tests the setup window against its logic object on the fixture's simulated program. shown()
 * starts the program, loads a SetupDialog at the main window's design size, activates it and
 * builds SetupFormNew over it. Tests then work the widgets by object name and read the results
 * back from the dialog, or drive the dialog and call sync() so the form shows the model. Other
 * tests cover the Qt operator interface's modal window and masked password box, the main window's
 * Setup button, and the probe test's cover button. Grabs are saved to the screenshot folder for a
 * person to look at.
 */
#include "ui/setup_form_new.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <fstream>

#include "core/event_log.h"
#include "shell/startup.h"
#include "tests/support/program_fixture.h"
#include "tests/ui/widget_lookup.h"
#include "ui/form1.h"
#include "ui/qt_operator_interface.h"

namespace vantor {
namespace {

using namespace setupctl;

using test::child;

// Chooses a row of a list box as the operator's click does.
void chooseRow(const QWidget& window, std::string_view list, int row) {
    // setCurrentIndex sends no mouse event: the form sees only the view's current-row change, and
    // the tests check that this reaches the dialog's current page.
    auto& view = child<QListView>(window, list);
    view.setCurrentIndex(view.model()->index(row, 0));
}

// Counts the rows of the view's own model, so it tells what the form shows rather than what the
// dialog holds.
int rowCount(const QWidget& window, std::string_view list) {
    return child<QListView>(window, list).model()->rowCount();
}

class SetupFormTest : public test::ProgramFixture {
  protected:
    // Declared before form so it is destroyed after it, since the form works on *dialog.
    std::unique_ptr<SetupDialog> dialog;
    std::unique_ptr<ui::SetupFormNew> form;

    // Each caller must write the config first. The form is built only after load() and activate(),
    // and sync() fills its widgets before a test reads them.
    ui::SetupFormNew& shown() {
        ControlProgram& p = make();
        runStartup(p, *window);
        dialog = std::make_unique<SetupDialog>(p.setupServices());
        dialog->load(kMainDesignWidth, kMainDesignHeight);
        dialog->activate();
        form = std::make_unique<ui::SetupFormNew>(*dialog, nullptr);
        form->show();
        form->sync();
        return *form;
    }

    // The ASSERT leaves only this helper on failure; the test itself goes on.
    void grab(const QString& name) {
        QDir().mkpath(VANTOR_SCREENSHOT_DIR);
        ASSERT_TRUE(form->grab().save(QString(VANTOR_SCREENSHOT_DIR) + "/" + name));
    }
};

TEST_F(SetupFormTest, ControlsReachTheLogicAndTheModelReachesThem) {
    writeConfig();
    ui::SetupFormNew& f = shown();
    EXPECT_EQ(f.windowTitle(), "Setup");
    // 95 % of the main window's design size.
    EXPECT_EQ(f.width(), static_cast<int>(std::lround(kMainDesignWidth * 0.95 / kTwipsPerPixel)));

    auto& list = child<QListView>(f, kPageList);
    EXPECT_EQ(rowCount(f, kPageList), static_cast<int>(kSetupPageRows.size()));
    // The notes row is enabled, yet choosing it leaves the current page at 0.
    EXPECT_TRUE(list.model()->flags(list.model()->index(kNotesRow, 0)).testFlag(Qt::ItemIsEnabled));
    chooseRow(f, kPageList, kNotesRow);  // the notes open in a dialog of their own
    EXPECT_EQ(dialog->currentPage(), 0);
    chooseRow(f, kPageList, 5);
    EXPECT_EQ(dialog->currentPage(), 5);
    // Only the chosen page's frame shows; page 0's frame is hidden again.
    EXPECT_TRUE(child(f, pageFrame(5)).isVisible());
    EXPECT_FALSE(child(f, pageFrame(0)).isVisible());

    auto& scale = child<QLineEdit>(f, kScale[1]);
    // Selecting all first makes the typing replace the field's text, so the caption ends up
    // exactly "-1234".
    scale.selectAll();
    QTest::keyClicks(&scale, "-1234");
    EXPECT_EQ(dialog->window()[kScale[1]].caption, "-1234");
    EXPECT_TRUE(dialog->mustRestart());

    chooseRow(f, kPageList, 2);
    auto& autoHome = child<QCheckBox>(f, kAutoHomeSoftLimits);
    EXPECT_FALSE(autoHome.isVisible());  // kept away from the operator

    auto& password = child<QLineEdit>(f, kPassword);
    EXPECT_EQ(password.echoMode(), QLineEdit::Password);

    chooseRow(f, kPageList, 8);  // hardware
    auto& present = child<QCheckBox>(f, kToolchangerPresent);
    // One click must reach both the model and the box's own checked state.
    QTest::mouseClick(&present, Qt::LeftButton);
    EXPECT_TRUE(dialog->window()[kToolchangerPresent].checked);
    EXPECT_TRUE(present.isChecked());

    QTest::mouseClick(&child<QAbstractButton>(f, kCancelButton), Qt::LeftButton);
    EXPECT_EQ(dialog->outcome(), SetupOutcome::Cancelled);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(SetupFormTest, GrabEveryPageAtDesignSize) {
    writeConfig([](MachineConfig& c) {
        c.serialToolchanger = true;  // the serial test buttons and the carousel button
        c.toolchangerPresent = true;
        c.toolchangerComPort = 1;
        c.setupPassword.assign("lathe");
        c.workOffsets[1].position = {1.25f, -0.5f, 0, 0, 0, 0, 0};
        c.workOffsets[1].active = true;
        c.workOffsets[1].name.assign("Vise jaw");
    });
    // Builds log entries at fixed minutes: two finished runs of one program and one aborted run
    // with an error.
    const auto line = [](int minute, const std::string& text) {
        return EventLog::formatEntry(CalendarTime{2003, 3, 5, 10, minute, 0}, text);
    };
    // Written before shown() so that the reports page can read the log.
    std::ofstream(folder / EventLog::kFileName, std::ios::binary)
        << line(0, "START BRACKET.NC") << line(14, "END   BRACKET.NC")
        << line(20, "START FLANGE.NC") << line(21, "ERROR:\r\nM1 IS AT THE END OF TRAVEL.\r\n")
        << line(21, "END ERROR") << line(22, "ABORT FLANGE.NC |at 12.5%")
        << line(30, "START BRACKET.NC") << line(45, "END   BRACKET.NC");
    ui::SetupFormNew& f = shown();
    for (std::size_t row = 0; row < kSetupPageRows.size(); ++row) {
        const int page = kSetupPageRows[row].index;
        // Rows with a negative page index have no frame of their own, like the notes row, and are
        // skipped.
        if (page < 0) continue;
        chooseRow(f, kPageList, static_cast<int>(row));
        // These two pages fill from their timers, so one tick runs before the form is synced.
        if (page == kReportsPage) dialog->tick(kReportTimer);
        if (page == kDiagnosticsPage) dialog->tick(kDiagnosticsTimer);
        f.sync();
        EXPECT_TRUE(child(f, pageFrame(page)).isVisible()) << page;
        EXPECT_EQ(child<QGroupBox>(f, pageFrame(page)).title().toStdString(),
                  std::string(kSetupPageRows[row].caption));
        // The page number is padded to two digits, e.g. page 4 gives "setup-page04.png".
        grab(QString("setup-page%1.png").arg(page, 2, 10, QChar('0')));
    }
    EXPECT_EQ(rowCount(f, kProductionList), 9);
    // After the errors choice, leaving for row 0, coming back to row 4 and one report tick bring
    // the error list into the form.
    dialog->click(kReportErrors);
    chooseRow(f, kPageList, 0);
    chooseRow(f, kPageList, 4);
    dialog->tick(kReportTimer);
    f.sync();
    EXPECT_EQ(rowCount(f, kErrorList), 2);
    grab("setup-page04-errors.png");
}

TEST_F(SetupFormTest, TheOperatorInterfaceRunsTheWindowAndAsksPasswordsMasked) {
    writeConfig();
    ControlProgram& p = make();
    runStartup(p, *window);
    ui::QtOperatorInterface qt;
    SetupDialog d(p.setupServices());
    d.load(kMainDesignWidth, kMainDesignHeight);
    // The single shot fires inside showModalWindow's modal loop. It clicks OK on the active modal
    // window so that the call returns; a failed ASSERT leaves only the lambda.
    QTimer::singleShot(50, [] {
        auto* shownForm = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(shownForm, nullptr);
        EXPECT_EQ(shownForm->objectName(), "SetupFormNew");
        QTest::mouseClick(&child<QAbstractButton>(*shownForm, kOkButton), Qt::LeftButton);
    });
    // Blocks until the timer's click closes the window.
    qt.showModalWindow(d);
    EXPECT_EQ(d.outcome(), SetupOutcome::Applied);

    // As above, but it types into the input box's line edit and accepts it, so textEntry returns
    // the typed text.
    QTimer::singleShot(50, [] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Password required");
        EXPECT_EQ(box->labelText(), "Enter password");
        auto* text = box->findChild<QLineEdit*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->echoMode(), QLineEdit::Password);
        QTest::keyClicks(text, "lathe");
        box->accept();
    });
    // secret = true is what must give the line edit Password echo mode.
    EXPECT_EQ(
        qt.textEntry({.title = "Password required", .prompt = "Enter password", .secret = true}),
        "lathe");
}

TEST_F(SetupFormTest, TheMainWindowsSetupButtonOpensTheDialog) {
    writeConfig();
    ControlProgram& p = make();
    runStartup(p, *window);
    for (int tick = 0; tick < 11; ++tick)
        window->firstCheckTick();  // the side bar is alive from the first check on
    ui::Form1 main(p.mainWindowBindings(), *window);
    main.show();
    // The side bar is live once the first check after the start has run.
    for (int tick = 0; tick < 11; ++tick)
        window->firstCheckTick();
    main.sync();
    ASSERT_TRUE(child(main, ctl::kSetupButton).isEnabled());
    // The scripted operator records a modal window instead of running one, so one recorded entry
    // shows that the button reached the setup dialog.
    QTest::mousePress(&child(main, ctl::kSetupButton), Qt::LeftButton);
    EXPECT_EQ(op.textsOf(ScriptedOperator::DialogKind::ModalWindow).size(), 1u);
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// The probe test on the real window: the cover button lies over the whole dialog with the
// step's text and the focus, and a click on it goes on to the next step.
TEST_F(SetupFormTest, TheProbeTestsCoverLiesOverTheWholeDialogAndAClickGoesOn) {
    writeConfig();
    ui::SetupFormNew& w = shown();
    chooseRow(w, kPageList, kDiagnosticsPage);
    auto& cover = child<QAbstractButton>(w, kCoverButton);
    EXPECT_FALSE(cover.isVisible());
    std::vector<QString> steps;
    // Run at each step: checks that the cover fills the whole window, records its text, and grabs
    // the first step.
    auto step = [&] {
        w.sync();
        EXPECT_TRUE(cover.isVisible());
        EXPECT_EQ(cover.geometry(), w.rect());
        // Passes when the cover has the focus or when no widget has it at all.
        EXPECT_TRUE(cover.hasFocus() || QApplication::focusWidget() == nullptr);
        steps.push_back(cover.text());
        if (steps.size() == 1) grab("setup-probe-test-step1.png");
    };
    // The scheduled steps run in virtual time while the click below is still inside the probe
    // test, 0.1 s apart.
    const double now = clock().monotonicSeconds();
    op.scheduleAt(now + 0.1, [&] {
        step();
        QTest::mouseClick(&cover, Qt::LeftButton);
    });
    op.scheduleAt(now + 0.2, [&] {
        step();
        QTest::keyClick(&cover, Qt::Key_Space);  // it has the focus: the keyboard goes on too
    });
    op.scheduleAt(now + 0.3, [&] {
        step();
        grab("setup-probe-test-step3.png");
        // Touching the probe by hand answers step 3, so the test reports that the probe passed.
        sim.card().machine().touchProbeByHand(true);
    });
    // Returns only when the probe test ends, after the three scheduled steps have run.
    QTest::mouseClick(&child<QAbstractButton>(w, kTestProbeButton), Qt::LeftButton);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_TRUE(steps[0].startsWith("Step 1:\n\nCheck that the Zephrinax hardware is"));
    EXPECT_TRUE(steps[2].startsWith("Step 3:"));
    EXPECT_EQ(operatorMessages(), std::vector<std::string>{ProbeTests::kProbePassed});
    w.sync();
    EXPECT_FALSE(cover.isVisible());
}

}  // namespace
}  // namespace vantor
