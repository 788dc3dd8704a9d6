#pragma once

#include "motion/machine_io.h"
#include "motion/motion_environment.h"

namespace vantor {

// The main window's spindle and coolant option buttons (OFF, ON, AUTO).
class SpindleCoolantSelectors {
  public:
    SpindleCoolantSelectors(MotionEnvironment& env, MachineIo& io) : env_(env), io_(io) {}

    // Mouse-down on Option2(option) / Option1(option).
    void spindleChosen(int option);
    void coolantChosen(int option);
    // A double click on ON, AUTO or the "Spindle" label opens the speed dialog; the speed chosen
    // there is stored.
    void spindleDoubleClicked();
    // Releasing the mouse on either group gives the focus back to the main window.
    void mouseReleased() { env_.dialogs.refocusMainWindow(); }

    // Holding the mouse on ON or AUTO this long opens the spindle speed dialog.
    static constexpr double kSpeedDialogHoldSeconds = 0.8;

  private:
    void select(const char* group, int option);
    bool heldForSpeedDialog();
    void storeSpindle(std::uint8_t mode, bool withRpm);

    MotionEnvironment& env_;
    MachineIo& io_;
};

}  // namespace vantor
