#include "execution/current_program.h"

#include <filesystem>

#include "execution/progress_bar.h"

namespace vantor {

std::string currentProgramPath(const MainWindowModel& window) {
    return window[ctl::kProgramTitle].tag;
}

std::string currentProgramName(const MainWindowModel& window) {
    return window[ctl::kProgramTitle].caption;
}

void setCurrentProgram(MainWindowModel& window, const std::string& path) {
    ControlState& title = window[ctl::kProgramTitle];
    title.tag = path;
    title.toolTip = path;
    const std::string caption = std::filesystem::path(path).filename().string();
    // Another program's title: the progress shown was the old program's.
    if (caption != title.caption) clearProgressDisplay(window);
    title.caption = caption;
}

}  // namespace vantor
