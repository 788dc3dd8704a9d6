/*
 * Drives the main window `Form1` over a program started on the fixture's simulated machine.
 * `startedWindow` runs startup, binds the form to the window logic, runs the first-check ticks and
 * activation, then calls `sync` to copy the model into the widgets. Tests act either on widgets
 * through QTest or on `program->mainWindow` followed by `sync`, then check both sides. Layout
 * tests resize the window to the design, minimum and a large size, checking placement and saving
 * screenshots.
 */
#include "ui/form1.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "execution/progress_bar.h"
#include "shell/startup.h"
#include "tests/support/program_fixture.h"
#include "tests/ui/widget_lookup.h"

namespace vantor {
namespace {

using test::child;

// `form` is held by pointer so it can be built only after the program exists.
class Form1Test : public test::ProgramFixture {
  protected:
    std::unique_ptr<ui::Form1> form;

    // Each test calls `writeConfig` first; `make` then starts on that configuration.
    ui::Form1& startedWindow() {
        ControlProgram& p = make();
        runStartup(p, *window);
        // The form is shown before the eleven ticks. The final `sync` brings whatever the ticks
        // and `onActivate` left in the model onto the widgets.
        form = std::make_unique<ui::Form1>(p.mainWindowBindings(), *window);
        form->show();
        for (int tick = 0; tick < 11; ++tick)
            window->firstCheckTick();
        window->onActivate();  // the offscreen platform does not activate windows by itself
        form->sync();
        return *form;
    }

