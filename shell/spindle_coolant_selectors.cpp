/*
 * Keeps the spindle and coolant option groups in step with the machine: a choice marks its button,
 * switches the spindle or coolant outputs and records the program's on/off flags. Spindle choices
 * are also written to the configuration file. While the window's formLoading flag is set, spindle
 * choices only mark their button, and coolant choices still switch but are not logged.
 */
#include "shell/spindle_coolant_selectors.h"

namespace vantor {

// Walks the group's index range first..last and checks and bolds only the matching index, so an
// option outside that range leaves every button cleared.
void SpindleCoolantSelectors::select(const ControlArray& group, int option) {
    for (int i = group.first; i <= group.last; ++i) {
        ControlState& c = window_[group[i]];
        c.checked = i == option;
        c.bold = i == option;
    }
}

// The choice survives a restart: read the file again, change the spindle fields, write it back.
void SpindleCoolantSelectors::storeSpindle(std::uint8_t mode, bool withRpm) {
    const double rpm = io_.spindleCoolant.currentSpindleRpm;
    // The file is read again just before the change, so every field other than the spindle ones is
    // written back as the file held it.
    configStore_.loadConfig();
    configStore_.config.spindle.mode = mode;
    if (withRpm) configStore_.config.spindle.rpm = static_cast<float>(rpm);
    configStore_.saveConfig();
}

void SpindleCoolantSelectors::spindleChosen(int option) {
    select(ctl::kSpindleOptions, option);
    // During form loading the spindle group only shows its state: nothing is switched, saved or
    // logged.
    if (window_.formLoading) return;
    SpindleCoolantState& state = io_.spindleCoolant;
    switch (option) {
        case 0:
            io_.spindleOff(true);
            state.programSpindleOn = false;
            storeSpindle(0, false);
            log_.logEvent("spindle off");
            break;
        case 1:
            // A zero speed falls back to the configured rpm, so ON does not start the spindle at
            // 0.
            if (state.currentSpindleRpm == 0)
                state.currentSpindleRpm = configStore_.config.spindle.rpm;
            io_.setSpindleSpeed(state.currentSpindleRpm, true);
            state.programSpindleOn = true;
            storeSpindle(1, true);
            log_.logEvent("spindle on");
            break;
        // AUTO only stores the mode and the current rpm; the spindle output is left as it is.
        case 2:
            storeSpindle(2, true);
            log_.logEvent("spindle auto");
            break;
        default:
            break;
    }
}

void SpindleCoolantSelectors::coolantChosen(int option) {
    select(ctl::kCoolantOptions, option);
    SpindleCoolantState& state = io_.spindleCoolant;
    switch (option) {
        case 0:
            io_.coolantOff();
            state.coolantAuto = false;
            state.programCoolantOn = false;
            if (!window_.formLoading) log_.logEvent("coolant off");
            break;
        case 1:
            io_.coolantOn();
            state.coolantAuto = false;
            state.programCoolantOn = true;
            if (!window_.formLoading) log_.logEvent("coolant on");
            break;
        case 2:
            // AUTO leaves the coolant output and programCoolantOn as they were.
            state.coolantAuto = true;
            if (!window_.formLoading) log_.logEvent("coolant auto");
            break;
        default:
            break;
    }
}

}  // namespace vantor
