#include "execution/current_program.h"

#include <filesystem>

#include "execution/levelled_program.h"
#include "execution/progress_bar.h"

namespace vantor {

const std::string& currentProgramPath(const RunState& run) {
    return run.programPath;
}

const std::string& currentProgramName(const RunState& run) {
    return run.programName;
}

void setCurrentProgram(RunState& run, MainWindowModel& window, const std::string& path) {
    setCurrentProgram(run, window, path, std::filesystem::path(path).filename().string());
}

void setCurrentProgram(RunState& run, MainWindowModel& window, const std::string& path,
                       const std::string& name) {
    // Another program: the progress shown was the old program's.
    if (name != run.programName) clearProgressDisplay(window);
    run.programPath = path;
    run.programName = name;
    ControlState& title = window[ctl::kProgramTitle];
    title.caption = name;
    // A levelled program says which scan it follows, so that it is not mistaken for another.
    const std::string levelling = levellingNote(path);
    title.toolTip = levelling.empty() ? path : path + "\n" + levelling;
}

}  // namespace vantor