    // Unlike the dialog tests' helper, this one asserts the save. A failed ASSERT returns only
    // from this helper, not from the test.
    void grab(const QString& name) {
        QDir().mkpath(VANTOR_SCREENSHOT_DIR);
        ASSERT_TRUE(form->grab().save(QString(VANTOR_SCREENSHOT_DIR) + "/" + name));
    }
};

TEST_F(Form1Test, ControlsAreNamedAndShowTheModel) {
    writeConfig();
    ui::Form1& w = startedWindow();
    EXPECT_EQ(child<QLabel>(w, ctl::kProgramTitle).text(), "Vantor Zephrinax");
    EXPECT_EQ(child<QAbstractButton>(w, ctl::kStartButton).text(), "&Start");
    EXPECT_EQ(child<QLabel>(w, ctl::kJogCaptions[1]).text(), "Y+");  // swapXY machine
    EXPECT_EQ(child<QScrollBar>(w, ctl::kSpeedBars[3]).maximum(), 15);
    EXPECT_TRUE(child(w, ctl::kJogPanel).isEnabled());
    EXPECT_EQ(child<QAbstractButton>(w, ctl::kScanButton).text(), "3D SCAN");
    EXPECT_EQ(child<QAbstractButton>(w, ctl::kSideStopButton).text(), "Stop");
    EXPECT_EQ(child<QAbstractButton>(w, ctl::kHomeButton).text(), "&Home");
    EXPECT_TRUE(w.windowTitle().startsWith("Vantor Zephrinax v"));

    // A caption written to the model appears on the label only after `sync`.
    program->mainWindow[ctl::kStatusLine1].caption = "RUNNING";
    w.sync();
    EXPECT_EQ(child<QLabel>(w, ctl::kStatusLine1).text(), "RUNNING");
}

TEST_F(Form1Test, KeysReachTheWindowBeforeAnyControl) {
    writeConfig();
    ui::Form1& w = startedWindow();
    // Keys are sent to a child control on purpose, to show the window's key map sees them first.
    auto& speedBar = child<QScrollBar>(w, ctl::kSpeedBars[0]);
    const int speed = speedBar.value();
    // Right on a scroll bar would move it; the window takes it first and swallows it.
    QTest::keyClick(&speedBar, Qt::Key_Right);
    EXPECT_EQ(speedBar.value(), speed);
    // F6 raises speed 0 by two steps in the model, and the bar follows.
    QTest::keyClick(&speedBar, Qt::Key_F6);  // two steps up, by the window's key map
    EXPECT_EQ(program->mainWindow[ctl::kSpeedBars[0]].value, speed + 2);
    EXPECT_EQ(speedBar.value(), speed + 2);
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_TRUE(program->mainWindow[ctl::kJogModeOptions[0]].checked);

    // With the jog panel disabled in the model, F8 leaves jog mode option 0 checked.
    program->mainWindow[ctl::kJogPanel].enabled = false;
    QTest::keyClick(&w, Qt::Key_F8);
    EXPECT_TRUE(program->mainWindow[ctl::kJogModeOptions[0]].checked);
}

TEST_F(Form1Test, SpindleAndCoolantOptionsSwitchTheMachine) {
    // With the spindle delay at 0, the spindle is already running when it is checked straight
    // after the press.
    writeConfig([](MachineConfig& c) { c.spindle.delay = 0; });
    ui::Form1& w = startedWindow();
    // These options act on press, not on a full click.
    QTest::mousePress(&child(w, ctl::kSpindleOptions[1]), Qt::LeftButton);
    QTest::mousePress(&child(w, ctl::kCoolantOptions[1]), Qt::LeftButton);
    EXPECT_TRUE(machine().snapshot().spindleRunning);
    EXPECT_TRUE(machine().snapshot().coolant);
    EXPECT_TRUE(program->mainWindow[ctl::kSpindleOptions[1]].checked);
    EXPECT_FALSE(program->mainWindow[ctl::kSpindleOptions[0]].checked);
    QTest::mousePress(&child(w, ctl::kSpindleOptions[0]), Qt::LeftButton);
    EXPECT_FALSE(machine().snapshot().spindleRunning);
}

// The feed override's left arrow slows the machine (a larger divisor, a smaller percentage) and
// moves the thumb left; the right arrow speeds it up. Clicked where the arrows are drawn.
TEST_F(Form1Test, FeedOverrideArrowsLeftSlowerRightFaster) {
    writeConfig();
    ui::Form1& w = startedWindow();
    // As a run shows it: the override over the speeds panel.
    program->mainWindow[ctl::kFeedOverridePanel].visible = true;
    program->mainWindow[ctl::kSpeedsPanel].visible = false;
    w.sync();
    auto& bar = child<QScrollBar>(w, ctl::kFeedOverrideBar);
    // Builds the style options from the bar's current state and asks the style for the thumb's
    // rectangle. The check then follows where the thumb is drawn, not just the value.
    const auto thumbLeft = [&bar] {
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = bar.orientation();
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        option.singleStep = bar.singleStep();
        option.pageStep = bar.pageStep();
        option.upsideDown = bar.invertedAppearance();
        return bar.style()
            ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar)
            .left();
    };
    struct Case {
        const char* arrow;
        QPoint at;
        // Left: 89 + 3 × 2 = 95, and 89 / 95 ≈ 93.7 %, shown as "93%". Right: 89 − 6 = 83, and 89
        // / 83 ≈ 107.2 %, shown as "107%".
        int divisor;  // after three clicks from 89 (100 %), two each
        const char* percent;
        int thumbMoves;  // -1 left, +1 right
    };
    // Clicks land at mid-height, 2 px from the left end or 3 px from the right end, where the
    // arrows are drawn.
    const int middle = bar.height() / 2;
    for (const Case c : {Case{"left", QPoint(2, middle), 95, "93%", -1},
                         Case{"right", QPoint(bar.width() - 3, middle), 83, "107%", +1}}) {
        SCOPED_TRACE(c.arrow);
        // Each case resets the divisor to 89 (100 %), so the two directions are checked from the
        // same start.
        program->runControl.feedOverrideChanged(89);
        w.sync();
        ASSERT_EQ(child<QLabel>(w, ctl::kFeedOverridePercent).text(), "100%");
        const int thumbBefore = thumbLeft();
        for (int click = 0; click < 3; ++click)
            QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, c.at);
        EXPECT_EQ(program->run.feedDivisorRequested, c.divisor);
        EXPECT_EQ(child<QLabel>(w, ctl::kFeedOverridePercent).text().toStdString(), c.percent);
        // Equal thumb positions count as a move to the left.
        EXPECT_EQ(thumbLeft() > thumbBefore ? +1 : -1, c.thumbMoves);
        grab(QString("form1-feed-override-%1.png").arg(c.arrow));
    }
}

