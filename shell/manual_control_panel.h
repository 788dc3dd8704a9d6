#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "config/config_store.h"
#include "core/event_log.h"
#include "core/main_window_model.h"
#include "core/operator_dialogs.h"
#include "core/run_state.h"
#include "motion/axis_motion.h"
#include "motion/machine_io.h"
#include "motion/manual_control.h"
#include "platform/clock.h"
#include "platform/input_state.h"
#include "platform/operator_interface.h"
#include "shell/home_zero_goto_dialogs.h"
#include "shell/shell_state.h"

namespace vantor {

class JogHold;

// What the manual controls read, show and drive.
struct ManualControlPanelParts {
    ConfigStore& configStore;
    const EventLog& log;
    OperatorDialogs& dialogs;
    MainWindowModel& mainWindow;
    RunState& run;
    ShellState& shell;
    Clock& clock;
    OperatorInterface& ui;
    AsyncInputState& input;
    MachineIo& io;
    AxisMotion& motion;
    ManualControl& manual;
};

// The main window's manual controls: the jog cross, its keys and the stop-on-release rules, the
// speed and jog-step bars with their labels, Home and Zero with the axis chooser and their
// deferred timer, Goto with its dialog and timer. The machine work is ManualControl's.
class ManualControlPanel {
  public:
    explicit ManualControlPanel(ManualControlPanelParts parts) : p_(parts) {}

    // Mouse-down on jog button 0..8; the keyboard counts as the left button. A continuous jog
    // lasts while the button or key is held, or, given `hold` (the joystick), while it holds.
    void pressJogButton(int index, bool leftButton, JogHold* hold = nullptr);
    // The jog button or a jog key was let go, the window lost the focus or was minimised or is
    // closing: whatever jog runs ends now.
    void releaseJog();

    // A jog key pressed, which presses jog button `button` (1..8). While a jog runs another jog
    // key ends it; the same key (auto-repeat) is ignored.
    void jogKeyDown(JogKey key, int button);
    void jogKeyUp(JogKey key);

    // The speed bars (0 jog, 1 cut, 2 plunge) and the jog step bar (3) moved to `position`.
    void speedBarChanged(int index, int position);
    // Double-click on a speed or step caption or value: the numeric entry.
    void speedValueDoubleClick(int index);

    // "&Home" and "&Zero" (mouse-down, or the keyboard); Ctrl+H / Ctrl+Z: all axes at once.
    void homeZeroButton(bool zero, bool keyboard);
    void homeZeroAll(bool zero);
    void homeZeroTimerTick();

    // "&Goto" and G.
    void gotoButton();
    void gotoTimerTick();

    // The jog step shown in the "Jog Step" label.
    double jogStep() const;

  private:
    void startHomeZero(bool zero, AxisChoice target);
    // A Home, Zero or Goto waits 0.1 s for its timer; a jog, a run or a tool change that starts
    // meanwhile takes its place, so the request is dropped rather than run inside it.
    void dropPendingRequests();
    bool machineBusy() const;
    // A paused program keeps the jog panel open, but homing, zeroing and goto would take the
    // machine from under it: refused there with a word, before any dialog opens.
    bool refusedWhilePaused(std::string_view command);

    MachineConfig& config() { return p_.configStore.config; }

    ManualControlPanelParts p_;
    JogKey runningKey_ = JogKey::None;
    bool pendingZero_ = false;
    AxisChoice pendingTarget_ = AxisChoice::Cancel;
    std::unique_ptr<GotoDialog> pendingGoto_;
};

}  // namespace vantor
