// The toolchanger's small windows on Qt: the chuck dialog, the toolchange operations and the
// carousel dialog render their logic and hand clicks and keys back; the tool page's grid takes
// the grid's keys. Each is grabbed for a person to look at.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include "shell/startup.h"
#include "tests/support/program_fixture.h"
#include "tests/ui/widget_lookup.h"
#include "toolchanger/advanced_tool.h"
#include "toolchanger/carousel_dialog.h"
#include "toolchanger/chuck_dialog.h"
#include "ui/model_dialog.h"
#include "ui/setup_form_new.h"

namespace vantor {
namespace {

void grab(QWidget& w, const QString& name) {
    QDir().mkpath(VANTOR_SCREENSHOT_DIR);
    ASSERT_TRUE(w.grab().save(QString(VANTOR_SCREENSHOT_DIR) + "/" + name));
}

using test::child;

class ToolchangerWindows : public test::ProgramFixture {
  protected:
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
    ui::ModelDialog dialog(logic, nullptr);
    dialog.show();
    dialog.sync();
    EXPECT_EQ(dialog.windowTitle(), "Load Tool  5");
    EXPECT_TRUE(child(dialog, "Command1").isVisible());
    EXPECT_FALSE(child(dialog, "Label2").isVisible()) << "no countdown yet";
    grab(dialog, "chuckform.png");

    QTest::mouseClick(&child(dialog, "Command3"), Qt::LeftButton);
    EXPECT_TRUE(logic.closed());
    EXPECT_TRUE(flags.confirmed);
}

TEST_F(ToolchangerWindows, ToolOperationsAnswerByKey) {
    started();
    AdvancedTool logic;
    logic.load(true, false, kMainDesignWidth, kMainDesignHeight);
    ui::ModelDialog dialog(logic, nullptr);
    dialog.show();
    dialog.sync();
    EXPECT_EQ(dialog.windowTitle(), "Toolchange Operations");
    EXPECT_EQ(dialog.width(), static_cast<int>(std::lround(3480 / kTwipsPerPixel)));
    grab(dialog, "advancedtool.png");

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
    EXPECT_FALSE(child(dialog, "Command1").isEnabled()) << "not homed";
    child<QScrollBar>(dialog, "HScroll1").setValue(250);
    EXPECT_EQ(child<QLabel>(dialog, "label2").text(), "250");
    grab(dialog, "carousel.png");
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
    ASSERT_EQ(grid.rowCount(), 101);
    EXPECT_EQ(grid.item(0, 4)->text(), "Z Length Offset");
    EXPECT_EQ(grid.item(2, 1)->text(), "6mm end mill");
    EXPECT_EQ(grid.item(2, 4)->text(), "-2.125");

    grid.setCurrentCell(3, kGridAuto);
    QTest::keyClicks(&grid, "xy");
    EXPECT_EQ(grid.item(3, kGridAuto)->text(), "Y");
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentColumn(), kGridCarousel);
    QTest::keyClicks(&grid, "12");
    EXPECT_EQ(grid.item(3, kGridCarousel)->text(), "2");
    grab(form, "setup-tools.png");
    EXPECT_TRUE(child(form, "Command16").isEnabled());
}

}  // namespace
}  // namespace vantor
