#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/main_window_model.h"
#include "core/window_model.h"

namespace vantor {

// The setup dialog's controls by the names its window gives them. The logic names a control only
// through these, and a test checks that each exists in the model.
namespace setupctl {

inline constexpr std::string_view kPageList = "List1";
inline constexpr std::string_view kOkButton = "OKButton";
inline constexpr std::string_view kCancelButton = "CancelButton";

// ---- options
inline constexpr std::string_view kSpindleOff = "SpindleOff";
inline constexpr std::string_view kSpindleOn = "SpindleOn";
inline constexpr std::string_view kSpindleAuto = "SpindleAuto";
inline constexpr std::string_view kSpindleRpm = "SpindleRpm";
// ---- work offsets
inline constexpr ControlArray kOffsetActive{"OffsetActive", 1, 10};
inline constexpr std::string_view kOffsetStore = "OffsetStore";
inline constexpr std::string_view kOffsetUse = "OffsetUse";
// ---- advanced options
inline constexpr std::string_view kProbeTimeout = "ProbeTimeout";
inline constexpr std::string_view kReturnToStart = "ReturnToStart";
inline constexpr std::string_view kReturnZToStart = "ReturnZToStart";
inline constexpr std::string_view kAutoHomeSoftLimits = "AutoHomeSoftLimits";
inline constexpr std::string_view kRestoreOrigin = "RestoreOrigin";
inline constexpr std::string_view kSoftLimitUseCurrent = "SoftLimitUseCurrent";
inline constexpr std::string_view kSoftLimitRelease = "SoftLimitRelease";
// ---- tools
inline constexpr std::string_view kToolGridArea = "ToolGridArea";  // where the grid Gr1 sits
inline constexpr std::string_view kCarouselButton = "Command16";
// ---- reports
inline constexpr std::string_view kReportStartDate = "ReportStartDate";
inline constexpr std::string_view kReportEndDate = "ReportEndDate";
inline constexpr std::string_view kReportNcFile = "ReportNcFile";
inline constexpr std::string_view kReportRecalculate = "ReportRecalculate";
inline constexpr std::string_view kJobsCompleted = "JobsCompleted";
inline constexpr std::string_view kJobsAborted = "JobsAborted";
inline constexpr std::string_view kRunTimeCompleted = "RunTimeCompleted";
inline constexpr std::string_view kRunTimeAborted = "RunTimeAborted";
inline constexpr std::string_view kReportProduction = "ReportProduction";
inline constexpr std::string_view kReportErrors = "ReportErrors";
inline constexpr std::string_view kProductionList = "ProductionList";
inline constexpr std::string_view kErrorList = "ErrorList";
inline constexpr std::string_view kReportParameters = "ReportParameters";
inline constexpr std::string_view kReportTotals = "ReportTotals";
inline constexpr std::string_view kReadingNotice = "ReadingNotice";
// ---- system
inline constexpr std::string_view kUnitsInches = "UnitsInches";
inline constexpr std::string_view kUnitsMillimeters = "UnitsMillimeters";
inline constexpr ControlArray kScale{"Scale", 1, 4};
inline constexpr ControlArray kRotary{"Rotary", 1, 4};
// ---- diagnostics
inline constexpr ControlArray kDiagInputs{"DiagInput", 0, 15};
inline constexpr ControlArray kDiagOutputs{"DiagOutput", 0, 7};
inline constexpr ControlArray kDiagCtrlReg{"DiagCtrlReg", 0, 7};
inline constexpr ControlArray kDiagCtrlInputs{"DiagCtrlInput", 0, 7};
inline constexpr ControlArray kDiagHome{"DiagHome", 0, 7};
inline constexpr ControlArray kDiagPositions{"DiagPos", 0, 3};
inline constexpr ControlArray kDiagPositionLetters{"DiagPosLetter", 0, 3};
inline constexpr std::string_view kSerialTestFrame = "SerialTC";
inline constexpr ControlArray kSerialTestButtons{"SerialTC", 0, 7};
inline constexpr std::string_view kChuckButton = "Command4";
inline constexpr std::string_view kTestProbeButton = "Command18";
// ---- hardware
inline constexpr std::string_view kToolchangerPresent = "Check5";
inline constexpr std::string_view kIgnoreToolSensor = "Check10";
inline constexpr std::string_view kHskToolchanger = "Check20";
// ---- software
inline constexpr std::string_view kPassword = "Password";
inline constexpr std::string_view kPasswordAgain = "PasswordAgain";
// ---- servo parameters: the gain boxes Gain_<motor 1..4>_<KP|KI|KD|IL>, the preset buttons
inline constexpr std::array<std::string_view, 4> kGainColumns{"KP", "KI", "KD", "IL"};
std::string gainBox(int motor, int column);
inline constexpr std::array<std::string_view, 3> kGainPresetButtons{"GainsServoGantry", "GainsKR",
                                                                    "GainsHalden"};
// ---- spindle
inline constexpr std::array<std::string_view, 3> kSpindleControls{"SpindleAnalog", "SpindleDigital",
                                                                  "SpindleRiser"};
// ---- touchpad
inline constexpr std::string_view kEncoder4Touchpad = "Encoder4Touchpad";
inline constexpr std::string_view kTestTouchpadButton = "Command7";
// ---- the probe and touchpad tests' cover button, over the whole dialog while a test shows a
// step
inline constexpr std::string_view kCoverButton = "Command8";

// The window's timers: the diagnostics page's input poll and the reports page's reading.
inline constexpr std::string_view kDiagnosticsTimer = "DiagTimer";
inline constexpr std::string_view kReportTimer = "ReportTimer";

}  // namespace setupctl

// Design size of the dialog's inside in twips: 95 % of the main window's design size, the share
// of the main window the dialog takes.
inline constexpr double kSetupDesignWidth = 8678;
inline constexpr double kSetupDesignHeight = 6156;
inline constexpr double kSetupShareOfMainWindow = 0.95;

// One page of the dialog: its frame, the row of the page list that shows it, and its captions.
struct SetupPage {
    int index;                     // the page's number; the frame is "Page<index>"
    std::string_view listCaption;  // the row in the page list
    std::string_view caption;      // the page's own title
};

inline constexpr int kReportsPage = 4;
inline constexpr int kDiagnosticsPage = 6;

// The page list, row by row. Row 7 opens the operator notes of the selected program instead of
// a page (page -1).
inline constexpr int kNotesRow = 7;
inline constexpr std::array<SetupPage, 17> kSetupPageRows{{
    {0, "Options", "Options"},
    {1, "Work Offsets", "Work Offsets"},
    {2, "Advanced Options", "Advanced Options"},
    {3, "Tools", "Tools"},
    {4, "Reports", "Reports"},
    {5, "System", "System"},
    {6, "Diagnostics", "Diagnostics"},
    {-1, "Notes", ""},
    {9, "Hardware", " Hardware Switches"},
    {10, "Software", " Software Switches"},
    {11, "Toolchanger", " Toolchanger Parameters"},
    {12, "Servo Parameters", " Servo Gains"},
    {13, "Spindle", "Spindle"},
    {14, "Homing", "Homing"},
    {15, "Accel & Speed", "Accel && Speed"},
    {16, "Touchpad", "Touchpad"},
    {17, "Misc", "Misc"},
}};

std::string pageFrame(int page);

// The setup dialog (SetupFormNew) as the logic sees it: every page and control at its design
// place, the caption, the timers, whether the window has been closed.
class SetupWindowModel : public WindowModel {
  public:
    SetupWindowModel();

    std::string caption = "Setup";
    std::vector<TimerState> timers;
    bool busyPointer = false;
    bool closed = false;
    std::string focus;  // the control that should have the keyboard focus (empty: any)

    TimerState& timer(std::string_view name);
};

}  // namespace vantor
