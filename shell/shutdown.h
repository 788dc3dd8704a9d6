#pragma once

#include <functional>
#include <string_view>

#include "config/config_store.h"
#include "core/app_identity.h"
#include "core/event_log.h"
#include "core/machine_events.h"
#include "core/main_window_model.h"
#include "core/operator_dialogs.h"
#include "core/run_state.h"
#include "motion/axis_motion.h"
#include "motion/controller_board.h"
#include "motion/machine_io.h"
#include "platform/clock.h"
#include "platform/operator_interface.h"
#include "platform/program_end.h"
#include "platform/stream_thread.h"
#include "scan/scan_state.h"
#include "serial/serial_links.h"
#include "shell/origin_recovery.h"
#include "toolchanger/tool_change.h"
#include "toolchanger/tool_table.h"

namespace vantor {

// Every way the program ends. Each has its own first line in the log; all of them end through
// exitProgram, which leaves the machine safe.
enum class ExitPath {
    WindowClosed,              // the close mark, Alt+X, the window manager's close, "/exit"
    TerminationSignal,         // SIGTERM, SIGINT, SIGHUP
    ControllerErrorCancelled,  // Cancel in the controller error dialog
    SerialDeviceLost,          // a serial device stopped answering
    ChuckNotConfirmed,         // "Eject Failure", or no retry after "Load Failure.  Retry?"
    ConfigurationError,        // the configuration file cannot be read, written or used
    UnexpectedError,           // an exception that nothing else caught
};

// What the exit sequence stops, asks, writes and closes.
struct ShutdownParts {
    const ConfigStore& configStore;
    const AppIdentity& identity;
    const EventLog& log;
    RunState& run;
    MainWindowModel& mainWindow;
    OperatorDialogs& dialogs;
    OperatorInterface& ui;
    Clock& clock;
    ProgramEnd& programEnd;
    ControllerBoard& board;
    MachineIo& io;
    AxisMotion& motion;
    ToolTable& tools;
    ToolChanger& toolChanger;
    SerialLinks& serialLinks;
    OriginRecovery& originRecovery;
    const ScanState& scan;
    // A block streaming on its own thread when the exit comes is stopped before anything else
    // touches the card.
    StreamThread& streamThread;
};

// The exit sequence. The program ends here and nowhere else: every path stops the axes, engages
// the brake, switches the control, tool and serial outputs off, writes the recovery file,
// closes the serial ports and the card, logs "exit" and ends the process through the platform's
// ProgramEnd, which never returns. An exit asked for from inside a machine operation (a move's
// supervision, a tool change, a dialog inside one) first makes the machine safe at once, so
// nothing of that operation runs on; the operation itself is never returned to.
class Shutdown {
  public:
    explicit Shutdown(ShutdownParts parts) : p_(parts) {}

    // The main window's close (its unload): logs "ABORT" for a paused run, "interface exit",
    // reduces the log and runs exitProgram. Returns false only when the program goes on: the
    // operator kept it open, or an exit is already under way (it ends the program).
    bool closeMainWindow();

    // SIGTERM, SIGINT or SIGHUP: an orderly exit without questions (nobody may be there to
    // answer one).
    void exitOnSignal(int signal);
    // What a subsystem below the shell asked for (MachineEvents::exitRequested).
    void exitOnRequest(ExitReason reason);
    // The configuration cannot be used (read, written or plausible): the operator is told why.
    void exitOnConfigurationError(std::string_view what);
    // An exception that nothing else caught: the operator is told what it was.
    void exitOnUnexpectedError(std::string_view what);

    // The exit sequence itself. Returns only when an exit is already under way (the request then
    // came from inside it: that exit goes on and ends the program).
    void exitProgram(ExitPath path);

    // Brake engaged, control and tool outputs off, every axis stopped abruptly, stopRequested
    // set: what an exit from inside a machine operation does before anything else.
    void stopMachineNow();

    bool exiting() const { return exiting_; }

    // The setup dialog changed the machine's units or an axis scale, taking effect at the next
    // start: the coordinates held now are in the old ones, so the exit neither returns the tool
    // (its stand would be reached from old-unit references) nor keeps the origin.
    void machineUnitsChanged() { unitsChanged_ = true; }

    static constexpr const char* kUnsavedScanTitle = "Warning!";
    static constexpr const char* kUnsavedScanQuestion =
        "Scan has not been saved!  Are you sure you want to exit without saving?";
    static constexpr const char* kUnsavedScanKept =
        "Scan has not been saved!  Its points stay in the work files beside the program "
        "(!data.txt, !data.nc, !data.dxf, !data.stl) until the next scan.";

  private:
    static int statusOf(ExitPath path);
    // "ABORT" for a run the exit ends (once), with the program's name as the run logged it.
    void logRunAbort();
    // The run's "ABORT", "interface exit", and the log reduced.
    void logInterfaceExit();
    // Whether the first step of the exit may offer to put the tool in the chuck back on its
    // stand: only on the operator's own close with the machine at rest, a tool in the chuck
    // that changes automatically, the controller powered and a toolchanger present.
    bool toolReturnAllowed(ExitPath path) const;

    ShutdownParts p_;
    bool exiting_ = false;
    bool stoppedAtOnce_ = false;
    bool runAbortLogged_ = false;
    bool unitsChanged_ = false;
};

// Runs `action` (an event handler, the start-up) so that an exception it lets out ends the
// program through the exit sequence, with the machine stopped and the operator told, instead of
// tearing down the event loop with the machine running. A ConfigFileError is the configuration
// exit, anything else the unexpected-error exit.
void runGuarded(Shutdown& shutdown, const std::function<void()>& action);

}  // namespace vantor
