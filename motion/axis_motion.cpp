#include "motion/axis_motion.h"

#include <cmath>

#include "platform/supervised_wait.h"

namespace vantor {

void AxisMotion::moveAxis(int axis, double acceleration, double velocity, double position) {
    chips_.moveAxis(axis, acceleration, velocity, position);
}

bool AxisMotion::moveAxisAndWait(int axis, double acceleration, double velocity, double position) {
    moveAxis(axis, acceleration, velocity, position);
    return waitMotionDone(axis);
}

void AxisMotion::moveAxisRelative(int axis, double acceleration, double velocity, double distance) {
    chips_.loadRelativeTrajectory(axis, acceleration, velocity, distance);
    chips_.startMotion(axis);
}

bool AxisMotion::operatorStopRequested() {
    AsyncInputState& in = env_.input;
    return in.escapeHeld() ||
           (in.leftButtonHeld() && in.pointerInside(env_.stopControls.stopButton));
}

bool AxisMotion::centreJogButtonHeld() {
    AsyncInputState& in = env_.input;
    return in.escapeHeld() ||
           (in.leftButtonHeld() && in.pointerInside(env_.stopControls.centreJogButton));
}

bool AxisMotion::axisFaulted(int axis) {
    // A run being stopped brings its axes down itself. Stop pressed while no run was going
    // leaves the request standing until the next run: it must not hide a jam from the moves
    // made meanwhile (a goto, the move to the origin before a run).
    const bool runStopping = env_.run.stopRequested && env_.run.phase != RunPhase::Idle;
    if (!env_.axisPresent(axis) || runStopping) return false;
    return (chips_.readStatus(axis) & lm629::kFaultMask) != 0 || chips_.notAnswering(axis);
}

bool AxisMotion::waitMotionDone(int axis) {
    if (env_.board.demoMode()) return true;
    if (axis >= 0 && !env_.axisPresent(axis)) return true;
    // Every axis is watched, not only the one waited for: a jam anywhere stops the machine.
    const WaitEnd end = superviseUntil(
        env_.clock, env_.ui,
        {.stop = [this] { return stopCheckDuringMove && stopGesture(); },
         .fault =
             [this] {
                 for (int i = 0; i < 4; ++i)
                     if (axisFaulted(i)) return true;
                 return false;
             },
         .eventIntervalSeconds = kOperatorWaitEventSeconds,
         .lastEventPass = &lastEventPass_},
        [&] { return axis < 0 || (chips_.readStatus(axis) & lm629::kTrajectoryComplete) != 0; });
    if (end == WaitEnd::Reached) {
        // A move of no length still makes its one supervision pass, and the window takes its
        // events when they are due, as on every pass of a move.
        if (axis < 0) {
            const double now = env_.clock.monotonicSeconds();
            if (now - lastEventPass_ >= kOperatorWaitEventSeconds || now < lastEventPass_) {
                lastEventPass_ = now;
                env_.ui.handlePendingEvents();
            }
        }
        return true;
    }
    // The operator's stop is reported as a fault would be: everything stops, the report says
    // where the axes stand. Then every axis still showing a fault, while the controller is there.
    if (end == WaitEnd::Stopped) reportControllerError();
    for (int i = 0; i < 4 && !env_.board.demoMode(); ++i)
        if (axisFaulted(i)) reportControllerError();
    return false;
}

int AxisMotion::coordinatedMove(double acceleration, double feed, std::array<double, 4> target,
                                int axes, bool relative) {
    std::array<double, 4> distance{};
    for (int i = 0; i < axes; ++i) {
        const auto a = static_cast<std::size_t>(i);
        if (env_.axisPresent(i))
            distance[a] = relative ? target[a] : target[a] - chips_.desiredPosition(i);
    }
    int dominant = 0;
    double lengthSquared = 0;
    for (int i = 0; i < axes; ++i) {
        const auto a = static_cast<std::size_t>(i);
        if (std::fabs(distance[a]) >= std::fabs(distance[static_cast<std::size_t>(dominant)]))
            dominant = i;
        lengthSquared += distance[a] * distance[a];
    }
    const double length = std::sqrt(lengthSquared);
    if (length == 0) return -1;
    for (int i = 0; i < axes; ++i) {
        const auto a = static_cast<std::size_t>(i);
        const double share = std::fabs(distance[a]) / length;
        const double velocity = feed * share;
        const double axisAcceleration = acceleration == 0 ? 0 : acceleration * share;
        if (relative) {
            chips_.loadRelativeTrajectory(i, axisAcceleration, velocity, distance[a]);
        } else {
            chips_.loadTrajectory(i, axisAcceleration, velocity, target[a]);
        }
    }
    for (int i = 0; i < axes; ++i)
        chips_.startMotion(i);
    return dominant;
}

int AxisMotion::moveXYZ(double acceleration, double feed, double x, double y, double z) {
    return coordinatedMove(acceleration, feed, {x, y, z, 0}, 3, false);
}

int AxisMotion::moveXYZA(double acceleration, double feed, double x, double y, double z, double a) {
    return coordinatedMove(acceleration, feed, {x, y, z, a}, 4, false);
}

int AxisMotion::moveXYZRelative(double acceleration, double feed, double dx, double dy, double dz) {
    return coordinatedMove(acceleration, feed, {dx, dy, dz, 0}, 3, true);
}

bool AxisMotion::moveXYZAndWait(double acceleration, double feed, double x, double y, double z) {
    return waitMotionDone(moveXYZ(acceleration, feed, x, y, z));
}

bool AxisMotion::moveXYZAAndWait(double acceleration, double feed, double x, double y, double z,
                                 double a) {
    return waitMotionDone(moveXYZA(acceleration, feed, x, y, z, a));
}

void AxisMotion::stopAllAxes(bool abrupt) {
    for (int i = 0; i < 4; ++i)
        if (env_.axisPresent(i)) chips_.stopAxis(i, abrupt);
}

std::string AxisMotion::controllerErrorReport() {
    std::string report;
    const AxisTables& axes = env_.configStore.axes;
    for (int i = 0; i < 4; ++i) {
        if (!env_.axisPresent(i)) continue;
        const auto a = static_cast<std::size_t>(i);
        const std::string n = std::to_string(i + 1);
        const std::string name = std::string(1, axes.axisLetters[a]) + " AXIS)\r\n";
        if (chips_.notAnswering(i)) {
            // Its status byte means nothing then: it is the chip itself that is gone.
            report += "M" + n + " CONTROLLER NOT ANSWERING.  (" + name;
            continue;
        }
        const std::uint8_t status = chips_.readStatus(i);
        if ((status & lm629::kExcessPositionError) != 0) {
            report += "M" + n + " POSITION ERROR.  (" + name;
        } else if ((status & lm629::kFaultMask) != 0) {
            report += "M" + n + " ERROR NUMBER " + std::to_string(status) + ".  (" + name;
        }
        if (!env_.config().rotaryAxis[a] && io_.homeSwitchActive(i))
            report += "M" + n + " IS AT THE END OF TRAVEL.  (" + name;
    }
    if (!io_.controllerPowered()) report += "NO CONTROLLER POWER.\r\n";
    return report;
}

void AxisMotion::reportControllerError() {
    // A window timer may tick while the question is open; one report at a time.
    if (reporting_) return;
    reporting_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{reporting_};
    // Read the chips, switches and power first: clearing the outputs drops the amplifier enable,
    // and the report must say what stopped the machine, not what the report itself did. Stop the
    // axes while the amplifiers still hold them, then clear the outputs.
    const std::string report = controllerErrorReport();
    io_.engageBrake();
    stopAllAxes(true);
    // The spindle may run on the serial toolchanger controller, which clearing the card's
    // outputs does not reach.
    io_.spindleOff(true);
    io_.controlOutputsOff();
    io_.programOutputsOff();
    env_.log.logErrorBlock(report);
    const MessageAnswer answer =
        env_.dialogs.showOperatorMessage(report + "\r\nRe-enable the controller?",
                                         MessageLevel::Error, MessageStyle::EnlargedUnlogged);
    switch (answer) {
        case MessageAnswer::Yes:
            reinitializeKeepingPositions(false);
            env_.log.logEvent("reenable controller: yes selected");
            break;
        case MessageAnswer::No:
            reinitializeKeepingPositions(true);
            env_.log.logEvent("reenable controller: no selected");
            break;
        case MessageAnswer::Cancel:
            env_.log.logEvent("reenable controller: cancel selected");
            env_.run.stopRequested = true;
            env_.events.requestExit(ExitReason::ControllerErrorCancelled);
            break;
    }
}

EnableCheck AxisMotion::ensureControllerEnabled() {
    if ((env_.board.readRegister(reg::kControl) & reg::kPowerDisabled) == 0)
        return EnableCheck::Enabled;
    const MessageAnswer answer = env_.dialogs.showOperatorMessage(
        "Controller not enabled.\r\n\r\nEnable the controller now?", MessageLevel::Question);
    // A controller that was off may have lost the carousel's position too.
    env_.serial.setCarouselHomed(false);
    switch (answer) {
        case MessageAnswer::Yes:
            reinitializeKeepingPositions(false);
            return EnableCheck::EnabledNow;
        case MessageAnswer::No:
            return EnableCheck::Declined;
        case MessageAnswer::Cancel:
            break;
    }
    return EnableCheck::Cancelled;
}

void AxisMotion::reinitializeKeepingPositions(bool skipEnable) {
    std::string lost;
    for (int axis = 0; axis < 4; ++axis) {
        if (!env_.axisPresent(axis) || !chips_.chipWasReset(axis)) continue;
        env_.coordinates.homedAxes[static_cast<std::size_t>(axis)] = false;
        if (!lost.empty()) lost += ", ";
        lost += env_.configStore.axes.axisLetters[static_cast<std::size_t>(axis)];
    }
    chips_.initializeController(true, skipEnable);
    if (lost.empty()) return;
    env_.log.logEvent("controller was reset: not homed " + lost);
    env_.dialogs.showOperatorMessage("The controller was reset: the positions of " + lost +
                                         " are lost.\r\nHome the machine before it works again.",
                                     MessageLevel::Notice);
}

bool AxisMotion::allAxesHomed() const {
    if (env_.board.demoMode()) return true;
    for (int i = 0; i < 4; ++i)
        if (env_.axisPresent(i) && !env_.coordinates.homedAxes[static_cast<std::size_t>(i)])
            return false;
    return true;
}

void AxisMotion::setMotionPriority(bool raise) {
    if (env_.board.demoMode()) return;
    if (raise) {
        // On this system the setup switch alone decides between the real-time class and a raised
        // priority.
        env_.priority.raise(env_.config().kernelPriorityNT);
    } else {
        env_.priority.restore();
    }
}

}  // namespace vantor
