#pragma once

#include <functional>
#include <string>

#include "config/config_store.h"
#include "core/event_log.h"
#include "core/main_window_model.h"
#include "core/operator_dialogs.h"
#include "core/run_state.h"
#include "motion/controller_board.h"
#include "motion/machine_coordinates.h"
#include "platform/clock.h"
#include "platform/input_state.h"
#include "platform/operator_interface.h"
#include "platform/process_priority.h"

namespace vantor {

// Operations of subsystems above motion that motion calls: the serial toolchanger link, the
// safety slide, the program's exit, the spindle speed dialog. Empty entries are subsystems not
// in this build (an empty link is a link that is down).
struct MotionHooks {
    std::function<bool()> toolchangerLinkUp;
    std::function<void(const std::string& command)> sendToToolchanger;
    std::function<void()> extendSafetySlide;  // without waiting for it
    std::function<void()> clearCarouselHomed;
    std::function<void()> runExitSequence;
    std::function<void()> openSpindleSpeedDialog;
};

// What the motion modules work with.
struct MotionEnvironment {
    ControllerBoard& board;
    ConfigStore& configStore;
    const EventLog& log;
    OperatorDialogs& dialogs;
    RunState& run;
    MainWindowModel& mainWindow;
    Clock& clock;
    OperatorInterface& ui;
    AsyncInputState& input;
    MotionHooks& hooks;
    MachineCoordinates& coordinates;
    ProcessPriority& priority;

    MachineConfig& config() const { return configStore.config; }
    bool axisPresent(int axis) const {
        return config().axisScale[static_cast<std::size_t>(axis)] != 0;
    }
    // A fixed pause: polls the clock (no events are handled meanwhile).
    void pause(double seconds) const {
        const double until = clock.monotonicSeconds() + seconds;
        while (clock.monotonicSeconds() < until) {
        }
    }
};

}  // namespace vantor
