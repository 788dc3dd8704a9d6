#pragma once

#include <cstdint>
#include <string_view>

#include "config/config_store.h"
#include "core/event_log.h"
#include "core/main_window_model.h"
#include "core/operator_dialogs.h"
#include "motion/machine_io.h"

namespace vantor {

// The main window's spindle and coolant option buttons (OFF, ON, AUTO).
class SpindleCoolantSelectors {
  public:
    SpindleCoolantSelectors(MainWindowModel& window, MachineIo& io, ConfigStore& configStore,
                            const EventLog& log, OperatorDialogs& dialogs)
        : window_(window), io_(io), configStore_(configStore), log_(log), dialogs_(dialogs) {}

    // Mouse-down on Option2(option) / Option1(option).
    void spindleChosen(int option);
    void coolantChosen(int option);
    // Releasing the mouse on either group gives the focus back to the main window.
    void mouseReleased() { dialogs_.refocusMainWindow(); }

  private:
    void select(const ControlArray& group, int option);
    void storeSpindle(std::uint8_t mode, bool withRpm);

    MainWindowModel& window_;
    MachineIo& io_;
    ConfigStore& configStore_;
    const EventLog& log_;
    OperatorDialogs& dialogs_;
};

}  // namespace vantor
