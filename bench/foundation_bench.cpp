// Costs of the configuration record and the event log: a quick-save gesture and a log entry
// happen while the operator waits, and the run loop logs as it goes.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "config/config_record.h"
#include "config/config_store.h"
#include "config/machine_presets.h"
#include "core/event_log.h"
#include "platform/system_clock.h"
#include "testing/scripted_operator.h"
#include "testing/virtual_clock.h"

namespace vantor {
namespace {

std::filesystem::path benchFolder() {
    auto path = std::filesystem::temp_directory_path() / "vantor-bench";
    std::filesystem::create_directories(path);
    return path;
}

void BM_RecordEncodeDecode(benchmark::State& state) {
    MachineConfig config;
    fillMachinePreset(config, 2, "/opt/vantor");
    for (auto _ : state) {
        const ConfigRecordBytes bytes = encodeConfigRecord(config);
        benchmark::DoNotOptimize(decodeConfigRecord(bytes));
    }
}
BENCHMARK(BM_RecordEncodeDecode);

void BM_SaveConfig(benchmark::State& state) {
    VirtualClock clock;
    ScriptedOperator op(clock);
    ConfigStore store(benchFolder(), op);
    fillMachinePreset(store.config, 2, "/opt/vantor");
    for (auto _ : state)
        store.saveConfig();  // includes the flush to disk
}
BENCHMARK(BM_SaveConfig)->Unit(benchmark::kMicrosecond);

void BM_LogEvent(benchmark::State& state) {
    SystemClock clock;
    const auto folder = benchFolder();
    std::filesystem::remove(folder / EventLog::kFileName);
    EventLog log(folder, clock, [] { return false; });
    for (auto _ : state)
        log.logEvent("CMRUN block 12 of 40, tick 3000");
    std::filesystem::remove(folder / EventLog::kFileName);
}
BENCHMARK(BM_LogEvent)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantor
