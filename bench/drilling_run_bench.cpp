// A PCB drilling job (a G81 hole at every point of a grid) preprocessed and run on the simulated
// card in virtual time, with the main window drawn offscreen. The machine's own motion costs
// next to nothing in virtual time, so the CPU the process spends is the run loop's per op. One
// iteration per size; the counters are the figures:
//   build/bin/drilling_run_bench --benchmark_filter=/2000
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/kr_program_folder.h"
#include "execution/current_program.h"
#include "program_files/op_file.h"
#include "program_files/program_files.h"
#include "shell/startup.h"
#include "ui/desktop_program.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// A program folder of its own with the card, the preprocessor, a "KR Series" configuration and
// a drilling program of `holes` holes.
fs::path prepareFolder(int holes) {
    const fs::path folder = bench::prepareKrProgramFolder("vantor-drilling-run");
    // Rows of 50 holes at 0.1 inch pitch: the drill rapids to each, plunges and retracts.
    std::ostringstream program;
    program << "G20 G90\nG0 Z0.1\nG81 R0.05 Z-0.07 F10\n";
    for (int hole = 0; hole < holes; ++hole)
        program << 'X' << 0.1 * (hole % 50) << " Y" << 0.1 * (hole / 50) << '\n';
    program << "G80\nG0 Z0.1\nM30\n";
    std::ofstream(folder / "drill.nc") << program.str();
    return folder;
}

long opCount(const fs::path& programPath) {
    const std::optional<std::string> base = programBaseName(programPath.string());
    if (!base) return 0;
    std::ifstream opFile(programFileNames(*base).opFile, std::ios::binary);
    if (!readOpFileHeader(opFile)) return 0;
    long ops = 0;
    while (readOp(opFile).code != OpEndOfProgram && opFile)
        ++ops;
    return ops + 1;
}

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

void BM_DrillingRunInVirtualTime(benchmark::State& state) {
    ::setenv("VANTORPNP_TIME", "virtual", 1);
    const int holes = static_cast<int>(state.range(0));
    const fs::path folder = prepareFolder(holes);
    const fs::path programFile = folder / "drill.nc";
    ui::DesktopProgram desktop(folder, {});
    ControlProgram& program = desktop.program;
    MainWindowLogic& logic = desktop.logic;
    if (runStartup(program, logic) != StartupOutcome::Running) {
        state.SkipWithError("the program did not start");
        return;
    }
    desktop.window.sync();
    for (int tick = 0; tick < 11; ++tick)
        logic.firstCheckTick();
    setCurrentProgram(program.run, program.mainWindow, programFile.string());
    logic.preprocess();
    const long ops = opCount(programFile);
    rusage before{};
    rusage after{};
    const auto wallStart = std::chrono::steady_clock::now();
    ::getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        logic.startButton();
    }
    ::getrusage(RUSAGE_SELF, &after);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    const double user = seconds(after.ru_utime) - seconds(before.ru_utime);
    const double system = seconds(after.ru_stime) - seconds(before.ru_stime);
    if (!program.programRun.finishedLastRun()) state.SkipWithError("the run did not finish");
    const double perOp = ops > 0 ? 1000.0 / static_cast<double>(ops) : 0;
    state.counters["ops"] = static_cast<double>(ops);
    state.counters["cpu_ms_per_op"] = (user + system) * perOp;
    state.counters["user_ms_per_op"] = user * perOp;
    state.counters["system_ms_per_op"] = system * perOp;
    state.counters["wall_s"] = wall.count();
    desktop.driver().closeZIZEROVI();
}
BENCHMARK(BM_DrillingRunInVirtualTime)
    ->ArgName("holes")
    ->Arg(200)
    ->Arg(2000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vantor
