#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "core/app_identity.h"
#include "core/event_log.h"
#include "core/machine_events.h"
#include "core/main_window_model.h"
#include "core/operator_dialogs.h"
#include "core/run_state.h"
#include "execution/file_selection.h"
#include "execution/operator_notes.h"
#include "execution/preprocess_command.h"
#include "execution/program_run.h"
#include "execution/program_windows.h"
#include "execution/run_control.h"
#include "execution/toolpath_viewer.h"
#include "motion/axis_motion.h"
#include "motion/controller_board.h"
#include "motion/joystick.h"
#include "motion/machine_coordinates.h"
#include "motion/machine_io.h"
#include "motion/manual_control.h"
#include "motion/motion_chips.h"
#include "motion/motion_environment.h"
#include "platform/clock.h"
#include "platform/driver_library.h"
#include "platform/file_systems.h"
#include "platform/input_state.h"
#include "platform/instance_lock.h"
#include "platform/joystick.h"
#include "platform/master_password.h"
#include "platform/operator_interface.h"
#include "platform/preprocessor_library.h"
#include "platform/process_priority.h"
#include "platform/program_end.h"
#include "platform/program_runner.h"
#include "platform/serial_port.h"
#include "platform/system_editor.h"
#include "scan/backplot.h"
#include "scan/points_save.h"
#include "scan/probe_scanner.h"
#include "scan/probe_tests.h"
#include "scan/scan_settings.h"
#include "scan/scan_state.h"
#include "scan/scan_view.h"
#include "scan/scan_windows.h"
#include "serial/serial_links.h"
#include "setup/diagnostics_page.h"
#include "setup/setup_dialog.h"
#include "shell/command_line.h"
#include "shell/main_window_caption.h"
#include "shell/main_window_logic.h"
#include "shell/manual_control_panel.h"
#include "shell/origin_recovery.h"
#include "shell/run_loop_binding.h"
#include "shell/shell_state.h"
#include "shell/shutdown.h"
#include "shell/spindle_coolant_selectors.h"
#include "toolchanger/chuck.h"
#include "toolchanger/tool_change.h"
#include "toolchanger/tool_operations.h"
#include "toolchanger/tool_table.h"

namespace vantor {

// What the program runs on: the real platform in the program, fakes and the simulated card in
// tests.
struct PlatformServices {
    Clock& clock;
    OperatorInterface& ui;
    DriverLibrary& driver;
    InstanceRegistry& instances;
    AsyncInputState& input;
    ProcessPriority& priority;
    ProgramEnd& programEnd;  // how the exit sequence ends the process
    std::filesystem::path programFolder;
    std::vector<std::string> arguments;  // the command line after the program's name
    // Opens COM ports by number. Left empty, the program opens the PC's ports (COM<n> in the
    // program folder, else /dev/ttyS<n-1>); tests connect their simulated devices here.
    SerialPortOpener openSerialPort;
    // Opens the joystick. Left empty, the program opens the first /dev/input/js<n>; tests give
    // their own device or none.
    JoystickOpener openJoystick;
    // Program execution's seams; left empty, the program uses the real ones (the mount table,
    // fork and exec, the desktop's editor). The file and notes dialogs need windows: a program
    // without them (the batch tests) shows neither.
    ProgramRunner* programRunner = nullptr;
    FileSystemTable* fileSystems = nullptr;
    SystemEditor* editor = nullptr;
    ProgramWindows* programWindows = nullptr;
    // The preprocessor library; left empty, "libvantorcm1.so" from the program folder, else
    // from the package folder.
    PreprocessorLibrary* preprocessor = nullptr;
    // An installed program's libraries and toolpath viewer (platform/program_locations.h); left
    // empty, the program folder.
    std::filesystem::path packageFolder;
    // Where the shop's master password file is; left empty, the program folder.
    std::filesystem::path masterPasswordFolder;

    const std::filesystem::path& packageFolderOrProgramFolder() const {
        return packageFolder.empty() ? programFolder : packageFolder;
    }
    // The scan points' save dialog; without it (the batch tests) "&File" shows none.
    ScanWindows* scanWindows = nullptr;
    // A block's ticks stream on a thread of their own, so that no paint delays one (the
    // program); left false, on the window's thread between its paints, in an exact order (the
    // tests).
    bool streamOnOwnThread = false;
};

// Program execution's seams as the platform gave them, or the real ones.
class ExecutionSeams {
  public:
    explicit ExecutionSeams(const PlatformServices& services);

