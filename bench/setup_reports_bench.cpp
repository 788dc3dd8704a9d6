// The reports page reads "log.dat", which is allowed to grow to 1.5 MB before the exit trims it.
// The reading runs in one handler of the setup window (the page's timer), so its time is the
// longest the window goes without handling an event while the page loads.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <fstream>

#include "core/event_log.h"
#include "setup/production_report.h"
#include "shell/control_program.h"
#include "testing/fake_driver_library.h"
#include "testing/fake_instance_registry.h"
#include "testing/recording_process_priority.h"
#include "testing/scripted_input_state.h"
#include "testing/scripted_operator.h"
#include "testing/throwing_program_end.h"
#include "testing/virtual_clock.h"
#include "ui/setup_form_new.h"

namespace vantor {
namespace {

constexpr std::size_t kLogBytes = 1'500'000;

// A day's worth of operating lines after another until the log is full: runs that end or are
// stopped, jogs, homing, and (with `errorShare` of every hundred entries) error blocks.
std::string syntheticLog(int errorShare) {
    std::string log;
    CalendarTime at{2003, 3, 1, 7, 0, 0};
    int entry = 0;
    auto add = [&](const std::string& text) {
        log += EventLog::formatEntry(at, text);
        at = addSeconds(at, 37);
    };
    while (log.size() < kLogBytes) {
        ++entry;
        if (entry % 100 < errorShare) {
            add("ERROR:\r\nM1 IS AT THE END OF TRAVEL.  (Y AXIS)\r\nBack off the switch.\r\n");
            add("END ERROR");
        } else if (entry % 40 == 0) {
            add("START BRACKET" + std::to_string(entry % 7) + ".NC");
        } else if (entry % 40 == 20) {
            add(entry % 3 == 0 ? "ABORT BRACKET" + std::to_string(entry % 7) + ".NC |at 42%"
                               : "END   BRACKET" + std::to_string(entry % 7) + ".NC");
        } else {
            add(entry % 2 == 0 ? "cjog right" : "CMRUN block 12 of 40, tick 3000");
        }
    }
    return log;
}

void BM_ReadProductionReport(benchmark::State& state) {
    const std::string log = syntheticLog(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readProductionReport(log, {2003, 1, 1}, {2003, 12, 31}, ""));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_ReadProductionReport)->Arg(2)->Arg(50)->Unit(benchmark::kMillisecond);

// The whole reading in the window: the file read, both lists filled, the totals shown, and the
// window repainted; the longest stretch in which the window handles no operator's event.
void BM_ReportsPageInWindow(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "setup_reports_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);

    const auto folder = std::filesystem::temp_directory_path() / "vantor-reports-bench";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / EventLog::kFileName, std::ios::binary)
        << syntheticLog(static_cast<int>(state.range(0)));
    VirtualClock clock;
    ScriptedOperator op(clock);
    FakeDriverLibrary card;
    FakeInstanceRegistry instances;
    ScriptedInputState input;
    RecordingProcessPriority priority;
    ThrowingProgramEnd programEnd;
    ControlProgram p(
        PlatformServices{clock, op, card, instances, input, priority, programEnd, folder, {}});
    p.configStore.loadConfig();
    SetupDialog dialog(SetupServices{p.configStore, p.scanSettings, p.log, p.dialogs, p.platform.ui,
                                     p.platform.clock, p.diagnostics, p.serialLinks,
                                     p.io.spindleCoolant, &p.toolOperations});
    dialog.load(kMainDesignWidth, kMainDesignHeight);
    dialog.activate();
    dialog.type(setupctl::kReportStartDate, "1/1/2003");
    dialog.type(setupctl::kReportEndDate, "12/31/2003");
    ui::SetupFormNew form(dialog, nullptr);
    form.show();
    for (std::size_t row = 0; row < kSetupPageRows.size(); ++row)
        if (kSetupPageRows[row].index == kReportsPage) dialog.chooseRow(static_cast<int>(row));
    form.sync();
    QApplication::processEvents();
    for (auto _ : state) {
        // The timer's handler, then the window drawing what it shows.
        dialog.tick(setupctl::kReportTimer);
        form.sync();
        QApplication::processEvents();
        state.PauseTiming();
        dialog.click(setupctl::kReportRecalculate);
        form.sync();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["production_rows"] =
        static_cast<double>(dialog.window()[setupctl::kProductionList].items.size());
    state.counters["error_rows"] =
        static_cast<double>(dialog.window()[setupctl::kErrorList].items.size());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReportsPageInWindow)->Arg(2)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
