// The main window's picture area on Qt: the scan view after a 3D scan and a 2D trace, its
// buttons and mouse, "&File" by a key, and the backplot of a running program. The grabs land in
// build/screenshots for a person to look at.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QTest>

#include "tests/execution/run_fixture.h"
#include "ui/form1.h"

namespace vantor {
namespace {

class ScanPictureTest : public test::RunFixture {
  protected:
    std::unique_ptr<ui::Form1> form;

    ui::Form1& startedWindow() {
        started([](MachineConfig& c) {
            c.toolchangerPresent = false;
            c.useDoorInterlock = false;
        });
        program->scanSettings.settings.probeTested = 1;
        form = std::make_unique<ui::Form1>(program->mainWindowBindings(), *window);
        form->resize(1200, 850);
        form->show();
        window->onActivate();
        form->sync();
        return *form;
    }
    QAbstractButton& button(std::string_view name) {
        auto* b = form->findChild<QAbstractButton*>(
            QString::fromUtf8(name.data(), static_cast<int>(name.size())));
        if (b == nullptr) throw std::runtime_error("no button " + std::string(name));
        return *b;
    }
    // The picture as drawn, and saved for a person to look at.
    QImage picture(const QString& name) {
        form->sync();
        QCoreApplication::processEvents();
        const QImage image = form->scanView().grab().toImage();
        QDir().mkpath(VANTOR_SCREENSHOT_DIR);
        EXPECT_TRUE(image.save(QString(VANTOR_SCREENSHOT_DIR) + "/" + name));
        EXPECT_TRUE(form->grab().save(QString(VANTOR_SCREENSHOT_DIR) + "/form1-" + name));
        return image;
    }
    static int pixelsOf(const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
        return n;
    }
    // Moves the probe ball's centre over world (x, y) at z, over the part.
    void ballOver(double x, double y, double z) {
        const sim::Vec3 at = machine().machine().probeCentre();
        ControlProgram& p = *program;
        const double chipX = p.chips.desiredPosition(0) + (y - at.y);
        const double chipY = p.chips.desiredPosition(1) + (x - at.x);
        const double chipZ = p.chips.desiredPosition(2) + (z - at.z);
        EXPECT_TRUE(
            p.motion.moveAxisAndWait(2, 20, 2, std::max(chipZ, p.chips.desiredPosition(2))));
        EXPECT_TRUE(p.motion.moveXYZAndWait(20, 2, chipX, chipY, p.chips.desiredPosition(2)));
        EXPECT_TRUE(p.motion.moveAxisAndWait(2, 20, 2, chipZ));
        pauseFor(clock(), 0.5);
        p.manual.zeroAxis(AxisChoice::Z);
    }
};

TEST_F(ScanPictureTest, ARedrawWithNoPointsDrawsOnlyTheRedAxisCross) {
    startedWindow();
    QTest::mouseClick(&button(ctl::kViewButtons[11]), Qt::LeftButton);
    const QImage image = picture("scan-view-empty.png");
    const int red = pixelsOf(image, qRgb(255, 0, 0));
    const int black = pixelsOf(image, qRgb(0, 0, 0));
    EXPECT_GT(red, 10);
    EXPECT_EQ(red + black, image.width() * image.height()) << "nothing but the cross";
}

TEST_F(ScanPictureTest, AScanOfTheBallShowsItsPointsInTheIsoAndTheTopView) {
    ui::Form1& w = startedWindow();
    ballOver(15, 9, 2);
    ScanSettings& s = program->scanSettings.settings;
    s.axis1Step = s.axis2Step = 0.1;
    s.axis1Size = s.axis2Size = 2;
    s.axis3Limit = 2;
    QTest::mouseClick(&button(ctl::kScanButton), Qt::LeftButton);
    ASSERT_EQ(program->scan.scanPoints.size(), 441u);
    const QImage iso = picture("scan-view-iso.png");
    EXPECT_GT(pixelsOf(iso, qRgb(255, 255, 255)), 400);
    QTest::mouseClick(&button(ctl::kViewButtons[0]), Qt::LeftButton);
    const QImage top = picture("scan-view-top.png");
    EXPECT_GT(pixelsOf(top, qRgb(255, 255, 255)), 400);
    EXPECT_NE(iso, top);

    // The mouse: a left drag pans by the drag, a right drag turns the view.
    ui::ScanViewWidget& view = w.scanView();
    const double left = program->scanView.scale.left;
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(150, 100));
    EXPECT_LT(program->scanView.scale.left, left);
    const double alpha = program->scanView.alpha;
    QTest::mousePress(&view, Qt::RightButton, {}, QPoint(100, 100));
    QTest::mouseRelease(&view, Qt::RightButton, {}, QPoint(160, 100));
    EXPECT_LT(program->scanView.alpha, alpha);
    QTest::mouseClick(&button(ctl::kViewButtons[1]), Qt::LeftButton);
    picture("scan-view-turned.png");
}

TEST_F(ScanPictureTest, ATraceRoundTheBossShowsItsOutlineFromAbove) {
    startedWindow();
    ballOver(10.85, 5.5, 1.0);
    op.answerSystemMessageBox(SystemAnswer::Yes);
    op.scheduleAt(now() + 600, [this] { program->scanner.stopButton(); });
    QTest::mouseClick(&button(ctl::kTraceButton), Qt::LeftButton);
    ASSERT_GT(program->scan.scanPoints.size(), 100u) << testing::PrintToString(systemMessages());
    const QImage image = picture("scan-view-trace.png");
    EXPECT_GT(pixelsOf(image, qRgb(255, 255, 255)), 100);
}

TEST_F(ScanPictureTest, AKeyReleasedOnFileSavesThePoints) {
    ui::Form1& w = startedWindow();
    test::ScriptedScanWindows& windows = scanWindows;
    QAbstractButton& file = button(ctl::kFileButton);
    file.setFocus();
    QTest::keyRelease(&file, Qt::Key_Space);
    EXPECT_EQ(windows.asked, 1);
    QTest::mouseClick(&file, Qt::LeftButton);
    EXPECT_EQ(windows.asked, 2);
    (void)w;
}

TEST_F(ScanPictureTest, ARunningProgramShowsItsToolpathAndTheToolOnIt) {
    startedWindow();
    ASSERT_TRUE(preprocessed(
        "G20 G90 G64\nG0 X0 Y0 Z0.25\nG1 Z0 F30\nG1 X1 F60\nG1 Y1\nG1 X0\nG1 Y0\nG0 Z0.25\n"
        "G0 X0.5 Y0.25\nG1 Z0 F30\nG2 X0.5 Y0.25 I0 J0.25 F60\nG0 Z0.5\nM30\n"));
    op.answerMessageBox(MessageAnswer::Yes);  // the spindle is set to OFF: go on
    // The stream's paint passes bring the window in step (the scripted operator paints
    // nothing): here every tenth of a second or so, from its polls of the operator's keys.
    int polls = 0;
    input.beforeQuery = [&] {
        if (++polls % 50 == 0) form->sync();
    };
    bool grabbed = false;
    std::size_t trailMidway = 0;
    // At the first point-to-point move after a second: the lift after the square, before
    // the circle.
    op.scheduleAt(now() + 1, [&] {
        if (grabbed) return;
        grabbed = true;
        const QImage image = picture("backplot-mid-run.png");
        trailMidway = program->scanView.program.trail.size();
        EXPECT_GT(pixelsOf(image, qRgb(255, 220, 40)), 20) << "the path taken";
    });
    window->startButton();
    input.beforeQuery = nullptr;
    EXPECT_TRUE(grabbed);
    EXPECT_EQ(program->scanView.content, PictureContent::Program);
    EXPECT_GT(program->scanView.program.path.size(), 10u);
    EXPECT_GT(trailMidway, 2u);
    picture("backplot-end.png");
    // A scan takes the area over.
    ScanSettings& s = program->scanSettings.settings;
    s.axis1Step = s.axis2Step = 0.1;
    s.axis1Size = s.axis2Size = 0.1;
    ballOver(20, 12, 0.3);
    QTest::mouseClick(&button(ctl::kScanButton), Qt::LeftButton);
    EXPECT_EQ(program->scanView.content, PictureContent::ScanPoints);
}

}  // namespace
}  // namespace vantor
