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

#include "preprocessor/line_reader.h"
#include "preprocessor/preprocessor.h"

namespace vantor {
namespace {

std::filesystem::path benchFolder() {
    const auto folder = std::filesystem::temp_directory_path() / "vantor-preprocessor-bench";
    std::filesystem::create_directories(folder);
    return folder;
}

void appendNumber(std::string& out, double value) {
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4).ptr;
    out.append(buffer, end);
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

// A raster over z = -0.05 + 0.02 sin(2x) cos(3y): passes of 1000 points 0.01 in apart along X.
std::filesystem::path surfacingProgram(long lines) {
    const auto path = benchFolder() / ("surface-" + std::to_string(lines) + ".nc");
    if (std::filesystem::exists(path)) return path;
    const auto partial = path.string() + ".part";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    std::string text = "G20 G90 G17 G64\nG0 X0 Y0 Z0.1\nM3 S12000\nG1 Z-0.05 F100\n";
    const long passes = lines / 1000;
    const double stepover = 10.0 / static_cast<double>(passes);
    for (long pass = 0; pass < passes; ++pass) {
        const double y = static_cast<double>(pass) * stepover;
        for (int i = 0; i < 1000; ++i) {
            const double x = pass % 2 == 0 ? i * 0.01 : 9.99 - i * 0.01;
            text += "G1 X";
            appendNumber(text, x);
            text += " Y";
            appendNumber(text, y);
            text += " Z";
            appendNumber(text, -0.05 + 0.02 * std::sin(2 * x) * std::cos(3 * y));
            text += '\n';
        }
        if (text.size() > (1 << 20)) {
            std::fwrite(text.data(), 1, text.size(), out);
            text.clear();
        }
    }
    text += "M5\nM30\n";
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    std::filesystem::rename(partial, path);
    return path;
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
    const auto folder = benchFolder();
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
