#pragma once

#include <string>

#include "core/main_window_model.h"
#include "core/run_state.h"

namespace vantor {

// The chosen part program is RunState::programPath and programName; the main window's title
// label shows the name, with the full path as the label's tool tip.
const std::string& currentProgramPath(const RunState& run);
const std::string& currentProgramName(const RunState& run);

// Makes `path` the chosen program, named by its file name (or by `name`), and shows it in the
// title label.
void setCurrentProgram(RunState& run, MainWindowModel& window, const std::string& path);
void setCurrentProgram(RunState& run, MainWindowModel& window, const std::string& path,
                       const std::string& name);

}  // namespace vantor
