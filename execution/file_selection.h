#pragma once

#include <filesystem>

#include "config/config_store.h"
#include "core/event_log.h"
#include "core/main_window_model.h"
#include "core/operator_dialogs.h"
#include "core/run_state.h"
#include "execution/program_windows.h"
#include "execution/toolpath_viewer.h"
#include "platform/clock.h"
#include "platform/file_systems.h"
#include "platform/operator_interface.h"
#include "scan/scan_windows.h"

namespace vantor {

// What choosing and previewing programs needs.
struct FileSelectionEnvironment {
    MainWindowModel& window;
    RunState& run;  // the chosen program
    ConfigStore& configStore;
    EventLog& log;
    OperatorDialogs& dialogs;
    OperatorInterface& ui;
    Clock& clock;
    FileSystemTable& fileSystems;
    ToolpathViewer& viewer;
    ProgramWindows* windows;  // none in a program without windows (the batch tests)
    std::filesystem::path programFolder;
    ScanWindows* scanWindows;  // the file dialog's pick of a scan to level with
};

// Choosing the part program in the file dialog, and the main window's Preview.
class FileSelection {
  public:
    explicit FileSelection(FileSelectionEnvironment environment) : env_(environment) {}

    // Shows the file dialog; the program chosen there becomes the main window's program. True
    // when a program was chosen (OK with one selected).
    bool chooseProgram();

    // The main window's Preview: shows the chosen program in the toolpath viewer and waits,
    // between the log lines "preview" and "preview done". Nothing when no program is chosen or
    // its file is gone; a viewer that cannot start is not reported.
    void previewProgram();

  private:
    FileSelectionEnvironment env_;
};

}  // namespace vantor
