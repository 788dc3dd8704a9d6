/*
 * Shows a modal upright bar that sets the spindle speed while the operator moves it. Each scroll
 * rounds the bar's value to a multiple of 50, shows it in the label and sends it to the machine,
 * except during construction. Up and Down step 500 within the configured range, and any other key
 * or OK closes the window. openSpindleScroller then reloads the configuration and saves the last
 * speed sent as its rpm.
 */
#include "execution/spindle_scroller.h"

#include <algorithm>
#include <cmath>

#include "core/number_format.h"

namespace vantor {

namespace {
constexpr int kStep = 500;
constexpr int kLargeStep = 2000;
}  // namespace

double scrollerRpm(double value) {
    // With default rounding, 1225 gives 24.5, then 24, then 1200; 1275 gives 25.5, then 26, then
    // 1300.
    return std::nearbyint(value / 50) * 50;
}

SpindleScroller::SpindleScroller(MainWindowModel& mainWindow, ConfigStore& config,
                                 const EventLog& log, MachineIo& io)
    : config_(config), log_(log), io_(io), model_(kScrollerDesignWidth, kScrollerDesignHeight) {
    log_.logEvent("show spindle scroller");
    const SpindleSettings& s = config_.config.spindle;
    ControlState bar;
    bar.name = std::string(scrollctl::kSpeedBar);
    bar.kind = ControlKind::ScrollBar;
    bar.design = bar.current = {315, 120, 315, 1560};
    // The bar's min is set to the maximum rpm, so the fastest speed is at the top end.
    bar.min = static_cast<int>(s.maxRpm);  // the top end
    bar.max = static_cast<int>(s.minRpm);
    bar.smallChange = kStep;
    bar.largeChange = kLargeStep;
    model_.add(bar);
    ControlState label;
    label.name = std::string(scrollctl::kSpeedLabel);
    label.kind = ControlKind::Label;
    label.design = label.current = {60, 1740, 825, 240};
    label.align = TextAlign::Centre;
    model_.add(label);
    ControlState ok;
    ok.name = std::string(scrollctl::kOk);
    ok.kind = ControlKind::Button;
    ok.design = ok.current = {180, 2040, 585, 300};
    ok.caption = "OK";
    ok.visible = true;
    model_.add(ok);
    model_.recordDesignGeometry();
    model_.applyProportionalLayout(
        kScrollerDesignWidth * mainWindow.scaleWidth() / mainWindow.designScaleWidth(),
        kScrollerDesignHeight * mainWindow.scaleHeight() / mainWindow.designScaleHeight());
    // std::max keeps the upper bound at or above minRpm, which clamp requires when maxRpm is
    // configured below minRpm.
    const double start =
        std::clamp(io_.spindleCoolant.currentSpindleRpm, static_cast<double>(s.minRpm),
                   static_cast<double>(std::max(s.minRpm, s.maxRpm)));
    // opening_ is still true here, so this first scroll sets only the bar and the label and does
    // not drive the spindle.
    scroll(static_cast<int>(start));
    opening_ = false;
}

void SpindleScroller::scroll(int value) {
    ControlState& bar = model_[scrollctl::kSpeedBar];
    bar.value = value;
    const double rpm = scrollerRpm(value);
    model_[scrollctl::kSpeedLabel].caption = formatShortest(rpm);
    if (opening_) return;
    // The rounded speed, not the raw bar value, becomes the current rpm.
    io_.spindleCoolant.currentSpindleRpm = rpm;
    io_.setSpindleSpeed(rpm, true);
}

void SpindleScroller::key(ScrollerKey key) {
    const SpindleSettings& s = config_.config.spindle;
    const int value = model_[scrollctl::kSpeedBar].value;
    switch (key) {
        case ScrollerKey::Up:
            // Capped at maxRpm: at 9800 with a maximum of 10000, Up goes to 10000.
            scroll(std::min(value + kStep, static_cast<int>(s.maxRpm)));
            return;
        case ScrollerKey::Down:
            scroll(std::max(value - kStep, static_cast<int>(s.minRpm)));
            return;
        case ScrollerKey::Other:
            close();
            return;
    }
}

void SpindleScroller::click(std::string_view control) {
    if (control == scrollctl::kOk) close();
}

void SpindleScroller::close() {
    // The window can close through OK, another key or the frame, and this guard makes it log only
    // once.
    if (closed_) return;
    closed_ = true;
    // scroll never writes the configuration's rpm, so this logs the value from before the scroller
    // opened.
    log_.logEvent("hide spindle scroller, rpm=" + formatShortest(config_.config.spindle.rpm));
}

void openSpindleScroller(MainWindowModel& mainWindow, ConfigStore& config, const EventLog& log,
                         MachineIo& io, OperatorInterface& ui) {
    {
        // The inner scope destroys the scroller before the configuration is reloaded.
        SpindleScroller scroller(mainWindow, config, log, io);
        ui.showModalWindow(scroller);
    }
    // Only the speed is kept: whatever else was being edited in memory is read afresh.
    config.loadConfig();
    // The last rounded speed the scroller sent is stored as a float.
    config.config.spindle.rpm = static_cast<float>(io.spindleCoolant.currentSpindleRpm);
    config.saveConfig();
}

}  // namespace vantor
