#pragma once

#include <string_view>

#include "config/config_store.h"
#include "core/app_identity.h"
#include "core/event_log.h"
#include "core/main_window_model.h"
#include "core/operator_dialogs.h"
#include "core/run_state.h"
#include "execution/file_selection.h"
#include "execution/preprocess_command.h"
#include "execution/run_control.h"
#include "motion/axis_motion.h"
#include "motion/controller_board.h"
#include "motion/joystick.h"
#include "motion/machine_coordinates.h"
#include "motion/machine_io.h"
#include "motion/manual_control.h"
#include "motion/motion_chips.h"
#include "platform/clock.h"
#include "platform/input_state.h"
#include "platform/master_password.h"
#include "platform/operator_interface.h"
#include "platform/system_editor.h"
#include "scan/points_save.h"
#include "scan/probe_scanner.h"
#include "scan/scan_view.h"
#include "scan/scan_windows.h"
#include "setup/setup_dialog.h"
#include "shell/manual_control_panel.h"
#include "shell/shell_state.h"
#include "shell/shutdown.h"
#include "shell/spindle_coolant_selectors.h"
#include "toolchanger/tool_operations.h"

namespace vantor {

// Keys as the main window hands them over.
enum class Key {
    Left,
    Up,
    Right,
    Down,
    Plus,
    Minus,
    Comma,
    Period,  // main keyboard or numeric keypad
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    Letter,  // see KeyPress::letter
    Other,
};

struct KeyPress {
    Key key = Key::Other;
    char letter = 0;  // upper case, for Key::Letter
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool keypad = false;  // the numeric keypad's key (plus and minus)
};

// The jog key a key press stands for, and the jog button it presses (0: not a jog key).
struct JogKeyPress {
    JogKey key = JogKey::None;
    int button = 0;
};
JogKeyPress jogKeyPressOf(const KeyPress& key);

// What the window should do with itself after a resize.
struct ResizeAction {
    bool restoreNormal = false;  // it was minimised: bring it back
    bool setSize = false;        // size it to widthTwips x heightTwips (outside size)
    double widthTwips = 0;
    double heightTwips = 0;
};

// What the main window's own behaviour reads, shows and calls: the window's model and state, the
// machine for the position display and the first check, and the objects whose buttons and keys
// the window carries.
struct MainWindowParts {
    const AppIdentity& identity;
    ConfigStore& configStore;
    const EventLog& log;
    OperatorDialogs& dialogs;
    RunState& run;
    MainWindowModel& mainWindow;
    ShellState& shell;
    Clock& clock;
    OperatorInterface& ui;
    AsyncInputState& input;
    const MasterPassword& masterPassword;
    SystemEditor& editor;
    ControllerBoard& board;
    MotionChips& chips;
    MachineCoordinates& coordinates;
    MachineIo& io;
    AxisMotion& motion;
    ManualControl& manual;  // the batch's home, zero and goto
    Joystick& joystick;
    FileSelection& fileSelection;
    PreprocessCommand& preprocessCommand;
    RunControl& runControl;
    ManualControlPanel& manualPanel;
    Shutdown& shutdown;
    ProbeScanner& scanner;
    ScanView& scanView;
    PointsSave& pointsSave;
    ScanWindows* scanWindows;  // the points' save dialog; none in the batch tests
    SetupServices setup;       // what each opening of the setup dialog works with
};

// The objects whose controls the main window's widgets call directly, besides its own logic:
// what the window shows and the controls owned by the subsystems.
struct MainWindowBindings {
    MainWindowModel& mainWindow;
    OperatorDialogs& dialogs;
    ShellState& shell;
    ManualControlPanel& manualPanel;
    SpindleCoolantSelectors& spindleCoolantSelectors;
    ToolOperations& toolOperations;
    ScanView& scanView;
    const ScanState& scan;
};

// The main window's own behaviour: caption, configuration shown in the window, position
// display, first check, keyboard map, resizing, the small handlers. Buttons and keys owned by
// other subsystems call their objects in the program directly; a subsystem that is not built
// yet has no button or key here.
class MainWindowLogic {
  public:
    explicit MainWindowLogic(MainWindowParts parts) : p_(std::move(parts)) {}

