// The scan view while a scan runs: what drawing one more point costs when the picture already
// holds thousands (the probing waits while it draws), and what a full redraw costs at 10,000
// points (zoom, pan, turn). On Qt's offscreen platform, as the window draws on screen:
//   build/bin/scan_view_bench
#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include <cmath>

#include "core/main_window_model.h"
#include "scan/scan_state.h"
#include "scan/scan_view.h"
#include "ui/scan_view_widget.h"

namespace vantor {
namespace {

constexpr int kPoints = 10000;

// A 100 x 100 grid over a wavy surface, one point at a time, as a 3D scan records them.
ScanPoint gridPoint(int n) {
    const double u = 0.01 * (n % 100);
    const double v = 0.01 * (n / 100);
    return {u, -v, 0.09 * std::sin(3 * u + 3 * v)};
}

struct Picture {
    ScanView view;
    ScanState state;
    MainWindowModel window;
    ui::ScanViewWidget widget{view, state, window, nullptr};

    Picture() {
        widget.resize(560, 460);
        widget.show();
        view.startScan(false);
        state.startNew(false);
        // The grid's whole extent in view, as after the scan's first fits.
        view.fitTo({0, 1, -1, 0, -0.09, 0.09}, 1);
        widget.sync();
        QCoreApplication::processEvents();
    }
    void add(int n) {
        state.record(gridPoint(n));
        view.pointRecorded(state, 1);
        widget.sync();
        QCoreApplication::processEvents();  // the wait lets the window paint
    }
};

// Each point of a 10,000-point scan drawn as it is recorded: the time per point, averaged
// over the whole scan (the picture fits itself once at the first point).
void BM_PointDrawnAsItArrives(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Picture picture;
        state.ResumeTiming();
        for (int n = 0; n < kPoints; ++n)
            picture.add(n);
    }
    state.counters["s_per_point"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kPoints,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_PointDrawnAsItArrives)->Unit(benchmark::kMillisecond);

// Everything drawn again with 10,000 points in the picture (a zoom, a pan, a turn).
void BM_RedrawAt10000Points(benchmark::State& state) {
    Picture picture;
    for (int n = 0; n < kPoints; ++n)
        picture.add(n);
    for (auto _ : state) {
        picture.view.redraw();
        picture.widget.sync();
        QCoreApplication::processEvents();
    }
    state.counters["s_per_point"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kPoints,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_RedrawAt10000Points)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
