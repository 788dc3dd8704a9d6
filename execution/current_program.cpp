#include "execution/current_program.h"

#include <filesystem>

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
    title.caption = std::filesystem::path(path).filename().string();
}

}  // namespace vantor
