#include "execution/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/number_format.h"

namespace vantor {

namespace {

// The label's design width, enough for "100%".
constexpr double kPercentLabelDesignWidth = 600;

// The label stands in the middle of the strip, over the bar, as wide as its text needs: a
// caption such as "Preprocess Complete 100%" is read whole, not cut to its middle. The width is
// reckoned from the characters at about 0.85 em each (bold type, with room to spare; 20 twips a
// point) and a margin each side, never narrower than the design's box nor wider than the strip;
// the design geometry follows, so a resize keeps it.
void fitPercentLabel(MainWindowModel& window) {
    const ControlState& strip = window[ctl::kProgressStrip];
    ControlState& label = window[ctl::kProgressPercent];
    if (strip.design.width <= 0 || strip.current.width <= 0) return;
    const double scale = strip.current.width / strip.design.width;
    const double needed =
        static_cast<double>(label.caption.size()) * 0.85 * 20 * label.fontSize + 180;
    const double width =
        std::min(std::max(needed, kPercentLabelDesignWidth * scale), strip.current.width);
    label.current.width = width;
    label.current.left = (strip.current.width - width) / 2;
    label.design.width = width / scale;
    label.design.left = (strip.design.width - label.design.width) / 2;
}

}  // namespace

void clearProgressDisplay(MainWindowModel& window) {
    ControlState& bar = window[ctl::kProgressBar];
    bar.background = kProgressDefaultColour;
    bar.design.width = 0;
    bar.current.width = 0;
    window[ctl::kProgressPercent].caption = "0%";
    fitPercentLabel(window);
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
    fitPercentLabel(window);
    const double percent = std::floor(fraction * 100);
    run.lastRunPercent = percent < 0 ? 0 : percent;
}

}  // namespace vantor
