#pragma once

#include <string>

#include "core/main_window_model.h"

namespace vantor {

// The chosen part program lives in the main window's title label: its tag holds the full path
// (also the label's tool tip), its caption the file name alone.
std::string currentProgramPath(const MainWindowModel& window);
std::string currentProgramName(const MainWindowModel& window);

// Makes `path` the chosen program.
void setCurrentProgram(MainWindowModel& window, const std::string& path);

}  // namespace vantor
