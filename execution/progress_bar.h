#pragma once

#include <cstdint>
#include <string_view>

#include "core/main_window_model.h"
#include "core/run_state.h"

namespace vantor {

// The progress bar's fill when no colour is given (teal) and the preprocessor's (red), RGB.
inline constexpr std::uint32_t kProgressDefaultColour = 0x008080;
inline constexpr std::uint32_t kProgressPreprocessColour = 0xFF0000;

// showpercent: the main window's progress bar at `fraction` (drawn limited to 0..1), its label
// "0%" or caption + the percentage (not limited), and the run's lastRunPercent.
void showpercent(MainWindowModel& window, RunState& run, double fraction,
                 std::string_view caption = {}, std::uint32_t colour = 0);

// The progress bar empty and its label "0%" (what a new title shows); the run's figures stay.
void clearProgressDisplay(MainWindowModel& window);

}  // namespace vantor
