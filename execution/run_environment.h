#pragma once

#include "config/config_store.h"
#include "core/event_log.h"
#include "core/main_window_model.h"
#include "core/operator_dialogs.h"
#include "core/run_state.h"
#include "motion/axis_motion.h"
#include "motion/controller_board.h"
#include "motion/machine_coordinates.h"
#include "motion/machine_io.h"
#include "motion/motion_chips.h"
#include "platform/clock.h"
#include "platform/driver_library.h"
#include "platform/input_state.h"
#include "platform/operator_interface.h"
#include "platform/stream_thread.h"
#include "toolchanger/tool_table.h"

namespace vantor {

// What program execution is handed: the window it drives, the run flags, the machine below it.
struct RunEnvironment {
    ConfigStore& configStore;
    const EventLog& log;
    OperatorDialogs& dialogs;
    MainWindowModel& window;
    RunState& run;
    Clock& clock;
    OperatorInterface& ui;
    AsyncInputState& input;
    ControllerBoard& board;
    DriverLibrary& driver;
    MachineCoordinates& coordinates;
    MotionChips& chips;
    AxisMotion& motion;
    MachineIo& io;
    ToolTable& tools;
    // Where a block's ticks run; none: on the calling thread.
    StreamThread* streamThread = nullptr;

    MachineConfig& config() const { return configStore.config; }
    bool axisPresent(int axis) const {
        return config().axisScale[static_cast<std::size_t>(axis)] != 0;
    }
};

}  // namespace vantor
