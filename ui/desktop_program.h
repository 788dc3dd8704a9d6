#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/instance_lock.h"
#include "platform/loaded_driver_library.h"
#include "platform/process_priority.h"
#include "platform/program_end.h"
#include "platform/program_locations.h"
#include "platform/system_clock.h"
#include "shell/control_program.h"
#include "shell/main_window_logic.h"
#include "ui/form1.h"
#include "ui/qt_input_state.h"
#include "ui/qt_operator_interface.h"
#include "ui/qt_program_windows.h"
#include "ui/qt_scan_windows.h"

namespace vantor::ui {

// The program as it runs on the desktop: the real platform (the driver library from the program
// folder, whose clock serves the card when it offers one, the instance lock, the priority, the
// window system's input state, the Qt dialogs, program windows and the scan points' save dialog,
// the process end), the root built on it, the main window's logic and the main window, attached to
// one another. A QApplication must exist first. The program and the stream timing benchmark both
// run this.
class DesktopProgram {
  public:
    // The installed program's folders, or a build tree's (program_locations.h).
    DesktopProgram(const ProgramLocations& locations, std::vector<std::string> arguments);
    // Everything in one folder, as in a build tree.
    DesktopProgram(const std::filesystem::path& programFolder, std::vector<std::string> arguments);
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;

  private:
    LoadedDriverLibrary driver_;
    SystemClock systemClock_;

  public:
    Clock& clock;

  private:
    LockFileInstanceRegistry instances_;
    LinuxProcessPriority priority_;
    QtInputState input_;
    QtOperatorInterface dialogs_;
    ProcessProgramEnd programEnd_;
    QtProgramWindows programWindows_;
    QtScanWindows scanWindows_;

  public:
    ControlProgram program;
    MainWindowLogic logic;
    Form1 window;

    LoadedDriverLibrary& driver() { return driver_; }
};

}  // namespace vantor::ui
