#include <algorithm>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "shell/startup.h"
#include "tests/support/program_fixture.h"
#include "tests/ui/widget_lookup.h"
#include "ui/form1.h"
#include "ui/hz_dialog_goto_form.h"

namespace vantor {
namespace {

using test::child;

void grab(QWidget& w, const QString& name) {
    QDir().mkpath(VANTOR_SCREENSHOT_DIR);
    ASSERT_TRUE(w.grab().save(QString(VANTOR_SCREENSHOT_DIR) + "/" + name));
}

class ManualWindowsTest : public test::ProgramFixture {
  protected:
    std::unique_ptr<ui::Form1> form;

    ui::Form1& startedWindow() {
        writeConfig();
        ControlProgram& p = make();
        runStartup(p, *window);
        form = std::make_unique<ui::Form1>(p.mainWindowBindings(), *window);
        form->show();
        for (int tick = 0; tick < 11; ++tick)
            window->firstCheckTick();
        window->onActivate();
        form->sync();
        return *form;
    }
    double now() { return clock().monotonicSeconds(); }
    // Starts a key jog on Left through the window and runs `during` 0.3 s into it; true when
    // the jog then ended by itself within 0.5 s (the key still reads as held).
    bool jogEndsWhen(const std::function<void()>& during) {
        input.jogKeys = {JogKey::Left};
        double endedAt = 0;
        op.scheduleAt(now() + 0.3, [&] {
            endedAt = now();
            during();
        });
        op.scheduleAt(now() + 3.0, [&] { input.jogKeys.clear(); });  // a safety net
        QTest::keyPress(form.get(), Qt::Key_Left);
        input.jogKeys.clear();
        return endedAt > 0 && now() - endedAt < 0.5;
    }
};

TEST_F(ManualWindowsTest, AJogInProgressAtDesignAndLargeSize) {
    ui::Form1& w = startedWindow();
    for (const QSize size : {QSize(609, 432), QSize(1600, 1000)}) {
        w.resize(size);
        w.sync();
        input.jogKeys = {JogKey::Left};
        op.scheduleAt(now() + 0.4, [&] {
            window->positionTimerTick();
            w.sync();
            EXPECT_FALSE(
                child(w, std::string(ctl::kJogPanel)).isEnabled());  // locked while it runs
            grab(w, size.width() < 1000 ? "form1-jog-design.png" : "form1-jog-large.png");
            input.jogKeys.clear();
        });
        QTest::keyPress(&w, Qt::Key_Left);
        EXPECT_TRUE(child(w, std::string(ctl::kJogPanel)).isEnabled());
    }
}

TEST_F(ManualWindowsTest, TheWindowEndsTheJogOnReleaseAndFocusLoss) {
    ui::Form1& w = startedWindow();
    EXPECT_TRUE(jogEndsWhen([&] { QTest::keyRelease(&w, Qt::Key_Left); }));
    // Auto-repeat's release does not end it: only the safety net does, late.
    EXPECT_FALSE(jogEndsWhen([&] {
        QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(&w, &repeat);
    }));
    EXPECT_TRUE(jogEndsWhen([&] {
        QEvent deactivated(QEvent::ActivationChange);  // the window is no longer active
        QApplication::sendEvent(&w, &deactivated);
    }));
}

// A held button jogs for as long as the mouse holds it, although the jog locks the panel the
// button sits on (the window shows the lock while the jog runs), and stops when let go.
TEST_F(ManualWindowsTest, TheJogCrossJogsWhileTheMouseHoldsIt) {
    ui::Form1& w = startedWindow();
    constexpr double kHeldSeconds = 1.5;
    struct Case {
        int button;
        std::size_t axis;
        int direction;  // along the simulated machine's travel
    };
    for (const Case c : {Case{4, 1, +1}, Case{1, 0, -1}}) {
        SCOPED_TRACE(c.button);
        const MachineConfig& config = program->config();
        const double jogSpeed =
            std::min(config.jogSpeed, config.rapidSpeed[c.axis]) / 60.0;  // units per second
        auto& button = child<QAbstractButton>(w, std::string(ctl::kJogButtons[c.button]));
        const double before = machine().snapshot().axes[c.axis].position;
        input.leftButton = true;
        op.scheduleAt(now() + 0.1, [&] { w.sync(); });  // as the window's timers do meanwhile
        op.scheduleAt(now() + kHeldSeconds, [&] { input.leftButton = false; });
        QTest::mousePress(&button, Qt::LeftButton);
        QTest::mouseRelease(&button, Qt::LeftButton);
        const double released = machine().snapshot().axes[c.axis].position;
        // Most of the hold at the jog speed (the ramps take the rest), the way it was asked.
        EXPECT_GT((released - before) * c.direction, 0.7 * jogSpeed * kHeldSeconds);
        pauseFor(clock(), 0.5);
        // Stopped with the release: the servo only settles.
        EXPECT_NEAR(machine().snapshot().axes[c.axis].position, released, 0.002);
        EXPECT_TRUE(child(w, std::string(ctl::kJogPanel)).isEnabled());
    }
}

TEST_F(ManualWindowsTest, TheAxisChooserAtDesignAndLargeSize) {
    ui::Form1& w = startedWindow();
    for (const double scale : {1.0, 2.0}) {
        HomeZeroChooser chooser("HOME", scale, scale, {0.81, 0.375});
        ui::HZDialog dialog(chooser, &w);
        dialog.show();
        EXPECT_EQ(dialog.width(), static_cast<int>(std::lround(800 * scale / kTwipsPerPixel)));
        EXPECT_EQ(child<QAbstractButton>(dialog, HomeZeroChooser::kButtons[4]).text(), "AL&L");
        grab(dialog, scale == 1.0 ? "hzdialog-design.png" : "hzdialog-large.png");
        QTest::keyClick(&dialog, Qt::Key_L);
        EXPECT_EQ(chooser.target(), AxisChoice::All);
    }
}

TEST_F(ManualWindowsTest, TheGotoDialogAtDesignAndLargeSizeTakesItsKeysFirst) {
    ui::Form1& w = startedWindow();
    for (const double scale : {1.0, 2.0}) {
        GotoDialog logic({"1.2500", "-3.5000", "0.5000", "0.0000"}, scale, scale);
        ui::GotoForm dialog(logic, &w);
        dialog.show();
        EXPECT_EQ(dialog.height(), static_cast<int>(std::lround(1840 * scale / kTwipsPerPixel)));
        grab(dialog, scale == 1.0 ? "gotoform-design.png" : "gotoform-large.png");
        auto& x = child<QLineEdit>(dialog, GotoDialog::kFields[0]);
        x.setFocus();
        QTest::keyClick(&x, Qt::Key_Q);  // dropped
        QTest::keyClick(&x, Qt::Key_H);  // half the displayed position
        EXPECT_EQ(logic.fields()[0], "0.6250");
        EXPECT_EQ(x.text(), "0.6250");
        QTest::keyClick(&x, Qt::Key_O);
        EXPECT_EQ(child<QLineEdit>(dialog, GotoDialog::kFields[3]).text(), "0.000");
        QTest::keyClick(&x, Qt::Key_G);
        EXPECT_TRUE(logic.goRequested());
    }
}

}  // namespace
}  // namespace vantor
