#include "ui/form1.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "shell/startup.h"
#include "tests/support/program_fixture.h"

namespace vantor {
namespace {

class Form1Test : public test::ProgramFixture {
  protected:
    std::unique_ptr<ui::Form1> form;
    std::vector<int> jogs;

    ui::Form1& startedWindow() {
        ControlProgram& p = make();
        p.hooks.jogButtonPressed = [this](int button) { jogs.push_back(button); };
        runStartup(p, *window);
        form = std::make_unique<ui::Form1>(p, *window);
        form->show();
        for (int tick = 0; tick < 11; ++tick)
            window->firstCheckTick();
        window->onActivate();  // the offscreen platform does not activate windows by itself
        form->sync();
        return *form;
    }

    void grab(const QString& name) {
        QDir().mkpath(VANTOR_SCREENSHOT_DIR);
        ASSERT_TRUE(form->grab().save(QString(VANTOR_SCREENSHOT_DIR) + "/" + name));
    }
};

TEST_F(Form1Test, ControlsAreNamedAndShowTheModel) {
    writeConfig();
    ui::Form1& w = startedWindow();
    auto* title = w.findChild<QLabel*>("Label7");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Vantor Zephrinax");
    auto* start = w.findChild<QAbstractButton*>("Command3");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->text(), "&Start");
    EXPECT_EQ(w.findChild<QLabel*>("Label1_1")->text(), "Y+");  // swapXY machine
    EXPECT_EQ(w.findChild<QScrollBar*>("HScroll1_3")->maximum(), 15);
    EXPECT_TRUE(w.findChild<QWidget*>("Picture1")->isEnabled());
    EXPECT_TRUE(w.windowTitle().startsWith("Vantor Zephrinax v"));

    program->mainWindow["status1"].caption = "RUNNING";
    w.sync();
    EXPECT_EQ(w.findChild<QLabel*>("status1")->text(), "RUNNING");
}

TEST_F(Form1Test, KeysReachTheWindowBeforeAnyControl) {
    writeConfig();
    ui::Form1& w = startedWindow();
    QWidget* anyControl = w.findChild<QWidget*>("HScroll1_0");
    QTest::keyClick(anyControl, Qt::Key_Left);
    QTest::keyClick(&w, Qt::Key_Comma);
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_EQ(jogs, (std::vector<int>{3, 7}));
    EXPECT_TRUE(program->mainWindow["Option3_0"].checked);

    program->mainWindow["Picture1"].enabled = false;
    QTest::keyClick(&w, Qt::Key_Up);
    EXPECT_EQ(jogs.size(), 2u);
}

TEST_F(Form1Test, JogButtonsAndOptionsCallTheLogic) {
    writeConfig();
    ui::Form1& w = startedWindow();
    std::vector<int> spindle;
    program->hooks.spindleOptionChosen = [&](int option) { spindle.push_back(option); };
    QTest::mousePress(w.findChild<QWidget*>("command2_6"), Qt::LeftButton);
    QTest::mousePress(w.findChild<QWidget*>("Option2_1"), Qt::LeftButton);
    EXPECT_EQ(jogs, (std::vector<int>{6}));
    EXPECT_EQ(spindle, (std::vector<int>{1}));
    EXPECT_TRUE(program->mainWindow["Option2_1"].checked);
    EXPECT_FALSE(program->mainWindow["Option2_0"].checked);
}

TEST_F(Form1Test, PresetHintsAndCloseMarkReachTheLogic) {
    writeConfig([](MachineConfig& c) { c.jogPresetHigh = 150; });
    ui::Form1& w = startedWindow();
    QTest::mouseDClick(w.findChild<QWidget*>("LabelF_6"), Qt::LeftButton);
    EXPECT_EQ(program->mainWindow["Label5_0"].caption, "150");
    QTest::mouseRelease(w.findChild<QWidget*>("LabelF_5"), Qt::LeftButton,
                        Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(program->config().jogPresetLow, 150.0f);
    EXPECT_FALSE(program->shell.closeRequested);
    QTest::mousePress(w.findChild<QWidget*>("Image1"), Qt::LeftButton);
    EXPECT_TRUE(program->shell.closeRequested);
}

TEST_F(Form1Test, GrabAtDesignSizeAndLarge) {
    writeConfig();
    ui::Form1& w = startedWindow();
    program->hooks.desiredPosition = [](int axis) { return 1.25 * (axis + 1); };
    window->positionTimerTick();
    w.resize(static_cast<int>(kMainDesignWidth / kTwipsPerPixel),
             static_cast<int>(kMainDesignHeight / kTwipsPerPixel));
    w.sync();
    grab("form1-design.png");
    w.resize(1600, 1000);
    w.sync();
    EXPECT_GT(w.findChild<QWidget*>("Picture5")->width(), 400);
    grab("form1-large.png");
}

}  // namespace
}  // namespace vantor