  private:
    std::unique_ptr<ProgramRunner> ownRunner_;
    std::unique_ptr<FileSystemTable> ownFileSystems_;
    std::unique_ptr<SystemEditor> ownEditor_;
    std::unique_ptr<PreprocessorLibrary> ownPreprocessor_;

  public:
    ProgramRunner& runner;
    FileSystemTable& fileSystems;
    SystemEditor& editor;
    PreprocessorLibrary& preprocessor;
};

// The root of the running program: one object per owning module, built once by main (and
// afresh by each test) with the platform it should use. Each subsystem is handed the objects
// below it at construction and calls them directly; the only calls upward are the machine
// events, which the root connects to the main window here. The members hold references to one
// another, so the root never moves.
class ControlProgram {
  public:
    explicit ControlProgram(PlatformServices services);
    ControlProgram(const ControlProgram&) = delete;
    ControlProgram& operator=(const ControlProgram&) = delete;

    PlatformServices platform;
    AppIdentity identity;
    ConfigStore configStore;
    EventLog log;
    RunState run;
    MainWindowModel mainWindow;
    OperatorDialogs dialogs;
    ShellState shell;
    MachineEvents events;

    // The serial toolchanger controller and serial I/O controller.
    SerialLinks serialLinks;

    // Motion controller: the card, its chips, moves and supervision, inputs and outputs.
    ControllerBoard board;
    MachineCoordinates coordinates;
    MotionEnvironment motionEnvironment;
    MachineIo io;
    MotionChips chips;
    AxisMotion motion;
    // Manual machine control: jogs, homing, zeroing, soft limits, goto, work offsets, and the
    // joystick that jogs.
    ManualControl manual;
    Joystick joystick;

    // Toolchanger: the tool in the chuck and its offsets, the chuck, the tool change.
    ToolTable tools;
    Chuck chuck;
    ToolChanger toolChanger;
    ToolOperations toolOperations;

    // Probe scanning: the scan settings ("zephrinax.txt"), the points of the last trace or
    // scan, the picture area and the program's backplot on it, the digitiser, the saving of its
    // work files and the probe tests.
    ScanSettingsStore scanSettings;
    ScanState scan;
    ScanView scanView;
    Backplot backplot;
    ProbeScanner scanner;
    PointsSave pointsSave;
    ProbeTests probeTests;

    // The setup dialog's pages, and the shop's master password for it (root's file beside the
    // program).
    DiagnosticsPage diagnostics;
    MasterPassword masterPassword;

    // The main window's own controls.
    SpindleCoolantSelectors spindleCoolantSelectors;

    // Program execution: choosing, previewing and annotating part programs.
    ExecutionSeams executionSeams;
    ToolpathViewer viewer;
    FileSelection fileSelection;
    OperatorNotes notes;
    PreprocessCommand preprocessCommand;
    // Running part programs: the thread a block streams on, the run loop and the program
    // panel's run commands.
    StreamThread streamThread;
    RunLoopBinding runLoopBinding;
    ProgramRun programRun;
    RunControl runControl;
    // The end of the program: "recover.dat" at exit and at the next start, the exit sequence.
    OriginRecovery originRecovery;
    Shutdown shutdown;
    // The main window's jog cross, speed bars, Home, Zero and Goto.
    ManualControlPanel manualPanel;

    MachineConfig& config() { return configStore.config; }
    // What the setup dialog's pages work with.
    SetupServices setupServices();
    // What the main window's logic, made beside the root (by main and by tests), works with.
    MainWindowParts mainWindowParts();
    // What the main window's widgets call besides that logic.
    MainWindowBindings mainWindowBindings() {
        return MainWindowBindings{
            mainWindow,     dialogs,  shell, manualPanel, spindleCoolantSelectors,
            toolOperations, scanView, scan};
    }
    const std::filesystem::path& programFolder() const { return platform.programFolder; }

    RunEnvironment runEnvironment();

  private:
    void connectEvents();
};

// The program's version as built.
AppIdentity builtIdentity();

}  // namespace vantor
