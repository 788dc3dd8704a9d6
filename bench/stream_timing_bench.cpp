// Ticks that came late against the card's interval timer while a program streams for a minute
// on the simulated card in real time, with the main window up and repainting (run it on a
// display, e.g. under xvfb-run), without (0) and with (1) the program's backplot in the picture
// area, and once more with the plot trace on, which reads the axes' actual positions every tick
// and gives the worst following error (counts). One iteration each; the counters are the figures:
//   xvfb-run -a build/bin/stream_timing_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCursor>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/kr_program_folder.h"
#include "execution/current_program.h"
#include "shell/startup.h"
#include "ui/desktop_program.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// A program folder of its own with the card, the preprocessor and a "KR Series" configuration.
fs::path prepareFolder() {
    const fs::path folder = bench::prepareKrProgramFolder("vantor-stream-timing");
    // Sixty seconds of zigzag at one inch per second, one continuous block.
    std::ostringstream program;
    program << "G20 G90 G64\nG0 X0 Y0 Z0\nG1 F60\n";
    for (int pass = 0; pass < 30; ++pass)
        program << "G1 X1 Y" << 0.01 * (2 * pass + 1) << "\nG1 X0 Y" << 0.01 * (2 * pass + 2)
                << "\n";
    program << "M30\n";
    std::ofstream(folder / "minute.nc") << program.str();
    return folder;
}

void BM_StreamTimingWhileRepainting(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "stream_timing_bench";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    const fs::path folder = prepareFolder();
    ui::DesktopProgram desktop(folder, {});
    ControlProgram& program = desktop.program;
    MainWindowLogic& logic = desktop.logic;
    ui::Form1& window = desktop.window;
    if (runStartup(program, logic) != StartupOutcome::Running) {
        state.SkipWithError("the program did not start");
        return;
    }
    window.sync();
    window.show();
    for (int tick = 0; tick < 11; ++tick)
        logic.firstCheckTick();
    QCursor::setPos(window.mapToGlobal(window.rect().center()));
    QCoreApplication::processEvents();
    setCurrentProgram(program.run, program.mainWindow, (folder / "minute.nc").string());
    logic.preprocess();
    if (state.range(0) == 0) program.backplot.setEnabled(false);
    // Switched on only now: at start-up the program warns about it with a message box.
    program.configStore.config.plotsEnabled = state.range(1) != 0;
    for (auto _ : state) {
        logic.startButton();
    }
    const StreamTiming& timing = program.programRun.streamTiming();
    state.counters["ticks"] = static_cast<double>(timing.ticks);
    state.counters["late_ticks"] = static_cast<double>(timing.lateTicks);
    state.counters["worst_late_ms"] = timing.worstLatenessSeconds * 1000;
    state.counters["paints"] = static_cast<double>(timing.paints);
    state.counters["worst_paint_ms"] = timing.worstPaintSeconds * 1000;
    if (state.range(1) != 0)
        state.counters["worst_following_error_counts"] =
            static_cast<double>(timing.worstFollowingErrorCounts);
    state.counters["backplot_vertices"] = static_cast<double>(program.scanView.program.path.size());
    desktop.driver().closeZIZEROVI();
}
BENCHMARK(BM_StreamTimingWhileRepainting)
    ->ArgNames({"backplot", "plots"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vantor
