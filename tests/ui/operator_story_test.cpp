// An operator's first program through the real main window on the simulated card, in virtual
// time: choose it in the file dialog, preprocess, start, pause, resume and let it end. Each step
// is a click or a key on the window's own widgets; each is checked by what the window shows and
// what the machine did.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "tests/execution/run_fixture.h"
#include "tests/ui/widget_lookup.h"
#include "ui/fileform.h"
#include "ui/form1.h"

namespace vantor {
namespace {

constexpr const char* kBracket =
    "G20 G90\n"
    "G0 X0 Y0 Z0\n"
    "G1 X2 F30\n"
    "G1 Y1\n"
    "M30\n";

using test::child;

class OperatorStoryTest : public test::RunFixture {
  protected:
    std::string text(ui::Form1& form, std::string_view name) {
        form.sync();
        return child<QLabel>(form, name).text().toStdString();
    }
    std::string caption(ui::Form1& form, std::string_view name) {
        form.sync();
        return child<QAbstractButton>(form, name).text().toStdString();
    }
    void click(ui::Form1& form, std::string_view name) {
        form.sync();
        QTest::mouseClick(&child(form, name), Qt::LeftButton);
    }
    void grab(ui::Form1& form, const QString& name) {
        form.sync();
        QDir().mkpath(VANTOR_SCREENSHOT_DIR);
        EXPECT_TRUE(form.grab().save(QString(VANTOR_SCREENSHOT_DIR) + "/" + name));
    }
};

TEST_F(OperatorStoryTest, ChoosePreprocessStartPauseResumeAndLetItEnd) {
    ControlProgram& p = started();
    part = folder / "bracket.nc";
    test::writeText(part, kBracket);
    test::writeText(folder / "lid.nc", kBracket);
    ui::Form1 form(p.mainWindowBindings(), *window);
    form.show();
    window->onActivate();

    // F: the file dialog, the program clicked in its list, OK.
    programWindows.onFileDialog = [&](FileDialog& dialog) {
        ui::FileForm files(dialog, QSizeF(1, 1), &form);
        files.show();
        auto& list = child<QListWidget>(files, "File1");
        const QList<QListWidgetItem*> found = list.findItems("bracket.nc", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(found[0]).center());
        QTest::mouseClick(&child<QAbstractButton>(files, "Command1"), Qt::LeftButton);
    };
    QTest::keyClick(&form, Qt::Key_F);
    EXPECT_EQ(programWindows.fileDialogsShown, 1);
    EXPECT_EQ(text(form, ctl::kProgramTitle), "bracket.nc");
    EXPECT_EQ(p.run.programPath, part.string());

    // Preprocess: the label says so, whole.
    pauseFor(clock(), 1.0);
    click(form, ctl::kPreprocessButton);
    EXPECT_EQ(text(form, ctl::kProgressPercent), "Preprocess Complete 100%");
    const auto& percent = child<QLabel>(form, ctl::kProgressPercent);
    EXPECT_LE(percent.fontMetrics().horizontalAdvance(percent.text()),
              percent.contentsRect().width());
    EXPECT_EQ(text(form, ctl::kStatusLine2).rfind("Run time: ", 0), 0u);
    grab(form, "story-preprocessed.png");
    // The card's calendar runs in 2003: the program before it, its op file after the program.
    datePart({2003, 3, 5, 9, 0, 0}, {2003, 3, 5, 9, 0, 1});

    // Start; two seconds in, Pause; in the pause the window says so; Resume.
    struct Paused {
        bool seen = false;
        std::string start, stop, status;
        double x = 0;
    } paused;
    const double runStart = now();
    // While a block streams the window takes only its paint events; the run's watch of the
    // keys and buttons is where a click lands.
    bool pausePressed = false;
    input.beforeQuery = [&] {
        if (pausePressed || now() < runStart + 2.0) return;
        pausePressed = true;
        EXPECT_EQ(caption(form, ctl::kStartButton), "Start");   // no key while it runs
        EXPECT_FALSE(child(form, ctl::kJogPanel).isEnabled());  // the run locks the jogs
        click(form, ctl::kPauseButton);
    };
    std::function<void()> resumeWhenPaused = [&] {
        if (p.run.phase != RunPhase::Paused) {
            op.scheduleAt(now() + 0.05, resumeWhenPaused);
            return;
        }
        paused.seen = true;
        paused.start = caption(form, ctl::kStartButton);
        paused.stop = caption(form, ctl::kStopButton);
        paused.status = text(form, ctl::kStatusLine2);
        paused.x = (p.chips.desiredPosition(0) - p.coordinates.workOrigin[0]);
        grab(form, "story-paused.png");
        click(form, ctl::kStartButton);
    };
    op.scheduleAt(runStart + 2.1, resumeWhenPaused);
    click(form, ctl::kStartButton);
    input.beforeQuery = nullptr;

    ASSERT_TRUE(pausePressed);
    ASSERT_TRUE(paused.seen) << logText();
    EXPECT_EQ(paused.start, "Resu&me");
    EXPECT_EQ(paused.stop, "Reset");
    EXPECT_EQ(paused.status, "PAUSED");
    // Paused on the first feed move: X between its ends.
    EXPECT_GT(paused.x, 0.1);
    EXPECT_LT(paused.x, 1.9);

    // The run ended as a finished part: in the log, on the machine and in the window.
    const std::string log = logText();
    const std::size_t start = log.find("START bracket.nc");
    ASSERT_NE(start, std::string::npos);
    EXPECT_NE(log.find("PAUSE", start), std::string::npos);
    EXPECT_NE(log.find("END   bracket.nc", start), std::string::npos);
    EXPECT_EQ(log.find("ABORT", start), std::string::npos);
    EXPECT_NEAR(static_cast<double>(desiredCounts(0)), countsOf(0, 2), 1);
    EXPECT_NEAR(static_cast<double>(desiredCounts(1)), countsOf(1, 1), 1);
    EXPECT_EQ(caption(form, ctl::kStartButton), "&Start");
    EXPECT_EQ(caption(form, ctl::kStopButton), "Stop");
    EXPECT_EQ(text(form, ctl::kProgressPercent), "100%");
    EXPECT_TRUE(child(form, ctl::kJogPanel).isEnabled());
    EXPECT_EQ(p.run.phase, RunPhase::Idle);
    grab(form, "story-ended.png");
}

}  // namespace
}  // namespace vantor
