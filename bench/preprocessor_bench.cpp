// Speed and memory of the preprocessor on a CAM-style 3D surfacing program (a raster of short
// G1 moves over a wavy surface), next to the cost of merely reading the file line by line.
//
//   build/bin/preprocessor_bench --benchmark_filter='Preprocess/1000000'
//   build/bin/preprocessor_bench --benchmark_filter='Preprocess/5000000'
// Run the sizes as separate processes: peak_rss_MB is the process' high-water mark.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/cam_programs.h"
#include "preprocessor/line_reader.h"
#include "preprocessor/preprocessor.h"

namespace vantor {
namespace {

using bench::appendNumber;
using bench::benchFolder;

// The surfacing raster (bench/cam_programs.h) in this benchmark's folder.
std::filesystem::path surfacingProgram(long lines) {
    return bench::surfacingProgram(benchFolder("vantor-preprocessor-bench"), lines);
}

// ziridiv.cfg of an inch machine: 10160 counts per inch on X and Y, 20320 on Z, 100 in/min cut,
// 10 in/s^2. Written directly so that the benchmark needs nothing but the preprocessor.
void writeSettings(const std::filesystem::path& folder) {
    std::string text;
    for (int line = 1; line <= 167; ++line) {
        std::string value = "0";
        switch (line) {
            case 3:
                value = " 10160 ";
                break;
            case 4:
                value = " 10160 ";
                break;
            case 5:
                value = "-20320 ";
                break;
            case 6:
                value = " 0 ";
                break;
            case 7:
                value = " 200 ";
                break;
            case 8:
                value = " 100 ";
                break;
            case 9:
                value = " 100 ";
                break;
            case 10:
                value = " 50 ";
                break;
            case 11:
                value = " 10 ";
                break;
            case 166:
                value = " 20 ";
                break;
            default:
                break;
        }
        text += '\xFE' + value + "\r\n";
    }
    std::ofstream(folder / "ziridiv.cfg", std::ios::binary) << text;
}

double peakResidentMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReadLinesWithLineReader(benchmark::State& state) {
    const auto program = surfacingProgram(state.range(0));
    long lines = 0;
    for (auto _ : state) {
        LineReader reader(program);
        std::string_view line;
        while (reader.next(line))
            benchmark::DoNotOptimize(line.data());
        lines += reader.lineNumber();
    }
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadLinesWithLineReader)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReadLinesWithGetline(benchmark::State& state) {
    const auto program = surfacingProgram(state.range(0));
    long lines = 0;
    for (auto _ : state) {
        std::ifstream in(program);
        for (std::string line; std::getline(in, line);) {
            benchmark::DoNotOptimize(line.data());
            ++lines;
        }
    }
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadLinesWithGetline)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Preprocess(benchmark::State& state) {
    const auto program = surfacingProgram(state.range(0));
    const auto folder = benchFolder("vantor-preprocessor-bench");
    writeSettings(folder);
    long lines = 0;
    double machineSeconds = 0;
    for (auto _ : state) {
        const PreprocessOutcome outcome = preprocessProgram(program.string(), folder, {});
        if (outcome.exitCode != kPreprocessOk) {
            state.SkipWithError(outcome.message.c_str());
            return;
        }
        lines += outcome.lines;
        machineSeconds += outcome.totals.motionSeconds + outcome.totals.dwellSeconds;
        state.counters["motion_MB"] = static_cast<double>(outcome.totals.motionBytes) / 1e6;
    }
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
    state.counters["machine_s_per_wall_s"] =
        benchmark::Counter(machineSeconds, benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_Preprocess)
    ->Arg(1000000)
    ->Arg(5000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace vantor
