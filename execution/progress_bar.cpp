#include "execution/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/number_format.h"

namespace vantor {

void clearProgressDisplay(MainWindowModel& window) {
    ControlState& bar = window[ctl::kProgressBar];
    bar.background = kProgressDefaultColour;
    bar.design.width = 0;
    bar.current.width = 0;
    window[ctl::kProgressPercent].caption = "0%";
}

void showpercent(MainWindowModel& window, RunState& run, double fraction, std::string_view caption,
                 std::uint32_t colour) {
    ControlState& bar = window[ctl::kProgressBar];
    bar.background = colour == 0 ? kProgressDefaultColour : colour;
    const double limited = std::clamp(fraction, 0.0, 1.0);
    const ControlState& strip = window[ctl::kProgressStrip];
    bar.design.width = strip.design.width * limited;
    bar.current.width = strip.current.width * limited;
    window[ctl::kProgressPercent].caption =
        limited == 0 ? std::string("0%")
                     : std::string(caption) + formatPicture(fraction * 100, "0") + "%";
    const double percent = std::floor(fraction * 100);
    run.lastRunPercent = percent < 0 ? 0 : percent;
}

}  // namespace vantor
