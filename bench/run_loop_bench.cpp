// The run loop's own cost per tick while a block streams: decoding four axes' samples with
// backlash, an event mark now and then, and the trace of X and Y. The card's tick is 1/600 s;
// the loop's share of it should stay below 1 % (28 us).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "execution/stream_block.h"
#include "program_files/motion_data.h"
#include "program_files/plot_file.h"

namespace vantor {
namespace {

// A block of `ticks` ticks on four axes: mostly small increments (one byte), every fifth a
// larger one (two bytes), an event mark every thousand ticks, direction changes throughout.
std::vector<std::uint8_t> syntheticBlock(int ticks) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> small(-40, 40);
    std::uniform_int_distribution<int> large(-2000, 2000);
    std::vector<std::uint8_t> bytes;
    std::uint8_t sample[2];
    for (int tick = 0; tick < ticks; ++tick)
        for (int axis = 0; axis < 4; ++axis) {
            const bool mark = axis == 0 && tick % 1000 == 999;
            const bool big = tick % 5 == 0;
            const std::size_t n =
                encodeSample(big ? large(random) : small(random), mark, big, sample);
            bytes.insert(bytes.end(), sample, sample + n);
        }
    return bytes;
}

void BM_StreamTick(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = syntheticBlock(60000);
    const BacklashCounts backlash{2.5, 1.5, 0, 3};
    const bool traced = state.range(0) != 0;
    PlotTrace trace;
    StreamBlock block;
    block.axisMask = 0x0F;
    block.bytes = bytes;
    long marks = 0;
    for (auto _ : state) {
        if (!block.moreTicks()) block.index = 0;
        const bool atRest = decodeTick(block, &backlash, [&marks] { ++marks; });
        if (traced)
            trace.record(
                {block.targets[0], block.targets[1], block.targets[0] - 3, block.targets[1] + 2});
        benchmark::DoNotOptimize(atRest);
        benchmark::DoNotOptimize(block.targets);
    }
    state.counters["share_of_tick_%"] = benchmark::Counter(
        1.0 / 60000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(marks);
}
BENCHMARK(BM_StreamTick)->Arg(0)->Arg(1);

}  // namespace
}  // namespace vantor
