// The viewer's window on Qt's offscreen platform, grabbed to build/screenshots for a person to
// look at: a program with rapids, lines, arcs and a helix, alone and with a run's plot.
#include "preview/preview_window.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "preview/preview_document.h"
#include "preview/toolpath_view.h"
#include "program_files/plot_file.h"
#include "tests/preview/preview_fixture.h"

namespace vantor::preview {
namespace {

using test::kShowcaseProgram;
using test::PreviewFolder;

void grab(QWidget& w, const QString& name) {
    QDir().mkpath(VANTOR_SCREENSHOT_DIR);
    ASSERT_TRUE(w.grab().save(QString(VANTOR_SCREENSHOT_DIR) + "/" + name));
}

// The run's trace: the program's feed motion a tick at a time (0.004 in, 144 in/min) as the
// chips count it from a work origin at (2, 1), the actual position lagging more where the path
// turns tightly (the helix).
void writeRunPlot(const std::filesystem::path& program, const Toolpath& path,
                  const MachineSettings& s) {
    PlotTrace trace;
    const double scale = s.programAxisScale[0];
    auto record = [&](const Point3& p) {
        const double lag = p[0] > 2.9 ? 0.004 : 0.0005;
        auto counts = [&](double v, double origin) {
            return static_cast<std::int32_t>(std::lround((v + origin) * scale));
        };
        trace.record(
            {counts(p[0], 2), counts(p[1], 1), counts(p[0] - lag, 2), counts(p[1] + lag, 1)});
    };
    for (const Polyline& line : path.polylines) {
        if (line.kind != MoveKind::Feed) continue;
        for (std::uint32_t i = line.first + 1; i < line.first + line.count; ++i) {
            const Point3& a = path.points[i - 1];
            const Point3& b = path.points[i];
            const int ticks = std::max(
                1, static_cast<int>(std::ceil(std::hypot(b[0] - a[0], b[1] - a[1]) / 0.004)));
            for (int t = 0; t < ticks; ++t) {
                const float f = static_cast<float>(t) / static_cast<float>(ticks);
                record({a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1]), 0});
            }
        }
        record(path.points[line.first + line.count - 1]);
    }
    ASSERT_TRUE(writePlotFile(program.string(), trace, scale, s.programAxisScale[1]).succeeded());
}

TEST(PreviewWindow, ShowsTheToolpathItsFactsAndTheViews) {
    PreviewFolder machine;
    const auto program = machine.writeProgram("showcase.nc", kShowcaseProgram);
    PreviewDocument document = loadDocument(program, machine.folder.path());
    PreviewWindow window;
    window.resize(1100, 720);
    window.showDocument(document);
    window.show();
    const std::atomic<bool> cancel = false;
    window.showRunTime(estimateRunTime(program, document.settings.machine, cancel));
    EXPECT_EQ(window.windowTitle(), "Preview - showcase.nc");
    const QString facts = window.findChild<QLabel*>("facts")->text();
    EXPECT_TRUE(facts.contains("Run time: ")) << facts.toStdString();
    EXPECT_TRUE(facts.contains("Z: -0.5000 to 0.5000")) << facts.toStdString();
    grab(window, "preview-iso.png");
    EXPECT_GT(window.view()->lastFrameLines(), 100u);
    QTest::mouseClick(window.findChild<QPushButton*>("topButton"), Qt::LeftButton);
    grab(window, "preview-top.png");
    QTest::mouseClick(window.findChild<QPushButton*>("frontButton"), Qt::LeftButton);
    grab(window, "preview-front.png");
}

