// The toolchanger's small windows on Qt: the chuck dialog, the toolchange operations and the
// carousel dialog render their logic and hand clicks and keys back; the tool page's grid takes
// the grid's keys. Each is grabbed for a person to look at.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "shell/startup.h"
#include "tests/support/program_fixture.h"
#include "tests/ui/widget_lookup.h"
#include "toolchanger/advanced_tool.h"
#include "toolchanger/carousel_dialog.h"
#include "toolchanger/chuck_dialog.h"
#include "ui/form1.h"
#include "ui/model_dialog.h"
#include "ui/qt_operator_interface.h"
#include "ui/setup_form_new.h"

namespace vantor {
namespace {

// Writes the widget's own rendering into the screenshot directory, creating the directory first. A
// failed save stops this helper through the ASSERT, and the test fails, but the calling test body
// goes on running.
void grab(QWidget& w, const QString& name) {
    QDir().mkpath(VANTOR_SCREENSHOT_DIR);
    ASSERT_TRUE(w.grab().save(QString(VANTOR_SCREENSHOT_DIR) + "/" + name));
}

using test::child;

// Each test starts from a configuration with the toolchanger present and tool 2 given a name,
// automatic change, a stand position and a length offset. The grid test reads these values back
// from the tool page.
class ToolchangerWindows : public test::ProgramFixture {
  protected:
    // The configuration is written first. Then the program is made and put through the startup
    // sequence against the fixture's window, and every test works on that started program.
    ControlProgram& started() {
        writeConfig([](MachineConfig& c) {
            c.toolchangerPresent = true;
            c.tools[2].name.assign("6mm end mill");
            c.tools[2].autoChange = true;
            c.tools[2].standPosition = {17.25f, 3.75f, -2.7f, 0};
            c.tools[2].lengthOffset = -2.125f;
        });
        ControlProgram& p = make();
        runStartup(p, *window);
        return p;
    }
};

TEST_F(ToolchangerWindows, ChuckDialogShowsItsPromptAndOkConfirms) {
    ControlProgram& p = started();
    ChuckDialogFlags flags;
    ChuckDialog logic(p.motionEnvironment, p.chuck, flags);
    logic.load("Load Tool  5",
               "The toolchanger requires you to manually LOAD tool 5.  Click OK when done.");
    // The Qt dialog renders the logic's model. sync is called after show so the checks below see
    // the state that load left in the logic.
    ui::ModelDialog dialog(logic, nullptr);
    dialog.show();
    dialog.sync();
    EXPECT_EQ(dialog.windowTitle(), "Load Tool  5");
    EXPECT_TRUE(child(dialog, "Command1").isVisible());
    EXPECT_FALSE(child(dialog, "Label2").isVisible()) << "no countdown yet";
    grab(dialog, "chuckform.png");

    // The click goes through the Qt button named Command3 to the logic. The logic closes itself
    // and records the confirmation in the flags it was given, so the test checks both.
    QTest::mouseClick(&child(dialog, "Command3"), Qt::LeftButton);
    EXPECT_TRUE(logic.closed());
    EXPECT_TRUE(flags.confirmed);
}

TEST_F(ToolchangerWindows, ToolOperationsAnswerByKey) {
    started();
    AdvancedTool logic;
    // With a toolchanger present and no paused program, every button is enabled. Loaded at the
    // main window's design size, the dialog keeps its 3480-twip design width, which the width
    // check converts to pixels.
    logic.load(true, false, kMainDesignWidth, kMainDesignHeight);
    ui::ModelDialog dialog(logic, nullptr);
    dialog.show();
    dialog.sync();
    EXPECT_EQ(dialog.windowTitle(), "Toolchange Operations");
    EXPECT_EQ(dialog.width(), static_cast<int>(std::lround(3480 / kTwipsPerPixel)));
    grab(dialog, "advancedtool.png");

    // The Qt dialog hands the key's letter to AdvancedTool::key, which answers ToolChange for T
    // and closes.
    QTest::keyClick(&dialog, Qt::Key_T);
    EXPECT_TRUE(logic.closed());
    EXPECT_EQ(logic.answer(), ToolOperation::ToolChange);
}

TEST_F(ToolchangerWindows, CarouselDialogFollowsItsStepBar) {
    ControlProgram& p = started();
    CarouselDialog logic(p.serialLinks, p.dialogs, op);
    logic.load(kMainDesignWidth, kMainDesignHeight);
    ui::ModelDialog dialog(logic, nullptr);
    dialog.show();
    dialog.sync();
    EXPECT_EQ(dialog.windowTitle(), "Rotary Toolchanger Setup");
    // Command1 is the carousel's Save button. After startup the serial link reports the carousel
    // as not homed, so activate left Save disabled.
    EXPECT_FALSE(child(dialog, "Command1").isEnabled()) << "not homed";
    // Moving the bar reaches changeValue, which clamps the value to 10..5000 and writes it into
    // label2. So 250 shows as "250".
    child<QScrollBar>(dialog, "HScroll1").setValue(250);
    EXPECT_EQ(child<QLabel>(dialog, "label2").text(), "250");
    grab(dialog, "carousel.png");
    // Command4 is OK, the one button that closes the carousel dialog.
    QTest::mouseClick(&child(dialog, "Command4"), Qt::LeftButton);
    EXPECT_TRUE(logic.closed());
}

TEST_F(ToolchangerWindows, ToolGridOnTheSetupPageTakesTheGridsKeys) {
    ControlProgram& p = started();
    SetupDialog logic(p.setupServices());
    logic.load(kMainDesignWidth, kMainDesignHeight);
    logic.activate();
    logic.chooseRow(3);
    ui::SetupFormNew form(logic, nullptr);
    form.show();
    form.sync();
    auto& grid = child<QTableWidget>(form, "Gr1");
    // Row 0 holds the headings, and row 2 shows the fixture's tools[2]: its name in column 1 and
    // its length offset in column 4. So a tool's row number is its index in the configuration.
    ASSERT_EQ(grid.rowCount(), 101);
    EXPECT_EQ(grid.item(0, 4)->text(), "Z Length Offset");
    EXPECT_EQ(grid.item(2, 1)->text(), "6mm end mill");
    EXPECT_EQ(grid.item(2, 4)->text(), "-2.125");

    grid.setCurrentCell(3, kGridAuto);
    // Each key replaces the cell's text rather than adding to it. After x then y the Auto cell
    // reads Y, and after 1 then 2 the carousel cell reads 2.
    QTest::keyClicks(&grid, "xy");
    EXPECT_EQ(grid.item(3, kGridAuto)->text(), "Y");
    // Return moves the current cell from the Auto column on to the carousel column of the same
    // row.
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentColumn(), kGridCarousel);
    QTest::keyClicks(&grid, "12");
    EXPECT_EQ(grid.item(3, kGridCarousel)->text(), "2");
    grab(form, "setup-tools.png");
    EXPECT_TRUE(child(form, "Command16").isEnabled());
}

// The numeric entries open where their callers put them, with their titles: the tool number
// beside the Tool button, the pocket over the carousel dialog, a speed centred on the main
// window. Each request is the one the logic made; the Qt side shows it over the real main window.
TEST_F(ToolchangerWindows, NumericEntriesOpenWhereTheirCallersPutThem) {
    ControlProgram& p = started();
    ui::Form1 main(p.mainWindowBindings(), *window);
    main.resize(1000, 700);
    main.show();
    window->onActivate();
    for (int tick = 0; tick < 11; ++tick)
        window->firstCheckTick();  // the side bar is alive from the first check on
    for (bool& homed : p.coordinates.homedAxes)
        homed = true;  // the toolchanger needs a homed machine
    ui::QtOperatorInterface qt;
    // The main window is attached with callbacks for its scale ratio and its repaint. Each entry
    // is then sized and placed against the real Form1 rather than the logic's design sizes.
    qt.attachMainWindow(
        &main, [&main] { return main.scaleRatio(); }, [&main] { main.sync(); });
    // The scripted operator records every dialog the logic asked for. This returns the last one
    // when it is a numeric entry. Otherwise it fails the expectation and returns an empty request,
    // so the later title checks fail too.
    auto lastAsked = [this] {
        const auto& shown = op.shown();
        const bool asked =
            !shown.empty() && shown.back().kind == ScriptedOperator::DialogKind::NumericEntry;
        EXPECT_TRUE(asked);
        return asked ? shown.back().numericEntry() : NumericEntryRequest{};
    };
    input.leftButton = true;  // held: the Tool button asks for the tool
    p.toolOperations.onToolButton();
    const NumericEntryRequest tool = lastAsked();
    p.manualPanel.speedValueDoubleClick(0);
    const NumericEntryRequest speed = lastAsked();
    CarouselDialog carouselLogic(p.serialLinks, p.dialogs, op);
    carouselLogic.load(kMainDesignWidth, kMainDesignHeight);
    // Save on the carousel logic asks for the pocket through OperatorDialogs, so the scripted
    // operator records that request as the last one shown.
    carouselLogic.click(carouselctl::kSave);
    const NumericEntryRequest pocket = lastAsked();

    struct Opened {
        QString title;
        QRect frame;
    };
    // Shows the entry, notes where it opened, grabs the screen and cancels it.
    auto open = [&qt](const NumericEntryRequest& request, const QString& png) {
        Opened opened;
        // qt.numericEntry blocks in the modal entry's event loop, so the timer fires inside it. It
        // notes the entry's title and frame, grabs the whole screen and presses Escape in Text1,
        // which makes the entry return an empty answer. If no modal window is up, opened stays
        // empty.
        QTimer::singleShot(50, [&opened, png] {
            QWidget* shown = QApplication::activeModalWidget();
            if (shown == nullptr) return;
            opened = {shown->windowTitle(), QRect(shown->pos(), shown->size())};
            QDir().mkpath(VANTOR_SCREENSHOT_DIR);
            QGuiApplication::primaryScreen()->grabWindow(0).save(QString(VANTOR_SCREENSHOT_DIR) +
                                                                 "/" + png);
            QTest::keyClick(&child(*shown, "Text1"), Qt::Key_Escape);
        });
        EXPECT_EQ(qt.numericEntry(request), "") << "cancelled";
        return opened;
    };
    const QRect m = main.geometry();

    const Opened toolEntry = open(tool, "numeric-entry-tool.png");
    EXPECT_EQ(toolEntry.title, "Select Tool");
    // Anchored bottom-left at 60 % across and 95.5 % down the main window. At 1000 x 700 the left
    // edge is m.left() + 600 and the bottom m.top() + 668 (700 x 0.955 = 668.5, truncated).
    EXPECT_EQ(toolEntry.frame.left(), m.left() + static_cast<int>(m.width() * 0.6));
    EXPECT_EQ(toolEntry.frame.top() + toolEntry.frame.height(),
              m.top() + static_cast<int>(m.height() * 0.955));

    const Opened speedEntry = open(speed, "numeric-entry-jog-speed.png");
    EXPECT_EQ(speedEntry.title, "Jog Speed");
    // Centred on the main window. A difference of one pixel is allowed for the rounding when the
    // centre is halved.
    EXPECT_LE(std::abs(speedEntry.frame.center().x() - m.center().x()), 1);
    EXPECT_LE(std::abs(speedEntry.frame.center().y() - m.center().y()), 1);

    // The carousel dialog is shown with the main window as parent, so the pocket entry, placed
    // against the dialog in front, lands at 20 % of its width and 30 % of its height from its
    // top-left corner.
    ui::ModelDialog carousel(carouselLogic, &main);
    carousel.show();
    const QRect c = carousel.geometry();
    const Opened pocketEntry = open(pocket, "numeric-entry-carousel.png");
    EXPECT_EQ(pocketEntry.title, "Enter the carousel position number");
    EXPECT_EQ(pocketEntry.frame.topLeft(), QPoint(c.left() + static_cast<int>(c.width() * 0.2),
                                                  c.top() + static_cast<int>(c.height() * 0.3)));
}

}  // namespace
}  // namespace vantor