    // Caption: title, version, build number, twenty blanks and the status text.
    void sta(std::string_view text);

    // Places HScroll1(index) at `value` (speeds 0..2 search speedTable, the jog step 3 searches
    // jogStepTable) and shows the requested value in Label5(index).
    void setSpeedScroll(int index, double value);

    // Pushes the configuration into the window: axis letters, the four speed bars, the planar
    // jog captions, continuous or step jogging.
    void applyConfigToMainWindow();

    void selectJogMode(bool continuous);
    bool continuous() const;

    void onActivate();
    ResizeAction onResize(double scaleWidthTwips, double scaleHeightTwips, bool minimized);

    // Every key reaches the window first and is swallowed after handling.
    void onKeyDown(const KeyPress& key);

    // The F5 / F6 key hints: double click recalls the preset jog speed, releasing the mouse with
    // Shift and Ctrl held stores the present jog speed into that preset.
    void onPresetHintDoubleClick(int functionKey);
    void onPresetHintMouseUp(int functionKey, bool shift, bool ctrl);

    void onCloseMark() { p_.shell.closeRequested = true; }
    // The main window is closing (close mark, Alt+X, "/exit", the window manager): the exit
    // sequence runs and the program ends. False when it goes on (the window stays).
    bool onClose() { return p_.shutdown.closeMainWindow(); }

    // The side bar's "Set&up" (mouse down): once the mouse is released (or after a second),
    // the setup dialog behind its password.
    void onSetupButton();
    // The setup dialog, when no password is stored or the operator gives it; logs "setup".
    void openSetupBehindPassword();
    // Shows the setup dialog modally and applies how it ended: the configuration to the window
    // after OK, the program's end after a restart change or the unit switch.
    void setupwindow();

    // The F key: choose the part program in the file dialog, then bring the window in step with
    // the configuration again.
    void fileopen();
    // "&Edit": the program in the operator's editor, between the two log lines.
    void editProgram();
    // "&Preprocess": the chosen program through the preprocessor library, then the window in
    // step with the configuration again.
    void preprocess();
    // The program panel's run commands (the run control's, with the window brought in step).
    void startButton();
    void pauseButton();
    void sidePauseButton();
    void stopButtonDown();
    void skipButton();
    void feedOverrideChanged(int value);
    // A double click on the spindle caption or its On or Auto option: the speed scroller.
    void onSpindleDoubleClick();
    // "Pre&view" and the V key: the program in the toolpath viewer, waited for.
    void previewProgram();

    // The side bar's probing commands: "2D TRACE", "3D SCAN", their "Stop", the scan view's
    // buttons (Command91 by index: 0 Top View, 1 Zoom In, 2 Iso View, 11 Redraw, 12 Zoom Out)
    // and "&File", which saves the points (a press, or a key released on it).
    void traceButton();
    void scanButton();
    void sideStopButton();
    void viewButton(int index);
    void fileButton();

    // Timers.
    void positionTimerTick();
    void firstCheckTick();
    // The command line's batch and the automatic homing (CommandLineBatch).
    void commandLineTick();

    // Runs a window timer's handler by the timer's name.
    void tick(std::string_view timerName);

    static constexpr const char* kScalesChangedHomeAgain =
        "The axis scales have changed.  Home the machine before you jog to a position, run a "
        "program or use the work origin.";

  private:
    void moveBar(int index, int delta);
    // The left status line says whether the controller is disabled, so the operator learns it
    // from the window after a fault, not from the next jog's refusal.
    void showControllerState(bool powered);
    // The first failed write of the event log, shown once when nothing else is going on.
    void tellLogFailureWhenQuiet();
    MachineConfig& config() { return p_.configStore.config; }

    MainWindowParts p_;
};

}  // namespace vantor
