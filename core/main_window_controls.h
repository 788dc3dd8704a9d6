#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vantor {

// The main window's controls by the names the window gives them. Logic names a control only
// through these constants, so a misspelt name does not compile, and a test checks that every
// name here exists in the model.

// A control array: element i is named "<base>_<i>" (Label5(3) is "Label5_3"); its elements are
// `first` to `last`.
struct ControlArray {
    std::string_view base;
    int first;
    int last;

    std::string operator[](int index) const {
        return std::string(base) + "_" + std::to_string(index);
    }
};

namespace ctl {

// ---- program panel
inline constexpr std::string_view kProgramPanel = "Picture5";
inline constexpr std::string_view kProgramTitle = "Label7";  // caption: file name; tag: path
inline constexpr std::string_view kOemLogo = "oemlogo";
inline constexpr std::string_view kProgressStrip = "Picture6";
inline constexpr std::string_view kProgressBar = "Shape1";
inline constexpr std::string_view kProgressPercent = "Label8";
inline constexpr std::string_view kStatusLine1 = "status1";
inline constexpr std::string_view kStatusLine2 = "status2";
inline constexpr std::string_view kStartButton = "Command3";
inline constexpr std::string_view kPauseButton = "holdbutton";
inline constexpr std::string_view kStopButton = "Command4";
inline constexpr std::string_view kPreprocessButton = "Command7";
inline constexpr std::string_view kEditButton = "Command9";
inline constexpr std::string_view kSkipButton = "Command8";
inline constexpr std::string_view kPreviewButton = "Command5";

// ---- positions
inline constexpr std::string_view kPositionsPanel = "Picture7";
inline constexpr ControlArray kPositionLetters{"poslabel", 0, 3};
inline constexpr ControlArray kPositionValues{"posdisp", 0, 3};
inline constexpr std::string_view kPositionsProgressBar = "ProgressBar1";

// ---- speeds (cut and plunge) and feed override, in the same place
inline constexpr std::string_view kSpeedsPanel = "Picture3";
inline constexpr std::string_view kFeedOverridePanel = "FeedOverride";
inline constexpr std::string_view kFeedOverrideCaption = "Label2";
inline constexpr std::string_view kFeedOverridePercent = "Label3";
inline constexpr std::string_view kFeedOverrideBar = "HScroll2";
// Index 0 jog speed, 1 cut speed, 2 plunge speed, 3 jog step.
inline constexpr ControlArray kSpeedBars{"HScroll1", 0, 3};
inline constexpr ControlArray kSpeedCaptions{"Label4", 0, 3};
inline constexpr ControlArray kSpeedValues{"Label5", 0, 3};
// The function-key hints "F1" to "F9" (index 1..9; 0 is not used).
inline constexpr ControlArray kKeyHints{"LabelF", 1, 9};

// ---- spindle and coolant
inline constexpr std::string_view kSpindleCoolantPanel = "Picture2";
inline constexpr ControlArray kSpindleCoolantCaptions{"label6", 0, 1};  // "Spin&dle", "Coolant"
inline constexpr ControlArray kSpindleOptions{"Option2", 0, 2};         // OFF, ON, AUTO
inline constexpr ControlArray kCoolantOptions{"Option1", 0, 2};         // OFF, ON, AUTO

// ---- jogging
inline constexpr std::string_view kJogPanel = "Picture1";
// 0 centre (stop), 1 top, 2 bottom, 3 left, 4 right, 5 Z+, 6 Z-, 7 A+, 8 A-.
inline constexpr ControlArray kJogButtons{"command2", 0, 8};
inline constexpr ControlArray kJogCaptions{"Label1", 1, 8};
inline constexpr std::string_view kHomeButton = "homeButton";
inline constexpr std::string_view kZeroButton = "zeroButton";
inline constexpr std::string_view kGotoButton = "gotoButton";
inline constexpr std::string_view kToolButton = "toolButton";
inline constexpr std::string_view kJogSettingsPanel = "Picture9";
inline constexpr ControlArray kJogModeOptions{"Option3", 0, 1};  // Continuous, Step

// ---- side bar
inline constexpr std::string_view kSideBar = "bar";
// The scan view's buttons, by the index the scan view gives them: 0 Top View, 1 Zoom In,
// 2 Iso View, 11 Redraw, 12 Zoom Out.
inline constexpr ControlArray kViewButtons{"Command91", 0, 12};           // sparse: see below
inline constexpr std::array<int, 5> kViewButtonIndexes{1, 12, 11, 0, 2};  // top to bottom
inline constexpr std::string_view kFileButton = "sideFile";
inline constexpr std::string_view kSetupButton = "sideSetup";
inline constexpr std::string_view kTraceButton = "Command15";  // 2D TRACE
inline constexpr std::string_view kScanButton = "Command10";   // 3D SCAN
inline constexpr std::string_view kSidePauseButton = "Command6";
inline constexpr std::string_view kSideStopButton = "Command1";
inline constexpr std::string_view kChuckButton = "sideChuck";

// ---- the rest of the window
inline constexpr std::string_view kScanView = "outer";
inline constexpr std::string_view kCloseMark = "Image1";
inline constexpr std::string_view kNotice = "Command12";

// Every single control above and every dense array, for the test that they all exist.
inline constexpr auto kAllSingleControls = std::to_array<std::string_view>({
    kProgramPanel,
    kProgramTitle,
    kOemLogo,
    kProgressStrip,
    kProgressBar,
    kProgressPercent,
    kStatusLine1,
    kStatusLine2,
    kStartButton,
    kPauseButton,
    kStopButton,
    kPreprocessButton,
    kEditButton,
    kSkipButton,
    kPreviewButton,
    kPositionsPanel,
    kPositionsProgressBar,
    kSpeedsPanel,
    kFeedOverridePanel,
    kFeedOverrideCaption,
    kFeedOverridePercent,
    kFeedOverrideBar,
    kSpindleCoolantPanel,
    kJogPanel,
    kHomeButton,
    kZeroButton,
    kGotoButton,
    kToolButton,
    kJogSettingsPanel,
    kSideBar,
    kFileButton,
    kSetupButton,
    kTraceButton,
    kScanButton,
    kSidePauseButton,
    kSideStopButton,
    kChuckButton,
    kScanView,
    kCloseMark,
    kNotice,
});
inline constexpr auto kAllDenseArrays = std::to_array<ControlArray>({
    kPositionLetters,
    kPositionValues,
    kSpeedBars,
    kSpeedCaptions,
    kSpeedValues,
    kKeyHints,
    kSpindleCoolantCaptions,
    kSpindleOptions,
    kCoolantOptions,
    kJogButtons,
    kJogCaptions,
    kJogModeOptions,
});

}  // namespace ctl

// The main window's timers.
namespace timers {
inline constexpr std::string_view kFirstCheck = "FirstCheckTimer";
inline constexpr std::string_view kCommandLine = "commandline";
inline constexpr std::string_view kJoystick = "joytimer";
inline constexpr std::string_view kGotoTrigger = "GOTOTriggerTimer";
inline constexpr std::string_view kHomeZeroTrigger = "HomeZeroTriggerTimer";
inline constexpr std::string_view kPositionUpdate = "PositionUpdateTimer";
inline constexpr std::array<std::string_view, 6> kAll{
    kFirstCheck, kCommandLine, kJoystick, kGotoTrigger, kHomeZeroTrigger, kPositionUpdate};
}  // namespace timers

}  // namespace vantor
