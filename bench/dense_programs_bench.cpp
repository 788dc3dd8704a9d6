// How well the planner moves the machine on dense CAM programs: curves of several radii, a 3D
// surfacing raster, a spiral and engraved text, written as thousands of short G1 moves with
// coordinates rounded as CAM systems write them (inches to 4 decimals, millimetres to 3), the
// moves 0.05 to 3 ticks of travel long at the feed. For each it reports, next to the time the
// preprocess takes:
//   t_over_bound   the motion's seconds over those of the time-optimal motion along the
//                  smooth curve under the same limits (rest to rest per stroke)
//   at_feed_share  the share of the path driven at 95 % of the feed or more
//   dev_over_tol   the largest distance of a tick from the programmed polyline, over the G64
//                  tolerance (the counts' rounding adds up to 0.15 of it)
//   v_over_limit   the highest path or Z speed over its limit (6-tick windows)
//   a_over_limit   the highest axis acceleration over the limit (12-tick windows)
//   tick_faults    ticks beyond the limits even with the counts' rounding slack
//
//   build/bin/dense_programs_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/dense_families.h"
#include "bench/motion_figures.h"
#include "preprocessor/preprocessor.h"

namespace vantor::bench {
namespace {

constexpr double kTolerance = 0.0005;  // the default G64 tolerance, inches

std::filesystem::path benchFolder() {
    const auto folder = std::filesystem::temp_directory_path() / "vantor-dense-programs-bench";
    std::filesystem::create_directories(folder);
    return folder;
}

void BM_DenseProgram(benchmark::State& state, const std::string& shape, bool metric,
                     double segmentTicks) {
    const BenchMachine machine;
    const DenseProgram program = makeDenseProgram(shape, segmentTicks, metric);
    const auto folder = benchFolder();
    writeBenchSettings(folder, machine);
    const auto path = folder / "dense.nc";
    std::ofstream(path, std::ios::binary) << program.gcode;
    PreprocessOutcome outcome;
    for (auto _ : state) {
        outcome = preprocessProgram(path.string(), folder, {});
        if (outcome.exitCode != kPreprocessOk) {
            state.SkipWithError(outcome.message.c_str());
            return;
        }
    }
    const MotionFigures figures = measureMotion((folder / "dense").string(), program, machine);
    const double bound = timeOptimalSeconds(program.strokes, program.feed, machine);
    state.counters["lines"] = static_cast<double>(program.lines);
    state.counters["t_over_bound"] = figures.seconds / bound;
    state.counters["at_feed_share"] = figures.shareAtFeed;
    state.counters["dev_over_tol"] = figures.maxDeviation / kTolerance;
    state.counters["v_over_limit"] = figures.speedRatio;
    state.counters["a_over_limit"] = figures.accelRatio;
    state.counters["tick_faults"] = static_cast<double>(figures.tickLimitFaults);
}

void registerFamilies() {
    for (const std::string& shape : denseShapes())
        for (const bool metric : {false, true})
            for (const double ticks : {0.05, 0.5, 3.0}) {
                const std::string name = shape + (metric ? " mm" : " in") + " " +
                                         std::to_string(ticks).substr(0, 4) + "tick";
                benchmark::RegisterBenchmark(name.c_str(), BM_DenseProgram, shape, metric, ticks)
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
}

const bool registered = (registerFamilies(), true);

}  // namespace
}  // namespace vantor::bench