TEST(PreviewWindow, OverlaysTheRunsPlotWithTheFollowingErrorColoured) {
    PreviewFolder machine;
    const auto program = machine.writeProgram("showcase.nc", kShowcaseProgram);
    writeRunPlot(program, readToolpath(program, machine.settings()), machine.settings());
    PreviewDocument document = loadDocument(program, machine.folder.path());
    ASSERT_TRUE(document.hasPlot);
    EXPECT_TRUE(document.plot.aligned) << document.plot.note;
    EXPECT_NEAR(document.plot.maxError, 0.004 * std::sqrt(2.0), 2e-4);
    PreviewWindow window;
    window.resize(1100, 720);
    window.showDocument(document);
    window.show();
    const std::atomic<bool> cancel = false;
    window.showRunTime(estimateRunTime(program, document.settings.machine, cancel));
    const QString facts = window.findChild<QLabel*>("facts")->text();
    EXPECT_TRUE(facts.contains("Following error: largest 0.005")) << facts.toStdString();
    window.view()->showPreset(ViewPreset::Top);
    grab(window, "preview-plot-top.png");
    // Zoomed onto the helix, where the actual path falls behind.
    Camera& camera = window.view()->camera();
    camera.centre = {3.5f, 1, 0};
    camera.scale *= 4;
    window.view()->update();
    grab(window, "preview-plot-helix.png");
}

// A levelled program is drawn over the surface its scan measured: the mesh lands on the pixels
// where the scan's nodes project, and the legend names the scan.
TEST(PreviewWindow, ALevelledProgramIsDrawnOverItsScannedSurface) {
    PreviewFolder machine;
    PreviewDocument document = loadDocument(machine.writeLevelledPlate(), machine.folder.path());
    ASSERT_FALSE(document.surface.empty()) << document.surface.note;

    Camera camera;
    camera.setPreset(ViewPreset::Top);
    camera.fit(document.surface.extents, 400, 300);
    auto frame = [&](const ScannedSurface* surface) {
        QImage image(400, 300, QImage::Format_RGB32);
        QPainter painter(&image);
        SceneBuffers buffers;
        drawScene(painter, document.path, nullptr, camera, 400, 300, false, buffers, surface);
        return image;
    };
    const QImage with = frame(&document.surface);
    const QImage without = frame(nullptr);
    const Projection projection = camera.projection(400, 300);
    // The middle of each mesh line away from the path is drawn only with the surface.
    int linesSeen = 0;
    for (const MeshLine& line : surfaceMesh(document.surface)) {
        const Point3 middle{(line[0][0] + line[1][0]) / 2, (line[0][1] + line[1][1]) / 2, 0};
        const bool onRow =
            (std::abs(middle[1] - 0.5F) < 0.1F || std::abs(middle[1] - 1.5F) < 0.1F) &&
            middle[0] > 0.4F && middle[0] < 2.6F;
        const bool onColumn =
            (std::abs(middle[0] - 0.5F) < 0.1F || std::abs(middle[0] - 2.5F) < 0.1F) &&
            middle[1] > 0.4F && middle[1] < 1.6F;
        if (onRow || onColumn) continue;  // under the engraved rectangle
        const auto [x, y] = projection(middle);
        bool differs = false;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const QPoint at(static_cast<int>(std::lround(x)) + dx,
                                static_cast<int>(std::lround(y)) + dy);
                differs = differs || with.pixel(at) != without.pixel(at);
            }
        EXPECT_TRUE(differs) << "no mesh at " << middle[0] << ", " << middle[1];
        ++linesSeen;
    }
    EXPECT_GT(linesSeen, 10);

    PreviewWindow window;
    window.resize(1100, 720);
    window.showDocument(document);
    window.show();
    EXPECT_TRUE(
        window.findChild<QLabel*>("legend")->text().contains("scanned surface (PLATE.TXT)"));
    EXPECT_TRUE(window.findChild<QLabel*>("facts")->text().contains(
        "Surface: the scan PLATE.TXT, 4 x 3 points"));
    grab(window, "preview-levelled-iso.png");
    // From the front, the cut follows the plate's bow and tilt just under it.
    window.view()->showPreset(ViewPreset::Front);
    grab(window, "preview-levelled-front.png");
}

}  // namespace
}  // namespace vantor::preview
