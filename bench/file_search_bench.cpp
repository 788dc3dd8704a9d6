// The file dialog's background search over a tree of 100,000 files (10 % of them programs):
// the longest time the dialog goes without taking events, and the whole search.
//
//   build/bin/file_search_bench
// "Slices" walks the search alone, slice by slice as the dialog's timer does; "Dialog" runs the
// real dialog (Qt offscreen) with a probe timer beside the search's and takes the largest gap
// between two of the probe's ticks: what an operator's click would wait at most.
#include <benchmark/benchmark.h>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/event_log.h"
#include "core/main_window_model.h"
#include "core/operator_dialogs.h"
#include "execution/file_dialog.h"
#include "platform/system_clock.h"
#include "testing/fake_file_systems.h"
#include "testing/recording_program_runner.h"
#include "testing/scripted_operator.h"
#include "ui/fileform.h"

namespace vantor {
namespace {

// With 100 files per job folder and 10 jobs per shop, this makes 1000 job folders in 100 shop
// folders; every tenth file is a .nc program, 10,000 in all.
constexpr int kFiles = 100000;

// The tree is built once and reused. The "complete" marker is written only after the last file, so
// a build cut short leaves no marker and is wiped and made again next time; the marker sits beside
// home, outside the searched tree.
std::filesystem::path tree() {
    const auto root = std::filesystem::temp_directory_path() / "vantor-file-search-bench";
    const auto home = root / "home";
    const auto done = root / "complete";
    if (std::filesystem::exists(done)) return home;
    std::filesystem::remove_all(root);
    int made = 0;
    for (int shop = 0; made < kFiles; ++shop) {
        for (int job = 0; job < 10 && made < kFiles; ++job) {
            const auto dir =
                home / ("shop " + std::to_string(shop)) / ("job" + std::to_string(job));
            std::filesystem::create_directories(dir);
            for (int file = 0; file < 100 && made < kFiles; ++file, ++made) {
                const bool program = file % 10 == 0;
                std::ofstream(dir / ("part" + std::to_string(file) + (program ? ".nc" : ".txt")))
                    << "G0 X1\n";
            }
        }
    }
    std::ofstream(done) << "";
    return home;
}

// Steps one search with the dialog's slice budget until step returns false, timing each call.
// longest spans all iterations, while found and entries describe the last one.
void BM_Slices(benchmark::State& state) {
    const auto home = tree();
    SystemClock clock;
    double longest = 0;
    std::size_t found = 0;
    long entries = 0;
    for (auto _ : state) {
        ProgramSearch search({home}, {});
        found = 0;
        for (bool more = true; more;) {
            const double start = clock.monotonicSeconds();
            more = search.step(clock, fileform::kSearchSliceSeconds);
            found += search.takeFound().size();
            longest = std::max(longest, clock.monotonicSeconds() - start);
        }
        entries = search.entriesSeen();
    }
    state.counters["longest_slice_ms"] = longest * 1000;
    state.counters["found"] = static_cast<double>(found);
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_Slices)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Runs the real dialog over the same tree, through fake file systems whose home is that tree, with
// a scripted operator, a recording program runner and a configuration store in a program folder
// beside home.
void BM_Dialog(benchmark::State& state) {
    const auto home = tree();
    const auto folder = home.parent_path() / "program";
    std::filesystem::create_directories(folder);
    SystemClock clock;
    ScriptedOperator op(clock);
    ConfigStore store(folder, op);
    store.applyMachinePreset(2);
    EventLog log(folder, clock, [] { return true; });
    RunState run;
    MainWindowModel window;
    AppIdentity identity;
    OperatorDialogs dialogs(op, log, run, window, identity);
    FakeFileSystems fileSystems;
    fileSystems.home = home;
    RecordingProgramRunner runner;
    ToolpathViewer viewer(runner, op, folder);
    double longest = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        FileDialog dialog(FileDialogEnvironment{store, dialogs, op, clock, fileSystems, viewer,
                                                folder, run, nullptr});
        dialog.open();
        ui::FileForm form(dialog, QSizeF(1.5, 1.5), nullptr);
        dialog.setFind(true);
        form.show();
        QEventLoop loop;
        QTimer probe;
        // With interval 0 the probe fires whenever the event loop is free, so the gap between two
        // of its ticks is the longest time the loop was kept busy.
        probe.setInterval(0);
        double last = clock.monotonicSeconds();
        bool started = false;
        // Gaps count only after a tick has seen the search running, and the loop ends at the first
        // later tick where the form no longer shows the search running; longest is kept over all
        // iterations.
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const double now = clock.monotonicSeconds();
            if (started) longest = std::max(longest, now - last);
            last = now;
            if (dialog.searching()) started = true;
            if (started && !form.searchRunning()) loop.quit();
        });
        probe.start();
        loop.exec();
        found = dialog.found().size();
        // Closes the form; the dialog and form go out of scope at the end of the iteration, so
        // each iteration builds both anew.
        form.reject();
    }
    state.counters["longest_gap_ms"] = longest * 1000;
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_Dialog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace vantor
