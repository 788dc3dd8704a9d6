#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include "execution/operator_notes.h"

#include "config/config_store.h"
#include "core/event_log.h"
#include "core/operator_dialogs.h"
#include "motion/machine_io.h"
#include "motion/manual_control.h"
#include "platform/clock.h"
#include "platform/operator_interface.h"
#include "scan/probe_tests.h"
#include "scan/scan_settings.h"
#include "serial/serial_links.h"
#include "setup/diagnostics_page.h"
#include "setup/setup_window.h"
#include "toolchanger/tool_grid.h"
#include "toolchanger/tool_operations.h"

namespace vantor {

// What the setup dialog's pages work with.
struct SetupServices {
    ConfigStore& configStore;
    ScanSettingsStore& scanSettings;
    const EventLog& log;  // the reports page reads it
    OperatorDialogs& dialogs;
    OperatorInterface& ui;
    Clock& clock;
    DiagnosticsPage& diagnostics;
    SerialLinks& serial;
    SpindleCoolantState& spindle;  // the remembered spindle speed
    OperatorNotes& notes;          // the page list's "Notes" row opens them
    // Work offsets' "&Store" / "&Use" and soft limits' "Use Current Pos" / "Release Limits";
    // without it (a dialog shown apart from the program) those buttons stay disabled.
    ManualControl* manual = nullptr;
    // The toolchanger's operations (the "Chuck" button); without them the button stays off.
    ToolOperations* toolOperations = nullptr;
    // "Test Probe" and "Test Touchpad"; without them the buttons stay off.
    ProbeTests* probeTests = nullptr;
};

// How the dialog ended; the main window acts on it.
enum class SetupOutcome {
    Open,
    Applied,           // OK: the configuration was saved and loaded again
    Cancelled,         // nothing of the configuration was stored
    EndForRestart,     // OK, and the operator agreed to end the program for the changes to act
    EndForUnitSwitch,  // the records of the other unit system became the live ones
};

// The setup dialog (SetupFormNew): a list of pages on the left, one page shown at a time, and OK
// and Cancel. Every control is bound to its configuration field through one table
// (setup_bindings.h). OK copies the controls into the configuration, saves it and ends the
// program where a change needs a restart and the operator agrees. The window (ui/) renders the
// model and hands the operator's clicks, typing and the timers' ticks to these handlers.
class SetupDialog final : public ModalWindow {
  public:
    explicit SetupDialog(SetupServices services);

    SetupWindowModel& window() { return model_; }
    const SetupWindowModel& window() const { return model_; }

    // The window's load: every control from the configuration and the scan settings, the first
    // page shown, the dialog scaled to 95 % of the main window's present inside size (twips).
    void load(double mainScaleWidth, double mainScaleHeight);
    // The window became active.
    void activate();
    // The dialog's inside now measures this (twips): the proportional layout.
    void resize(double scaleWidth, double scaleHeight);

    // The operator's actions: a click on a button, check box or option button; text typed into
    // a box (the box's whole new text); a row chosen in the page list.
    void click(std::string_view control);
    void type(std::string_view control, std::string_view text);
    void chooseRow(int row);
    void tick(std::string_view timer);
    // The tool grid on the "Tools" page: a cell chosen, a key typed into the current cell.
    void gridSelect(int row, int column);
    void gridKey(GridKey key, char character = 0);
    const ToolGrid& toolGrid() const { return toolGrid_; }

    SetupOutcome outcome() const { return outcome_; }
    int currentPage() const { return currentPage_; }
    bool mustRestart() const { return mustRestart_; }  // MUST_RESTART_FLAG

    void closeByFrame() override { cancel(); }
    bool closed() const override { return model_.closed; }

    static constexpr const char* kRestartQuestion =
        "The program must exit for some of the changes to take effect.";
    static constexpr const char* kPasswordMismatch = "Passwords do not match.  Using old password";
    // Followed by the field, its value and what it must be.
    static constexpr const char* kImplausibleSetting =
        "The settings were not stored: no machine can have ";
    static constexpr const char* kTouchpadWarning =
        "You MUST exit the software before using or testing the touchpad!";
    static constexpr const char* kInvalidDate = "Invalid date";
    static constexpr const char* kAnalogNeedsFourthEncoder =
        "Analog spindle control uses the fourth encoder's lines.  Set M4 Scale to 0 first.";

  private:
    MachineConfig& config() { return s_.configStore.config; }
    ControlState& control(std::string_view name) { return model_[name]; }

    void fillControls();
    void showPage(int page);
    void clickOption(ControlState& option);
    void clickCheck(ControlState& box);
    void clickButton(std::string_view name);
    void clickDiagnosticsBox(std::string_view name);
    void showDiagnostics();
    void switchUnits(bool toMetric);
    void startReport();
    void readReport();
    void showReportView(bool production);
    void ok();
    void cancel();
    void close(SetupOutcome outcome);
    void warn(const std::string& text, SystemIcon icon);
    // True (and the configuration as it was) when the taken fields make a record the next start
    // would refuse.
    bool refusedAsImplausible(const MachineConfig& before);

    SetupServices s_;
    SetupWindowModel model_;
    ToolGrid toolGrid_;
    double mainScaleWidth_ = 0;
    double mainScaleHeight_ = 0;
    SetupOutcome outcome_ = SetupOutcome::Open;
    int currentPage_ = 0;
    bool mustRestart_ = false;
    bool activatedOnce_ = false;
};

}  // namespace vantor
