/*
 * Handles the main window's spindle and coolant option groups. select() marks the chosen button
 * checked and bold; the chosen mode is then applied through MachineIo, recorded in the shared
 * spindle and coolant state and logged. Spindle choices are also written to the configuration
 * file, and holding ON or AUTO opens the speed dialog.
 */
#include "motion/spindle_coolant_selectors.h"

namespace vantor {

// Exactly one of the three buttons ends up checked and bold; an option outside 0 to 2 clears them
// all.
void SpindleCoolantSelectors::select(const char* group, int option) {
    for (int i = 0; i < 3; ++i) {
        ControlState& c = env_.mainWindow[indexed(group, i)];
        c.checked = i == option;
        c.bold = i == option;
    }
}

// Spins on the clock with no pause. A release at any moment during the 0.8 s returns false at
// once; true needs the button still held at the end.
bool SpindleCoolantSelectors::heldForSpeedDialog() {
    const double start = env_.clock.monotonicSeconds();
    while (env_.clock.monotonicSeconds() - start < kSpeedDialogHoldSeconds)
        if (!env_.input.leftButtonHeld()) return false;
    return env_.input.leftButtonHeld();
}

// The choice survives a restart: read the file again, change the spindle fields, write it back.
void SpindleCoolantSelectors::storeSpindle(std::uint8_t mode, bool withRpm) {
    // The rpm is taken before the reload, and only the spindle mode and, with withRpm, the rpm
    // change in what is saved.
    const double rpm = io_.spindleCoolant.currentSpindleRpm;
    env_.configStore.loadConfig();
    env_.config().spindle.mode = mode;
    if (withRpm) env_.config().spindle.rpm = static_cast<float>(rpm);
    env_.configStore.saveConfig();
}

void SpindleCoolantSelectors::spindleChosen(int option) {
    select("Option2", option);
    // While the form loads, only the buttons change; nothing is switched, stored or logged.
    if (env_.mainWindow.formLoading) return;
    SpindleCoolantState& state = io_.spindleCoolant;
    switch (option) {
        case 0:
            io_.spindleOff(true);
            state.programSpindleOn = false;
            storeSpindle(0, false);
            env_.log.logEvent("spindle off");
            break;
        case 1: {
            // ON with no speed set falls back to the configured rpm.
            if (state.currentSpindleRpm == 0) state.currentSpindleRpm = env_.config().spindle.rpm;
            // The hold is timed before the spindle starts, so the spindle starts only after the
            // release or after the full 0.8 s.
            const bool openDialog = heldForSpeedDialog();
            io_.setSpindleSpeed(state.currentSpindleRpm, true);
            state.programSpindleOn = true;
            storeSpindle(1, true);
            env_.log.logEvent("spindle on");
            if (openDialog && env_.hooks.openSpindleSpeedDialog)
                env_.hooks.openSpindleSpeedDialog();
            break;
        }
        // AUTO stores the mode and the speed without switching the spindle.
        case 2: {
            const bool openDialog = heldForSpeedDialog();
            storeSpindle(2, true);
            env_.log.logEvent("spindle auto");
            if (openDialog && env_.hooks.openSpindleSpeedDialog)
                env_.hooks.openSpindleSpeedDialog();
            break;
        }
        default:
            break;
    }
}

void SpindleCoolantSelectors::spindleDoubleClicked() {
    if (!env_.hooks.openSpindleSpeedDialog) return;
    env_.hooks.openSpindleSpeedDialog();
    // The rpm is read after the dialog hook returns and is stored over a freshly loaded
    // configuration.
    const double rpm = io_.spindleCoolant.currentSpindleRpm;
    env_.configStore.loadConfig();
    env_.config().spindle.rpm = static_cast<float>(rpm);
    env_.configStore.saveConfig();
}

// Unlike spindleChosen, the coolant is switched even while the form loads; only the log entry is
// skipped.
void SpindleCoolantSelectors::coolantChosen(int option) {
    select("Option1", option);
    SpindleCoolantState& state = io_.spindleCoolant;
    switch (option) {
        case 0:
            io_.coolantOff();
            state.coolantAuto = false;
            state.programCoolantOn = false;
            if (!env_.mainWindow.formLoading) env_.log.logEvent("coolant off");
            break;
        case 1:
            io_.coolantOn();
            state.coolantAuto = false;
            state.programCoolantOn = true;
            if (!env_.mainWindow.formLoading) env_.log.logEvent("coolant on");
            break;
        // AUTO leaves the coolant output and programCoolantOn as they were.
        case 2:
            state.coolantAuto = true;
            if (!env_.mainWindow.formLoading) env_.log.logEvent("coolant auto");
            break;
        default:
            break;
    }
}

}  // namespace vantor
