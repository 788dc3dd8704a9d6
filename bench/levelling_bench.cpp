// Speed and memory of levelling a program with a 3D scan: the surfacing raster of the
// preprocessor's benchmark (10 x 10 inches of short G1 moves) levelled with a 41 x 41 point scan
// of a tilted, bowed plate. The leveller streams the program line by line, so its memory must
// stay the same for a program five times the size.
//
//   build/bin/levelling_bench --benchmark_filter='Level/1000000'
//   build/bin/levelling_bench --benchmark_filter='Level/5000000'
// Run the sizes as separate processes: peak_rss_MB is the process' high-water mark.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/cam_programs.h"
#include "preprocessor/program_levelling.h"

namespace vantor {
namespace {

std::filesystem::path scanFile(const std::filesystem::path& folder) {
    const auto path = folder / "PLATE.TXT";
    std::ofstream out(path, std::ios::binary);
    for (int row = 0; row <= 40; ++row)
        for (int column = 0; column <= 40; ++column) {
            const double x = column * 0.25, y = row * 0.25;
            const double z =
                0.002 * x - 0.001 * y + 0.0004 * ((x - 5) * (x - 5) + (y - 5) * (y - 5));
            char line[64];
            std::snprintf(line, sizeof line, "%.4f,%.4f,%.4f\r\n", x, y, z);
            out << line;
        }
    return path;
}

double peakResidentMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_Level(benchmark::State& state) {
    const auto folder = bench::benchFolder("vantor-levelling-bench");
    const auto program = bench::surfacingProgram(folder, state.range(0));
    const auto scan = scanFile(folder);
    const auto output = folder / "levelled.nc";
    long lines = 0;
    for (auto _ : state) {
        const LevelOutcome outcome =
            levelProgramFile(scan, program, output, {.machineMetric = false});
        if (outcome.exitCode != kPreprocessOk) {
            state.SkipWithError(outcome.message.c_str());
            return;
        }
        lines += outcome.totals.lines;
        state.counters["pieces_written"] = static_cast<double>(outcome.totals.piecesWritten);
    }
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
    state.counters["output_MB"] = static_cast<double>(std::filesystem::file_size(output)) / 1e6;
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
    std::filesystem::remove(output);
}
BENCHMARK(BM_Level)
    ->Arg(1000000)
    ->Arg(5000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace vantor
