#pragma once

#include <filesystem>
#include <optional>

#include "config/config_store.h"
#include "core/event_log.h"
#include "core/main_window_model.h"
#include "core/operator_dialogs.h"
#include "core/run_state.h"
#include "platform/clock.h"
#include "platform/operator_interface.h"
#include "platform/preprocessor_library.h"

namespace vantor {

struct PreprocessEnvironment {
    ConfigStore& configStore;
    const EventLog& log;
    OperatorDialogs& dialogs;
    MainWindowModel& window;
    RunState& run;
    Clock& clock;
    OperatorInterface& ui;
    PreprocessorLibrary& library;
    std::filesystem::path programFolder;
};

// How a press of "&Preprocess" ended.
enum class PreprocessResult {
    Ignored,    // within half a second of the previous attempt, or no program file
    Succeeded,  // the three files stand beside the program
    Failed,     // the library could not be called or reported an error; the operator was told
};

// The Preprocess command: writes "ziridiv.cfg" from the configuration, calls the preprocessor
// library with the chosen program while the progress bar follows its callback and the
// Preprocess, Start, Edit buttons and the speed panel are locked, and logs the outcome.
class PreprocessCommand {
  public:
    explicit PreprocessCommand(PreprocessEnvironment env) : env_(std::move(env)) {}

    PreprocessResult preprocess();

    // The library's progress: phases 0..4 fill the bar to 50 % in tenths, phase 5 the rest.
    void preprocessProgress(int phase, int amount);

    static constexpr double kDebounceSeconds = 0.5;

  private:
    PreprocessResult callLibrary(const std::string& programPath);
    void lockControls(bool locked);

    PreprocessEnvironment env_;
    std::optional<double> lastAttemptEnd_;
};

}  // namespace vantor
