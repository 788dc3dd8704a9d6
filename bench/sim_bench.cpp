// Speed of the simulated card in virtual time: how many simulated seconds one wall-clock second
// buys with four axes servoing and moving. Machine-level tests and batch runs live on this
// figure; the target is at least 200 times real time. The counter "sim_s_per_wall_s" is it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "sim/chip_bus.h"
#include "sim/machine_file_reader.h"
#include "sim/simulated_card.h"
#include "sim/timebase.h"

namespace vantor::sim {
namespace {

constexpr const char* kFourAxisMachine = R"(
[machine]
units = inch
[axis 0]
counts_per_unit = -20320
moves = +y
travel = 0 18
start = 9
home_switch = below 0.25
[axis 1]
counts_per_unit = -20320
moves = +x
travel = 0 24
start = 12
home_switch = below 0.25
[axis 2]
counts_per_unit = -20320
moves = +z
travel = 0 6
start = 4
home_switch = above 5.75
[axis 3]
counts_per_unit = 100
moves = rotary
[probe]
offset = 0 0 -3
ball_diameter = 0.125
[sphere]
centre = 12 9 0
radius = 1.5
)";

std::unique_ptr<SimulatedCard> runningCard() {
    auto card = std::make_unique<SimulatedCard>(
        parseMachineFile(kFourAxisMachine, "bench.ini",
                         [](const std::string&) { return std::vector<Triangle>{}; }),
        std::make_shared<VirtualTimebase>());
    for (int chip = 0; chip < 4; ++chip)
        ChipBus(*card, chip).initialise(125, 15, 600, 15);
    card->writeRegister(14, 0x07);
    card->writeRegister(14, 0x06);
    return card;
}

// A move from where the chip stands, with its events cleared first.
void moveTo(SimulatedCard& card, int chip, std::int32_t position, std::int32_t velocity,
            std::int32_t acceleration) {
    ChipBus bus(card, chip);
    bus.resetInterrupts();
    bus.moveTo(position, velocity, acceleration);
}

// A program block streamed at 600 points per second: a helix on X, Y and Z at 100 in/min with A
// turning, one simulated second per iteration.
void BM_StreamedHelixFourAxes(benchmark::State& state) {
    auto card = runningCard();
    for (int chip = 0; chip < 4; ++chip)
        moveTo(*card, chip, 0, 0x3FFFFFF0, 0x3FFFFFF0);
    card->setupChips(0b1111, {0, 2, 4, 6}, 8);
    const double radius = 20320, speed = 100.0 / 60 * 20320;
    long tick = 0;
    double simulated = 0;
    for (auto _ : state) {
        const SimTime start = card->now();
        for (int i = 0; i < 600; ++i, ++tick) {
            const double angle = speed * static_cast<double>(tick) / 600.0 / radius;
            const std::int32_t status = card->doPoints(
                {static_cast<std::int32_t>(std::lround(radius * std::cos(angle) - radius)),
                 static_cast<std::int32_t>(std::lround(radius * std::sin(angle))),
                 static_cast<std::int32_t>(std::lround(500 * std::sin(angle / 3))),
                 static_cast<std::int32_t>(tick * 3)});
            benchmark::DoNotOptimize(status);
            if (status & 0xB2B2B2B2) state.SkipWithError("an axis faulted");
        }
        simulated += toSeconds(card->now() - start);
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamedHelixFourAxes)->Unit(benchmark::kMillisecond);

// Point-to-point moves of all four axes while the program polls every status byte, as its wait
// for a move does: back and forth over an inch, one simulated second per iteration.
void BM_PolledMovesFourAxes(benchmark::State& state) {
    auto card = runningCard();
    std::int32_t target = 20320;
    double simulated = 0;
    for (auto _ : state) {
        const SimTime start = card->now();
        for (int chip = 0; chip < 4; ++chip)
            moveTo(*card, chip, target, 1513744, 3097 * 4);
        target = -target;
        while (card->now() - start < kNanosecondsPerSecond)
            for (int chip = 0; chip < 4; ++chip)
                benchmark::DoNotOptimize(card->readRegister(2 * chip));
        simulated += toSeconds(card->now() - start);
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PolledMovesFourAxes)->Unit(benchmark::kMillisecond);

// The servo loops and physics alone: four axes holding and moving, time passing in big steps.
void BM_ServoSamplesFourAxes(benchmark::State& state) {
    auto card = runningCard();
    for (int chip = 0; chip < 4; ++chip)
        moveTo(*card, chip, 200000, 1513744, 3097);
    double simulated = 0;
    for (auto _ : state) {
        card->runFor(1.0);
        simulated += 1.0;
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ServoSamplesFourAxes)->Unit(benchmark::kMillisecond);

// The probe's contact test against a mesh of many triangles, once per register read that
// follows a move (the 3D scan reads the probe a hundred times per poll).
void BM_ProbeAgainstMesh(benchmark::State& state) {
    std::vector<Triangle> triangles;
    const int n = 200;  // a 200 x 200 grid of a wavy surface: 80000 triangles
    const auto height = [](double x, double y) { return 0.5 + 0.2 * std::sin(x) * std::cos(y); };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x0 = i * 0.05, y0 = j * 0.05, x1 = x0 + 0.05, y1 = y0 + 0.05;
            const Vec3 a{x0, y0, height(x0, y0)}, b{x1, y0, height(x1, y0)},
                c{x0, y1, height(x0, y1)}, d{x1, y1, height(x1, y1)};
            triangles.push_back({a, b, c});
            triangles.push_back({b, d, c});
        }
    const TriangleMesh mesh(std::move(triangles));
    double x = 0;
    for (auto _ : state) {
        x = x > 9 ? 0.1 : x + 0.001;
        benchmark::DoNotOptimize(mesh.within(Vec3{x, 5, 0.8}, 0.0625));
    }
}
BENCHMARK(BM_ProbeAgainstMesh);

}  // namespace
}  // namespace vantor::sim
