// The toolpath viewer on million-line CAM programs: a raster of short G1 moves over a wavy
// surface (28 MB, the preprocessor benchmark's program), and rings of short arcs with helices
// and rapids:
//
//   build/bin/preview_bench --benchmark_filter='Open'      reading and drawing data, as at start
//   build/bin/preview_bench --benchmark_filter='Estimate'  the run time, planned beside the window
//   build/bin/preview_bench --benchmark_filter='Frame'     one frame at rest and while turning
// QPainter draws into an image of the window's view size, as the raster engine does on screen.
#include <benchmark/benchmark.h>
#include <QImage>
#include <QPainter>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/cam_programs.h"
#include "preview/preview_document.h"
#include "preview/toolpath_view.h"

namespace vantor::preview {
namespace {

using bench::appendNumber;
using bench::benchFolder;

// The surfacing raster (bench/cam_programs.h) in this benchmark's folder.
std::filesystem::path surfacingProgram(long lines) {
    return bench::surfacingProgram(benchFolder("vantor-preview-bench"), lines);
}

// A finishing pass of rings written as short arcs, as CAM arc fitting writes them: 120 arcs of
// 3 degrees a ring, rings 0.0006 in apart joined by a short step, with holes milled as helices
// and rapids between the rings' quarters.
std::filesystem::path arcProgram(long lines) {
    const auto path =
        benchFolder("vantor-preview-bench") / ("arcs-" + std::to_string(lines) + ".nc");
    if (std::filesystem::exists(path)) return path;
    const auto partial = path.string() + ".part";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    std::string text = "G20 G90 G17 G64\nG0 X0.2 Y0 Z0.1\nM3 S12000\nG1 Z-0.02 F60\n";
    long written = 4;
    for (long ring = 0; written < lines - 8; ++ring) {
        const double r = 0.2 + static_cast<double>(ring) * 0.0006;
        if (ring > 0) {
            text += "G1 X";
            appendNumber(text, r);
            text += " Y0\n";
            ++written;
        }
        for (int k = 1; k <= 120 && written < lines - 8; ++k, ++written) {
            const double a = k * 3.0 * 3.141592653589793 / 180;
            text += "G3 X";
            appendNumber(text, r * std::cos(a));
            text += " Y";
            appendNumber(text, r * std::sin(a));
            text += " I";
            appendNumber(text, -r * std::cos(a - 3.0 * 3.141592653589793 / 180));
            text += " J";
            appendNumber(text, -r * std::sin(a - 3.0 * 3.141592653589793 / 180));
            text += '\n';
        }
        if (ring % 500 == 0) {
            // A hole at the centre, milled as a helix, then back to the ring.
            text += "G0 Z0.1\nG0 X0.05 Y0\nG1 Z0 F30\nG3 X0.05 Y0 Z-0.1 I-0.05 J0\nG0 Z0.1\nG0 X";
            appendNumber(text, r);
            text += " Y0\nG1 Z-0.02 F60\n";
            written += 7;
        }
        if (text.size() > (1 << 20)) {
            std::fwrite(text.data(), 1, text.size(), out);
            text.clear();
        }
    }
    text += "G0 Z0.1\nM5\nM30\n";
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    std::filesystem::rename(partial, path);
    return path;
}

std::filesystem::path settingsFolder() {
    // No settings there: the generic inch machine (10000 counts per inch, 10 in/s^2).
    const auto folder = benchFolder("vantor-preview-bench") / "machine";
    std::filesystem::create_directories(folder);
    return folder;
}

void BM_Open(benchmark::State& state, std::filesystem::path (*make)(long)) {
    const auto program = make(state.range(0));
    std::size_t points = 0;
    for (auto _ : state) {
        const PreviewDocument document = loadDocument(program, settingsFolder());
        if (!document.path.error.empty()) {
            state.SkipWithError(document.path.error.c_str());
            return;
        }
        points = document.path.points.size();
        benchmark::DoNotOptimize(document.path.feedLength);
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK_CAPTURE(BM_Open, Surfacing, surfacingProgram)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Open, Arcs, arcProgram)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The run-time estimate, planned beside the open window.
void BM_Estimate(benchmark::State& state, std::filesystem::path (*make)(long)) {
    const auto program = make(state.range(0));
    const PreviewSettings settings = loadPreviewSettings(settingsFolder());
    const std::atomic<bool> cancel = false;
    double machineSeconds = 0;
    for (auto _ : state)
        machineSeconds = estimateRunTime(program, settings.machine, cancel).totalSeconds();
    state.counters["machine_hours"] = machineSeconds / 3600;
}
BENCHMARK_CAPTURE(BM_Estimate, Surfacing, surfacingProgram)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Estimate, Arcs, arcProgram)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// One frame of the view (800 x 680 pixels, the window at 1100 x 720) in the iso view, fitted.
void BM_Frame(benchmark::State& state, std::filesystem::path (*make)(long)) {
    static std::unique_ptr<PreviewDocument> surfacing;
    static std::unique_ptr<PreviewDocument> arcs;
    auto& cached = make == surfacingProgram ? surfacing : arcs;
    if (!cached)
        cached = std::make_unique<PreviewDocument>(loadDocument(make(1000000), settingsFolder()));
    const bool turning = state.range(0) != 0;
    QImage image(800, 680, QImage::Format_RGB32);
    Camera camera;
    camera.setPreset(ViewPreset::Iso);
    camera.fit(cached->path.all, image.width(), image.height());
    SceneBuffers buffers;
    for (auto _ : state) {
        camera.rotateBy(3, 1);  // every frame a new angle, as while dragging
        QPainter painter(&image);
        drawScene(painter, cached->path, nullptr, camera, image.width(), image.height(), turning,
                  buffers);
    }
    state.counters["lines_drawn"] =
        static_cast<double>(buffers.path.feeds.size() + buffers.path.rapids.size());
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_Frame, Surfacing, surfacingProgram)
    ->ArgName("turning")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Frame, Arcs, arcProgram)
    ->ArgName("turning")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace vantor::preview
