#pragma once

#include <string>

#include "config/config_store.h"
#include "core/event_log.h"
#include "core/machine_events.h"
#include "core/operator_dialogs.h"
#include "core/run_state.h"
#include "motion/controller_board.h"
#include "motion/machine_coordinates.h"
#include "platform/clock.h"
#include "platform/input_state.h"
#include "platform/operator_interface.h"
#include "platform/process_priority.h"
#include "serial/serial_links.h"

namespace vantor {

// The main window's controls on which a held left button stops a move, as the shell names them:
// motion asks only whether the pointer is on one, and knows no window.
struct StopControls {
    std::string stopButton;       // the program panel's Stop
    std::string centreJogButton;  // the centre of the jog cross
};

// The objects below motion that the motion modules are handed: the card, the configuration,
// the log and dialogs, the run flags, the serial devices (spindle and coolant commands go to
// the toolchanger controller), the platform seams, and the events they report up to the shell.
struct MotionEnvironment {
    ControllerBoard& board;
    ConfigStore& configStore;
    const EventLog& log;
    OperatorDialogs& dialogs;
    RunState& run;
    Clock& clock;
    OperatorInterface& ui;
    AsyncInputState& input;
    MachineCoordinates& coordinates;
    ProcessPriority& priority;
    SerialLinks& serial;
    const MachineEvents& events;
    StopControls stopControls;

    MachineConfig& config() const { return configStore.config; }
    bool axisPresent(int axis) const {
        return config().axisScale[static_cast<std::size_t>(axis)] != 0;
    }
    // A fixed pause: no events are handled meanwhile.
    void pause(double seconds) const { pauseFor(clock, seconds); }
};

}  // namespace vantor
