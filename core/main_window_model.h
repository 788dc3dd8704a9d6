#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/main_window_controls.h"
#include "core/window_model.h"

namespace vantor {

// The name of element `index` of a control array: Label5(3) is "Label5_3".
std::string indexed(std::string_view arrayName, int index);

// A window timer: the logic enables and disables it, the window ticks it.
struct TimerState {
    std::string name;
    int intervalMs = 100;
    bool enabled = false;
};

// Design size of the main window's inside, in twips.
inline constexpr double kMainDesignWidth = 9135;
inline constexpr double kMainDesignHeight = 6480;
// The window is never smaller than this (twips, outside size); a minimised window comes back
// at exactly this size.
inline constexpr double kMainMinimumWidth = 7712.5;
inline constexpr double kMainMinimumHeight = 5737.5;

// Behind the panels (the window's background picture).
inline constexpr std::uint32_t kMainWindowBackground = 0x3A4A5C;

// The panels that start-up disables until the first controller check (and the batch) enable.
// The side bar is among them: start-up disables it with the others, so the first check brings
// it back with them.
inline constexpr std::array<std::string_view, 7> kWorkPanels{
    ctl::kJogPanel,    ctl::kJogSettingsPanel, ctl::kSpindleCoolantPanel,
    ctl::kSpeedsPanel, ctl::kProgramPanel,     ctl::kPositionsPanel,
    ctl::kSideBar};

// The panels a manual operation (a jog, homing, a goto) locks while it runs: jog, spindle and
// coolant, speeds, run, feed override and the lower right panel.
inline constexpr std::array<std::string_view, 6> kManualLockedPanels{
    ctl::kJogPanel,     ctl::kSpindleCoolantPanel, ctl::kSpeedsPanel,
    ctl::kProgramPanel, ctl::kFeedOverridePanel,   ctl::kJogSettingsPanel};

// Where the tool stands in work coordinates of axes 0..3 (the chips' positions less the work
// origin, X and Y as the chips count them), as the position display last showed it; each update
// bumps `revision`.
struct ToolPosition {
    std::array<double, 4> work{};
    int revision = 0;
};

// The main window (Form1) as the logic sees it: every panel and control at its design place,
// the caption, the timers, the focus request. Logic reads and writes it; the Qt window renders
// it and forwards the operator's actions to the handlers.
class MainWindowModel : public WindowModel {
  public:
    MainWindowModel();

    std::string caption;
    bool formLoading = false;  // FORM_LOADING_FLAG: the window is still loading
    std::vector<TimerState> timers;
    bool busyPointer = false;  // the hourglass
    int focusRequests = 0;     // bumped when the positions panel should take the focus
    bool lostFocus = false;    // the window lost the focus (read by the run loop)
    ToolPosition toolPosition;

    TimerState& timer(std::string_view name);

    void setPanelsEnabled(bool enabled);
};

}  // namespace vantor