TEST_F(Form1Test, PresetHintsAndCloseMarkReachTheLogic) {
    // Hint 6 is double-clicked to set speed value 0 to the high preset, 150.
    writeConfig([](MachineConfig& c) { c.jogPresetHigh = 150; });
    ui::Form1& w = startedWindow();
    QTest::mouseDClick(&child(w, ctl::kKeyHints[6]), Qt::LeftButton);
    EXPECT_EQ(program->mainWindow[ctl::kSpeedValues[0]].caption, "150");
    // Releasing on hint 5 with Shift and Ctrl stores 150 as the low preset, the same value set by
    // the double-click just before.
    QTest::mouseRelease(&child(w, ctl::kKeyHints[5]), Qt::LeftButton,
                        Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(program->config().jogPresetLow, 150.0f);
    EXPECT_FALSE(program->shell.closeRequested);
    // The close mark acts on press and only raises `closeRequested`.
    QTest::mousePress(&child(w, ctl::kCloseMark), Qt::LeftButton);
    EXPECT_TRUE(program->shell.closeRequested);
}

// The progress label shows its whole text over the strip at every size the window takes, the
// preprocessor's "Preprocess Complete 100%" as well as a run's percentage.
TEST_F(Form1Test, TheProgressLabelShowsItsWholeText) {
    writeConfig();
    ui::Form1& w = startedWindow();
    struct Size {
        const char* file;
        QSize inside;
    };
    const Size sizes[] = {
        {"form1-progress-design.png", QSize(static_cast<int>(kMainDesignWidth / kTwipsPerPixel),
                                            static_cast<int>(kMainDesignHeight / kTwipsPerPixel))},
        {"form1-progress-minimum.png",
         QSize(static_cast<int>(kMainMinimumWidth / kTwipsPerPixel),
               static_cast<int>(kMainMinimumHeight / kTwipsPerPixel))},
        {nullptr, QSize(1600, 1000)},
    };
    // 0.42 with no caption shows "42%"; 1.0 with "Preprocess Complete " shows "Preprocess Complete
    // 100%".
    const std::pair<double, const char*> shown[] = {{0.42, ""}, {1.0, "Preprocess Complete "}};
    // The outer loop sets the text once; the inner loop checks that text at every size.
    for (const auto& [fraction, caption] : shown) {
        showpercent(program->mainWindow, program->run, fraction, caption);
        for (const Size& size : sizes) {
            SCOPED_TRACE(caption);
            SCOPED_TRACE(size.inside.width());
            w.resize(size.inside);
            w.sync();
            const auto& label = child<QLabel>(w, ctl::kProgressPercent);
            const QWidget& strip = child(w, ctl::kProgressStrip);
            const QString text = label.text();
            EXPECT_EQ(text.toStdString(), std::string(caption) + (fraction < 1 ? "42%" : "100%"));
            // The label's contents must be wide enough for the whole text at its own font.
            EXPECT_LE(label.fontMetrics().horizontalAdvance(text), label.contentsRect().width());
            EXPECT_TRUE(strip.rect().contains(label.geometry()));
            // Only the full-length text is grabbed, and the 1600 × 1000 size has no file.
            if (size.file != nullptr && fraction == 1.0) grab(size.file);
        }
    }
}

// At each size the grab shows the whole window: every panel inside it, none over another, each
// the share of the window its design gives it, and the positions display the work positions.
TEST_F(Form1Test, GrabAtDesignSizeLargeAndSmallest) {
    writeConfig();
    ui::Form1& w = startedWindow();
    // Setting the origin and ticking the position timer puts work positions on the labels before
    // any resize.
    program->coordinates.workOrigin = {-1.25, -2.5, -3.75, 0};
    window->positionTimerTick();
    const std::string_view panels[] = {
        ctl::kProgramPanel, ctl::kPositionsPanel,   ctl::kSpeedsPanel, ctl::kSpindleCoolantPanel,
        ctl::kJogPanel,     ctl::kJogSettingsPanel, ctl::kSideBar};
    struct Size {
        const char* file;
        QSize inside;
    };
    const Size sizes[] = {
        {"form1-design.png", QSize(static_cast<int>(kMainDesignWidth / kTwipsPerPixel),
                                   static_cast<int>(kMainDesignHeight / kTwipsPerPixel))},
        {"form1-large.png", QSize(1600, 1000)},
        {"form1-minimum.png", QSize(static_cast<int>(kMainMinimumWidth / kTwipsPerPixel),
                                    static_cast<int>(kMainMinimumHeight / kTwipsPerPixel))},
    };
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.file);
        w.resize(size.inside);
        w.sync();
        // Each pair of panels is compared once (j > i): each must lie inside the window, and no
        // two may overlap.
        for (std::size_t i = 0; i < std::size(panels); ++i) {
            const QRect at = child(w, panels[i]).geometry();
            EXPECT_TRUE(w.rect().contains(at)) << panels[i];
            for (std::size_t j = i + 1; j < std::size(panels); ++j)
                EXPECT_FALSE(at.intersects(child(w, panels[j]).geometry()))
                    << panels[i] << " over " << panels[j];
        }
        // The jog panel keeps its design share of the window's width (3780 of 9135 twips).
        EXPECT_NEAR(child(w, ctl::kJogPanel).width(), size.inside.width() * 3780 / 9135, 2);
        // The machine stands where it started (0, 0, 0); the swapped X and Y show the origin's
        // Y and minus its X.
        const char* const positions[] = {"2.5000", "-1.2500", "3.7500"};
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(child<QLabel>(w, ctl::kPositionValues[axis]).text().toStdString(),
                      positions[axis]);
        grab(size.file);
    }
}

}  // namespace
}  // namespace vantor
