#include "execution/preprocess_command.h"

#include <cmath>

#include "execution/current_program.h"
#include "execution/progress_bar.h"
#include "execution/run_time_display.h"
#include "program_files/program_files.h"
#include "program_files/ziridiv_config.h"

namespace vantor {

PreprocessResult PreprocessCommand::preprocess() {
    Clock& clock = env_.clock;
    // Clicks queued while the previous call held the window arrive now: they are swallowed.
    if (lastAttemptEnd_ &&
        std::fabs(clock.monotonicSeconds() - *lastAttemptEnd_) < kDebounceSeconds) {
        env_.dialogs.refocusMainWindow();
        return PreprocessResult::Ignored;
    }
    const std::string programPath = currentProgramPath(env_.run);
    std::error_code error;
    PreprocessResult result = PreprocessResult::Ignored;
    if (!programPath.empty() && std::filesystem::is_regular_file(programPath, error))
        result = callLibrary(programPath);
    lastAttemptEnd_ = clock.monotonicSeconds();
    return result;
}

PreprocessResult PreprocessCommand::callLibrary(const std::string& programPath) {
    const Outcome written = writeZiridivConfig(env_.programFolder, env_.configStore.config);
    env_.dialogs.refocusMainWindow();
    lockControls(true);
    env_.log.logEvent("preprocess start");
    PreprocessCall call;
    if (written.succeeded()) {
        call = env_.library.preprocess(
            programPath, [this](int phase, int amount) { preprocessProgress(phase, amount); },
            env_.programFolder);
        env_.log.logEvent("preprocess exit code " + std::to_string(call.exitCode));
    } else {
        // Without its settings the library would work from an old file or none at all.
        call.errorText = "ziridiv.cfg could not be written: " + written.reason();
    }
    // Clicks made while the window was held are dropped, not acted on now.
    env_.ui.handleEventsWithoutInput();
    lockControls(false);
    if (call.failed()) {
        env_.log.logEvent("preprocess failed");
        // Whatever an earlier run left must not pass for this program's files.
        if (const auto base = programBaseName(programPath)) {
            std::error_code ignored;
            std::filesystem::remove(programFileNames(*base).opFile, ignored);
        }
        std::string text = "Preprocess failed";
        if (!call.errorText.empty()) text += "\r\n" + call.errorText;
        showpercent(env_.window, env_.run, 0);
        env_.dialogs.showOperatorMessage(text, MessageLevel::Notice);
        return PreprocessResult::Failed;
    }
    env_.log.logEvent("preprocess complete");
    showpercent(env_.window, env_.run, 1, "Preprocess Complete ");
    showRunTimeEstimate(env_.window, env_.log, programPath);
    return PreprocessResult::Succeeded;
}

void PreprocessCommand::preprocessProgress(int phase, int amount) {
    phase &= 0xFF;
    amount &= 0xFF;
    double fraction = -1;
    if (phase >= 0 && phase <= 4) fraction = phase / 10.0 + amount / 1000.0;
    if (phase == 5) fraction = 0.5 + amount / 200.0;
    if (fraction >= 0)
        showpercent(env_.window, env_.run, fraction, "Preprocessing ", kProgressPreprocessColour);
    // The window shows the progress, but takes no input while the library runs: a remote Start,
    // a jog, Home, Goto, File or Setup acted on here would run inside the preprocess, on files
    // half written.
    env_.ui.handleEventsWithoutInput();
}

void PreprocessCommand::lockControls(bool locked) {
    for (std::string_view name :
         {ctl::kPreprocessButton, ctl::kStartButton, ctl::kSpeedsPanel, ctl::kEditButton})
        env_.window[name].enabled = !locked;
}

}  // namespace vantor
