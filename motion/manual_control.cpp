/*
 * Carries out the operator's manual motion: continuous and step jogs from keys, mouse or joystick,
 * backing off home switches, homing single axes or all of them, zeroing, soft limits, work offsets
 * and the goto move. Every move is started through the motion object and watched through the chip
 * set's status, while the home and probe inputs come through the machine I/O. The shared machine
 * coordinates hold the travel limits, home references and work origin: homing and back-offs set
 * limits, zeroing shifts them with the chip's zero, and work offsets and displays read them.
 * Scoped guards tell the window that a manual operation or jog runs and lower a raised motion
 * priority again however a method returns. The jog-end request and the goto-cancelled flag are
 * read by the running jog or goto and cleared when one starts.
 */
#include "motion/manual_control.h"

#include <algorithm>
#include <cmath>

#include "core/number_format.h"
#include "platform/supervised_wait.h"

namespace vantor {

namespace {

constexpr double kOpenCounts = 536870912.0;  // 2^29: as far as the chip counts either way
// A back-off creep ends as faulted on any of these bits.
constexpr int kRelativeTrajectoryFault =
    lm629::kCommandError | lm629::kWrapAround | lm629::kExcessPositionError;  // 0x32
// Passed to resetEvents after a switch stops a jog.
constexpr std::uint16_t kKeepTrajectoryComplete = lm629::kTrajectoryComplete;
// A stopping axis completes its trajectory within this; a chip that never says so does not hold
// the operator's hand forever.
constexpr double kStopSettleSeconds = 10.0;
// A jog held by the joystick takes its speed from the stick this often.
constexpr double kJogSpeedReloadSeconds = 0.2;

// Why homing an axis failed.
constexpr const char* kNoCardToHome = "no controller (demo mode)";
// The failure texts homeAxis returns; the operator's stop takes precedence over a fault, and a
// fault over a switch that was never reached.
constexpr const char* kAxisAbsent = "the axis is not present";
constexpr const char* kHomingStopped = "stopped by the operator";
constexpr const char* kHomingAborted = "a controller fault or a switch that did not release";
constexpr const char* kHomeSwitchNotFound = "the home switch was not reached";

// Turns an axis number into an index without any range check, so callers pass 0 to 3.
std::size_t at(int axis) {
    return static_cast<std::size_t>(axis);
}

// Tells the window that a manual operation runs, for as long as this lives.
class ManualOperation {
  public:
    // The window hears true at construction and false at destruction, so an early return still
    // ends the notice.
    explicit ManualOperation(const MachineEvents& events) : events_(events) {
        events_.notifyManualOperation(true);
    }
    ~ManualOperation() { events_.notifyManualOperation(false); }
    ManualOperation(const ManualOperation&) = delete;
    ManualOperation& operator=(const ManualOperation&) = delete;

  private:
    const MachineEvents& events_;
};

// Raised motion priority for as long as this lives.
class RaisedPriority {
  public:
    // Raises the priority on construction and lowers it on destruction.
    explicit RaisedPriority(AxisMotion& motion) : motion_(motion) {
        motion_.setMotionPriority(true);
    }
    ~RaisedPriority() { motion_.setMotionPriority(false); }
    RaisedPriority(const RaisedPriority&) = delete;
    RaisedPriority& operator=(const RaisedPriority&) = delete;

  private:
    AxisMotion& motion_;
};

// A jog under way, for as long as this lives: jogRunning() says so meanwhile, and at its end the
// caption's status text goes and, with `restorePriority`, the motion priority comes back down.
class JogUnderWay {
  public:
    // Sets the running flag at once; at the end it clears the flag, clears the caption and, when
    // given a motion object, lowers its priority.
    JogUnderWay(bool& running, const MachineEvents& events, AxisMotion* restorePriority)
        : running_(running), events_(events), restorePriority_(restorePriority) {
        running_ = true;
    }
    ~JogUnderWay() {
        running_ = false;
        events_.showCaptionStatus("");
        if (restorePriority_ != nullptr) restorePriority_->setMotionPriority(false);
    }
    JogUnderWay(const JogUnderWay&) = delete;
    JogUnderWay& operator=(const JogUnderWay&) = delete;

  private:
    bool& running_;
    const MachineEvents& events_;
    AxisMotion* restorePriority_;
};

}  // namespace

// Whether the configuration marks this axis as rotary.
bool ManualControl::rotary(int axis) const {
    return env_.config().rotaryAxis[at(axis)];
}

// The ratio of X's scale to A's, used to turn linear jog and home rates into A's units: scales
// 2000 and 100 give 20; 1 when A has no scale.
double ManualControl::rotaryFactor() const {
    const MachineConfig& c = env_.config();
    return c.axisScale[3] == 0 ? 1.0 : std::fabs(c.axisScale[0] / c.axisScale[3]);
}

// Jog speed per second: the configured jog speed, capped by the axis' rapid speed, divided by 60;
// a rotary A scales it by the rotary factor but never beyond its own rapid speed, so jog 60, rapid
// 120 and factor 20 give min(20, 2) = 2.
double ManualControl::jogSpeed(int axis) const {
    const MachineConfig& c = env_.config();
    const double speed = std::min<double>(c.jogSpeed, c.rapidSpeed[at(axis)]) / 60.0;
    if (axis == 3 && rotary(3)) return std::min(rotaryFactor() * speed, c.rapidSpeed[3] / 60.0);
    return speed;
}

// A rotary A's acceleration is scaled by the same factor as its speed.
double ManualControl::jogAcceleration(int axis) const {
    const double acceleration = env_.config().jogAccel;
    return axis == 3 && rotary(3) ? rotaryFactor() * acceleration : acceleration;
}

// The first held key in this fixed order, or None when no jog key is held.
JogKey ManualControl::holdingjogkey() {
    for (JogKey key : {JogKey::Left, JogKey::Up, JogKey::Right, JogKey::Down, JogKey::KeypadPlus,
                       JogKey::KeypadMinus, JogKey::MainPlusMinus, JogKey::Comma, JogKey::Period})
        if (env_.input.jogKeyHeld(key)) return key;
    return JogKey::None;
}

// A jog started by the mouse (key None) lasts while the left button is held; a jog-end request
// ends any jog.
bool ManualControl::jogHeld(JogKey key) {
    if (jogEndRequested_) return false;
    if (key == JogKey::None) return env_.input.leftButtonHeld();
    // Only the key that started the jog holds it: a second jog key held ends it.
    if (!env_.input.jogKeyHeld(key)) return false;
    for (JogKey other : {JogKey::Left, JogKey::Up, JogKey::Right, JogKey::Down, JogKey::KeypadPlus,
                         JogKey::KeypadMinus, JogKey::MainPlusMinus, JogKey::Comma, JogKey::Period})
        if (other != key && env_.input.jogKeyHeld(other)) return false;
    return true;
}

// Demo mode or an absent axis: the call only returns once the holding button, key or stick lets go
// or the jog is asked to end.
void ManualControl::waitForRelease(JogHold* hold, int axis, int direction) {
    // Nothing moves; the jog still lasts until the button, key or stick is let go.
    const JogKey key = holdingjogkey();
    (void)superviseUntil(env_.clock, env_.ui, {}, [&] {
        return hold != nullptr ? jogEndRequested_ || !hold->holds(axis, direction) : !jogHeld(key);
    });
}

std::string ManualControl::displayedPositions() {
    // Each text is the chip's commanded position less the work origin, or 0 for an absent axis or
    // in demo mode.
    const std::array<std::string, 4> shown = displayedPositionTexts();
    return shown[0] + "," + shown[1] + "," + shown[2] + "," + shown[3];
}

std::array<std::string, 4> ManualControl::displayedPositionTexts() {
    const MachineConfig& c = env_.config();
    const char* format = c.metricUnits ? "###0.000" : "###0.0000";
    std::array<std::string, 4> shown;
    for (int axis = 0; axis < 4; ++axis) {
        const double value =
            env_.axisPresent(axis) && !env_.board.demoMode()
                ? chips_.desiredPosition(axis) - env_.coordinates.workOrigin[at(axis)]
                : 0.0;
        int row = axis;
        double text = value;
        // With swapped axes chip 0 is shown in row 1 with its sign turned and chip 1 in row 0,
        // matching the swapped mapping used by goto and the work offsets.
        if (c.swapXY && axis < 2) {
            row = 1 - axis;
            if (axis == 0) text = -value;
        }
        shown[at(row)] = formatPicture(text, format);
    }
    return shown;
}

// Opens the limits to the full chip reach and clears the homed flag of each present axis, so they
// must be homed again before limits apply.
void ManualControl::releaseTravelLimits() {
    env_.coordinates.openTravelLimits(env_.config().axisScale);
    for (int axis = 0; axis < 4; ++axis)
        if (env_.axisPresent(axis)) env_.coordinates.homedAxes[at(axis)] = false;
}

// Ends when the hold lets go, the trajectory completes, the chip is not answering, the home switch
// is made (only when watched) or a fault bit shows; stopped marks an operator stop gesture.
ManualControl::JogEnd ManualControl::watchJogMove(int axis, bool watchSwitch,
                                                  const std::function<bool()>& held) {
    bool switchHit = false;
    // A fault only ends the move here: a jam or a dead amplifier never completes the trajectory,
    // and the stop wait that follows reports it (unless the switch explains it).
    const WaitEnd end = superviseUntil(
        env_.clock, env_.ui, {.stop = [this] { return motion_.stopGesture(); }}, [&] {
            if (!held()) return true;
            const std::uint8_t status = chips_.readStatus(axis);
            if ((status & lm629::kTrajectoryComplete) != 0 || chips_.notAnswering(axis))
                return true;
            // The flag records that the switch, not a fault or release, ended the move.
            if (watchSwitch && io_.homeSwitchActive(axis)) return switchHit = true;
            return (status & lm629::kFaultMask) != 0;
        });
    return {.stopped = end == WaitEnd::Stopped, .switchHit = switchHit};
}

// Waits up to 10 s for the trajectory to complete; a fault while waiting is reported unless the
// operator asked to stop, the switch was hit, or a linear axis stands on its home switch.
void ManualControl::waitJogStopped(int axis, bool switchHit) {
    (void)pollUntil(env_.clock, kStopSettleSeconds, [&] {
        const std::uint8_t status = chips_.readStatus(axis);
        if ((status & lm629::kTrajectoryComplete) != 0 || chips_.notAnswering(axis)) return true;
        // A fault while the axis stops is the controller's, unless the switch explains it.
        if (!env_.run.stopRequested && (status & lm629::kFaultMask) != 0 && !switchHit &&
            !(io_.homeSwitchActive(axis) && !rotary(axis))) {
            motion_.reportControllerError();
            return true;
        }
        return false;
    });
}

// Runs a jog toward the axis' travel limit for as long as the key, button or joystick holds it,
// then backs off a home switch that ended it or that the jog started on.
void ManualControl::continuous_jog(int axis, int direction, JogHold* hold) {
    ManualOperation operation(env_.events);
    // Clears earlier stop and jog-end requests so they do not end this jog at once.
    env_.run.stopRequested = false;
    jogEndRequested_ = false;
    // The back-off off a switch raises the motion priority: it comes down however the jog ends.
    JogUnderWay underWay(jogRunning_, env_.events, &motion_);
    if (env_.board.demoMode() || !env_.axisPresent(axis)) {
        waitForRelease(hold, axis, direction);
        return;
    }
    // Ctrl and Shift held together open the limits for this jog and log it.
    const bool loseLimits = env_.input.ctrlHeld() && env_.input.shiftHeld();
    if (loseLimits) {
        releaseTravelLimits();
        env_.log.logEvent("operator forced lose limits");
    }
    env_.dialogs.refocusMainWindow();
    // Only a linear axis whose limits were not forced open watches its home switch.
    const bool guarded = !loseLimits && !rotary(axis);
    const bool onSwitch = guarded && io_.homeSwitchActive(axis);
    bool switchHit = false;
    bool stopped = false;
    if (onSwitch) {
        env_.log.logEvent("cjog started on homeswitch");
        direction = -direction;  // the back-off below then creeps the way the operator asked
    } else {
        // The jog runs toward the limit on its side, so with open limits it can travel as far as
        // the chip counts.
        const double target = direction > 0 ? env_.coordinates.travelLimitHigh[at(axis)]
                                            : env_.coordinates.travelLimitLow[at(axis)];
        // A joystick sets the share of the jog speed from its deflection; keys and the mouse jog
        // at full speed.
        const double share = hold != nullptr ? hold->speedShare() : 1.0;
        motion_.moveAxis(axis, jogAcceleration(axis), jogSpeed(axis) * share, target);
        // The key held now is the one jogHeld checks for the rest of the jog.
        const JogKey key = holdingjogkey();
        double reloadedAt = env_.clock.monotonicSeconds();
        const JogEnd end = watchJogMove(axis, guarded, [&] {
            if (hold == nullptr) return jogHeld(key);
            if (jogEndRequested_ || !hold->holds(axis, direction)) return false;
            // The speed follows the stick: the trajectory's velocity is loaded again (the
            // acceleration stays) toward the same limit.
            if (env_.clock.monotonicSeconds() - reloadedAt >= kJogSpeedReloadSeconds) {
                reloadedAt = env_.clock.monotonicSeconds();
                motion_.moveAxis(axis, 0, jogSpeed(axis) * hold->speedShare(), target);
            }
            return true;
        });
        stopped = end.stopped;
        switchHit = end.switchHit;
        // The axis is stopped before anything else, with the switch flag passed on.
        chips_.stopAxis(axis, switchHit);
        env_.log.logEvent("cjog stopped " + displayedPositions());
        // After a switch hit the stop is awaited for up to 10 s before the chip's events are
        // reset.
        if (switchHit && !stopped) {
            (void)pollUntil(env_.clock, kStopSettleSeconds, [&] {
                return (chips_.readStatus(axis) & lm629::kTrajectoryComplete) != 0 ||
                       chips_.notAnswering(axis);
            });
            chips_.resetEvents(axis, kKeepTrajectoryComplete);
        }
        // An operator stop skips the wait; every other end waits for the axis to stop.
        if (!stopped) waitJogStopped(axis, switchHit);
    }
    // The back-off here creeps at most 25 (metric) or 1 (inch) units, sets the limit 500 counts
    // clear of the switch and then returns to that limit.
    if (guarded && !stopped && (switchHit || onSwitch))
        backOffHomeSwitch(axis, direction, env_.config().metricUnits ? 25.0 : 1.0, 500, true);
}

// Moves a fixed step, cut short at the travel limit, and backs off a home switch the step hits or
// started on.
void ManualControl::step_jog(int axis, int direction, double step) {
    ManualOperation operation(env_.events);
    jogEndRequested_ = false;
    // No priority is given to the guard: RaisedPriority below lowers it, and being declared later
    // it is destroyed first.
    JogUnderWay underWay(jogRunning_, env_.events, nullptr);
    if (env_.board.demoMode() || !env_.axisPresent(axis)) {
        waitForRelease(nullptr, axis, direction);
        return;
    }
    RaisedPriority priority(motion_);
    env_.dialogs.refocusMainWindow();
    const bool linear = !rotary(axis);
    const bool onSwitch = linear && io_.homeSwitchActive(axis);
    bool switchHit = false;
    bool stopped = false;
    if (onSwitch) {
        direction = -direction;
    } else {
        const double p = chips_.desiredPosition(axis);
        const double high = env_.coordinates.travelLimitHigh[at(axis)];
        const double low = env_.coordinates.travelLimitLow[at(axis)];
        // The step is clipped to the limit: at position 95 with high limit 100, a step of 10
        // becomes 5.
        double distance = direction > 0 ? step : -step;
        if (direction > 0 && p + step > high) distance = high - p;
        if (direction < 0 && p - step < low) distance = low - p;
        // Z steps at two thirds of its jog speed.
        const double speed = axis == 2 ? jogSpeed(axis) / 1.5 : jogSpeed(axis);
        motion_.moveAxisRelative(axis, jogAcceleration(axis), speed, distance);
        // A step runs its whole distance once started: letting go of the button or key does
        // not shorten it, only a stop gesture does.
        const JogEnd end = watchJogMove(axis, linear, [] { return true; });
        stopped = end.stopped;
        switchHit = end.switchHit;
        chips_.stopAxis(axis, switchHit);
        if (switchHit && !stopped) {
            (void)pollUntil(env_.clock, kStopSettleSeconds, [&] {
                return (chips_.readStatus(axis) & lm629::kTrajectoryComplete) != 0 ||
                       chips_.notAnswering(axis);
            });
            // The reset of the chip's events sits between two 0.2 s pauses.
            env_.pause(0.2);
            chips_.resetEvents(axis, kKeepTrajectoryComplete);
            env_.pause(0.2);
        }
        if (!stopped) waitJogStopped(axis, switchHit);
    }
    // The switch is read again here, so a step that started on it is also backed off, at most 15
    // units, with no margin and no return move.
    if (!stopped && linear && (switchHit || io_.homeSwitchActive(axis)))
        backOffHomeSwitch(axis, direction, 15.0, 0, false);
}

// Shows the motor number (axis + 1) and the configured axis letter, logged as an error block and
// shown as a notice.
void ManualControl::reportStuckSwitch(int axis) {
    const std::string text = "M" + std::to_string(axis + 1) + " HOME SWITCH IS STUCK OPEN.  (" +
                             std::string(1, env_.configStore.axes.axisLetters[at(axis)]) + " AXIS)";
    env_.log.logErrorBlock(text);
    env_.dialogs.showMarkedMessage("~" + text + "\r\n", MessageLevel::Notice);
}

// Creeps away from the switch, opposite `direction`, at a tenth of the homing speed for at most
// `maximum` units; where the switch releases, the limit on the jog's side is set `marginCounts`
// short of that point.
void ManualControl::backOffHomeSwitch(int axis, int direction, double maximum, double marginCounts,
                                      bool continuousJog) {
    const MachineConfig& c = env_.config();
    if (continuousJog) env_.log.logEvent("backing off eot");
    env_.events.showCaptionStatus("BACKING OFF EOT");
    env_.pause(0.2);
    motion_.setMotionPriority(true);
    // The chip's events are reset without keeping any bit before the creep starts.
    chips_.resetEvents(axis, 0x0000);
    motion_.moveAxisRelative(axis, c.homeAccel[at(axis)], c.homeSpeed[at(axis)] / 60.0 / 10.0,
                             -direction * maximum);
    // A short creep: nothing else is handled meanwhile.
    std::uint8_t status = 0;
    bool released = false;
    // The fault check reads the status each turn, and the done check uses that same status.
    const WaitEnd end = superviseUntil(env_.clock, env_.ui,
                                       {.fault =
                                            [&] {
                                                status = chips_.readStatus(axis);
                                                return (status & kRelativeTrajectoryFault) != 0;
                                            },
                                        .events = WaitEvents::None},
                                       [&] {
                                           if (!io_.homeSwitchActive(axis)) return released = true;
                                           return (status & lm629::kTrajectoryComplete) != 0 ||
                                                  chips_.notAnswering(axis);
                                       });
    if (end == WaitEnd::Faulted) motion_.reportControllerError();
    // A faulted creep also leaves the switch unreleased, so a fault is followed by the
    // stuck-switch report.
    if (!released) reportStuckSwitch(axis);
    if (released) {
        // The margin is converted from counts to units: 500 counts at a scale of 2000 counts per
        // unit is 0.25, so a low limit lies 0.25 units beyond the release point.
        const double margin = marginCounts / std::fabs(c.axisScale[at(axis)]);
        const double position = chips_.desiredPosition(axis);
        if (direction < 0) {
            env_.coordinates.travelLimitLow[at(axis)] = static_cast<float>(position + margin);
        } else {
            env_.coordinates.travelLimitHigh[at(axis)] = static_cast<float>(position - margin);
        }
    }
    chips_.stopAxis(axis, false);
    // Step jogs return here without waiting for the axis to stop.
    if (!continuousJog) return;
    const bool stoppedOff = motion_.waitMotionDone(axis);
    // Only after a release and a clean stop does the axis return to the new limit at homing speed.
    if (released && stoppedOff) {
        const float limit = direction < 0 ? env_.coordinates.travelLimitLow[at(axis)]
                                          : env_.coordinates.travelLimitHigh[at(axis)];
        // The jog's last move: a fault that ends it has been reported by the wait.
        (void)motion_.moveAxisAndWait(axis, c.rapidAccel[at(axis)], c.homeSpeed[at(axis)] / 60.0,
                                      limit);
    }
}

// Searches the home switch, creeps back off it and takes the release point as the home reference;
// on a linear axis the same point becomes the travel limit on the switch side.
Outcome ManualControl::homeAxis(int axis, int sign) {
    if (env_.board.demoMode()) return Outcome::failure(kNoCardToHome);
    if (!env_.axisPresent(axis)) return Outcome::failure(kAxisAbsent);
    const MachineConfig& c = env_.config();
    RaisedPriority priority(motion_);
    ManualOperation operation(env_.events);
    const bool linear = !rotary(axis);
    // A rotary A scales homing speed and acceleration by the rotary factor.
    const double k = axis == 3 && !linear ? rotaryFactor() : 1.0;
    double speed = c.homeSpeed[at(axis)] / 60.0 * k;
    if (axis == 2) speed /= 1.5;
    const double acceleration = c.homeAccel[at(axis)] * k;
    // The search target lies as far as the chip counts, so only the switch, a fault or a stop ends
    // the search.
    const double reach = kOpenCounts / std::fabs(c.axisScale[at(axis)]);
    RunState& run = env_.run;
    // Cleared here so that a stop pressed during this homing can be told apart.
    run.stopButtonPressed = false;
    bool aborted = false;

    // An axis already on its switch skips the search and goes straight to the creep.
    if (!io_.homeSwitchActive(axis)) {
        // A positive sign searches toward negative positions; the creep later moves the other way.
        motion_.moveAxis(axis, acceleration, speed, sign > 0 ? -reach : reach);
        std::uint8_t status = 0;
        const WaitEnd end = superviseUntil(
            env_.clock, env_.ui,
            {.stop = [&] { return run.stopButtonPressed || motion_.stopGesture(); },
             // A jam or a dead amplifier never completes the search: report it, never wait on.
             .fault =
                 [&] {
                     status = chips_.readStatus(axis);
                     return (status & lm629::kFaultMask) != 0;
                 }},
            [&] {
                return io_.homeSwitchActive(axis) || (status & lm629::kTrajectoryComplete) != 0 ||
                       chips_.notAnswering(axis);
            });
        // The operator's stop is recorded so that homeAllAxes stops before the next axis.
        if (end == WaitEnd::Stopped) run.stopButtonPressed = true;
        if (end == WaitEnd::Faulted) {
            motion_.reportControllerError();
            aborted = true;
        }
        chips_.stopAxis(axis, !linear);
        // A stop that did not complete its wait counts as aborted.
        if (!motion_.waitMotionDone(axis)) aborted = true;
        // The axis rests 0.5 s before the switch is read again.
        env_.pause(0.5);
    }

    std::optional<double> reference;
    // Without a made switch here the search ended somewhere else, so no reference is taken and the
    // switch is reported as not found.
    if (!aborted && !run.stopButtonPressed && io_.homeSwitchActive(axis)) {
        // Creeps 15 units in the sign's direction at a tenth of homing speed.
        motion_.moveAxisRelative(axis, acceleration, c.homeSpeed[at(axis)] / 60.0 / 10.0 * k,
                                 15.0 * sign);
        // A short creep off the switch: nothing else is handled meanwhile.
        std::uint8_t status = 0;
        bool stuck = false;
        const WaitEnd end = superviseUntil(
            env_.clock, env_.ui,
            {.stop = [this] { return motion_.stopGesture(); },
             .fault =
                 [&] {
                     status = chips_.readStatus(axis);
                     return (status & lm629::kFaultMask) != 0 || chips_.notAnswering(axis);
                 },
             .events = WaitEvents::None},
            [&] {
                if (!io_.homeSwitchActive(axis)) return true;
                // The whole back-off ran and the switch is still made: it will not release.
                return stuck = (status & lm629::kTrajectoryComplete) != 0;
            });
        if (end == WaitEnd::Stopped) {
            run.stopButtonPressed = true;
            aborted = true;
        } else if (end == WaitEnd::Faulted) {
            motion_.reportControllerError();
            aborted = true;
        } else if (stuck) {
            reportStuckSwitch(axis);
            aborted = true;
        }
        if (!aborted) {
            const double position = chips_.desiredPosition(axis);
            // A positive sign sets the low limit, a negative one the high limit; rotary axes keep
            // their limits.
            if (linear) {
                (sign > 0 ? env_.coordinates.travelLimitLow
                          : env_.coordinates.travelLimitHigh)[at(axis)] =
                    static_cast<float>(position);
            }
            reference = position;
        }
        chips_.stopAxis(axis, false);
        bool waited = motion_.waitMotionDone(axis);
        // The axis returns to the release point; a failed return aborts the homing.
        if (waited && linear && reference)
            waited = motion_.moveAxisAndWait(axis, c.rapidAccel[at(axis)],
                                             c.homeSpeed[at(axis)] / 60.0, *reference);
        aborted = aborted || !waited;
    }
    // The operator's stop is named first, then an abort, and otherwise the switch that was never
    // found.
    if (aborted || !reference)
        return Outcome::failure(run.stopButtonPressed ? kHomingStopped
                                : aborted             ? kHomingAborted
                                                      : kHomeSwitchNotFound);
    env_.coordinates.homedAxes[at(axis)] = true;
    env_.coordinates.homeReference[at(axis)] = *reference;
    // Once the last axis is homed, work offsets are applied when the configuration asks for it.
    if (motion_.allAxesHomed() && c.workOffsetAuto) applyWorkOffsets();
    return Outcome::success();
}

// A negative back-off searches with sign -1; zero or positive uses +1.
int ManualControl::backoffSign(int axis) const {
    return env_.config().homeBackoff[at(axis)] < 0 ? -1 : 1;
}

void ManualControl::homeAllAxes() {
    const bool reversed = env_.config().reverseXYHomeOrder;
    // Z and A go first, then X and Y in configured order: 2, 3, 1, 0 normally and 2, 3, 0, 1 when
    // reversed.
    const std::array<int, 4> order{2, 3, reversed ? 0 : 1, reversed ? 1 : 0};
    bool first = true;
    for (int axis : order) {
        if (!env_.axisPresent(axis)) continue;
        // The stop button is checked before every axis but the first.
        if (!first && env_.run.stopButtonPressed) return;
        first = false;
        // An axis that was not homed stops the rest, whatever ended it (the reason has been
        // shown, or was the operator's own stop): Z comes first so that the table moves under a
        // raised tool, and no axis should travel after a jam, a fault or a switch that failed.
        if (homeAxis(axis, backoffSign(axis)).failed()) return;
    }
}

// Maps an axis choice to its chip, swapping X and Y when configured; All and Cancel give -1.
int ManualControl::chipOf(AxisChoice target) const {
    const bool swap = env_.config().swapXY;
    switch (target) {
        case AxisChoice::X:
            return swap ? 1 : 0;
        case AxisChoice::Y:
            return swap ? 0 : 1;
        case AxisChoice::Z:
            return 2;
        case AxisChoice::A:
            return 3;
        case AxisChoice::All:
        case AxisChoice::Cancel:
            break;
    }
    return -1;
}

namespace {
// The word written to the event log for the choice.
const char* choiceName(AxisChoice target) {
    switch (target) {
        case AxisChoice::X:
            return "x";
        case AxisChoice::Y:
            return "y";
        case AxisChoice::Z:
            return "z";
        case AxisChoice::A:
            return "a";
        case AxisChoice::All:
            return "all";
        case AxisChoice::Cancel:
            break;
    }
    return "";
}
}  // namespace

void ManualControl::homeRequest(AxisChoice target) {
    if (target == AxisChoice::Cancel) return;
    // Cleared before homing so that an earlier stop does not end this one.
    env_.run.stopButtonPressed = false;
    env_.log.logEvent(std::string("home ") + choiceName(target));
    if (target == AxisChoice::All) {
        homeAllAxes();
        return;
    }
    const int chip = chipOf(target);
    // What ended the homing early has been shown or was the operator's own stop.
    (void)homeAxis(chip, backoffSign(chip));
}

void ManualControl::zeroRequest(AxisChoice target) {
    if (target == AxisChoice::Cancel) return;
    env_.log.logEvent(std::string("zero ") + choiceName(target));
    zeroAxis(target);
}

// Makes the chip's current position its zero for one axis or all, keeping every machine-side
// reference in place.
void ManualControl::zeroAxis(AxisChoice target) {
    if (target == AxisChoice::Cancel) return;
    std::array<int, 4> chips{0, 1, 2, 3};
    std::span<const int> which(chips);
    const int chip = chipOf(target);
    // For All the span keeps all four chips, so the -1 from chipOf is never used as an index.
    if (target != AxisChoice::All) which = which.subspan(static_cast<std::size_t>(chip), 1);
    MachineCoordinates& m = env_.coordinates;
    for (int axis : which) {
        if (!env_.axisPresent(axis) || env_.board.demoMode()) continue;
        // The chip counts from here on: the home reference and the limits move with its zero,
        // so they stay where they are on the machine.
        const double before = chips_.desiredPosition(axis);
        chips_.defineHome(axis);
        const double after = chips_.desiredPosition(axis);
        // With a position of 12.5 before and 0 after, the shift is 12.5 and the home reference
        // moves by -12.5 to stay at the same machine point.
        const double shift = before - after;
        m.homeReference[at(axis)] -= shift;
        // Limits at the open reach stay open rather than being shifted.
        if (std::fabs(m.travelLimitLow[at(axis)]) <
            kOpenCounts / std::fabs(env_.config().axisScale[at(axis)]) * 0.999)
            m.travelLimitLow[at(axis)] -= static_cast<float>(shift);
        if (std::fabs(m.travelLimitHigh[at(axis)]) <
            kOpenCounts / std::fabs(env_.config().axisScale[at(axis)]) * 0.999)
            m.travelLimitHigh[at(axis)] -= static_cast<float>(shift);
        // The work origin becomes the new zero.
        m.workOrigin[at(axis)] = after;
    }
}

// On each present linear axis with a nonzero soft limit, the limit nearer 0 stays and the other is
// set `soft` away from it: low -2 and soft 300 give a high limit of 298.
void ManualControl::applySoftLimits() {
    const MachineConfig& c = env_.config();
    MachineCoordinates& m = env_.coordinates;
    for (int axis = 0; axis < 4; ++axis) {
        const float soft = c.softLimit[at(axis)];
        if (!env_.axisPresent(axis) || rotary(axis) || soft == 0) continue;
        float& low = m.travelLimitLow[at(axis)];
        float& high = m.travelLimitHigh[at(axis)];
        if (std::fabs(low) <= std::fabs(high)) {
            high = low + soft;
        } else {
            low = high + soft;
        }
    }
}

// Needs all axes homed and each present axis within 4000 of its switch-side limit; then the far
// limit becomes the current position and the returned values are the spans from the switch side, 0
// for absent axes.
std::optional<std::array<double, 4>> ManualControl::useCurrentPositionAsSoftLimits() {
    if (!motion_.allAxesHomed()) {
        env_.dialogs.showOperatorMessage("You must HOME all axes first.", MessageLevel::Notice);
        return std::nullopt;
    }
    const MachineConfig& c = env_.config();
    MachineCoordinates& m = env_.coordinates;
    auto switchSide = [&](int axis) -> float& {
        // A positive back-off puts the switch on the low side.
        return c.homeBackoff[at(axis)] > 0 ? m.travelLimitLow[at(axis)]
                                           : m.travelLimitHigh[at(axis)];
    };
    for (int axis = 0; axis < 4; ++axis) {
        if (!env_.axisPresent(axis)) continue;
        if (std::fabs(chips_.desiredPosition(axis) - switchSide(axis)) > 4000) {
            env_.dialogs.showOperatorMessage(
                "You must HOME all axes first or manually enter the soft limits.",
                MessageLevel::Notice);
            return std::nullopt;
        }
    }
    std::array<double, 4> soft{};
    for (int axis = 0; axis < 4; ++axis) {
        if (!env_.axisPresent(axis)) continue;
        const float here = static_cast<float>(chips_.desiredPosition(axis));
        float& far =
            c.homeBackoff[at(axis)] > 0 ? m.travelLimitHigh[at(axis)] : m.travelLimitLow[at(axis)];
        far = here;
        soft[at(axis)] = far - switchSide(axis);
    }
    return soft;
}

// The work origin is the home reference plus the sum of every active offset in rows 1 to 10; row 0
// is never read.
void ManualControl::applyWorkOffsets(std::span<const WorkOffset> offsets) {
    MachineCoordinates& m = env_.coordinates;
    m.workOrigin = m.homeReference;
    const bool swap = env_.config().swapXY;
    for (std::size_t row = 1; row <= 10 && row < offsets.size(); ++row) {
        const WorkOffset& o = offsets[row];
        if (!o.active) continue;
        // With swapped axes an offset's X moves chip 1 and its Y moves chip 0 with the sign
        // turned, the inverse of storeWorkOffset.
        if (swap) {
            m.workOrigin[1] += o.position[0];
            m.workOrigin[0] -= o.position[1];
        } else {
            m.workOrigin[0] += o.position[0];
            m.workOrigin[1] += o.position[1];
        }
        m.workOrigin[2] += o.position[2];
        m.workOrigin[3] += o.position[3];
    }
}

// Asks for a row from 1 to 10 and returns the current position measured from the home reference,
// in the operator's axes.
std::optional<StoredOffset> ManualControl::storeWorkOffset() {
    if (!motion_.allAxesHomed()) {
        env_.dialogs.showOperatorMessage("You must HOME all axes before\r\nusing offsets.",
                                         MessageLevel::Notice);
        return std::nullopt;
    }
    const std::string answer = env_.dialogs.askNumber(
        {.prompt = "Enter offset # where you want to store the current position.",
         .initialText = "",
         .tag = "9"});
    // An empty answer returns nothing, without a message.
    if (answer.empty()) return std::nullopt;
    const double number = leadingNumber(answer);
    // Only whole numbers 1 to 10 are accepted: "3.5" and "11" are refused.
    if (number < 1 || number > 10 || number != std::floor(number)) {
        env_.dialogs.showOperatorMessage("Offset numbers run from 1 to 10.", MessageLevel::Notice);
        return std::nullopt;
    }
    StoredOffset stored;
    stored.row = static_cast<int>(number);
    const MachineCoordinates& m = env_.coordinates;
    auto fromHome = [&](int axis) {
        return env_.axisPresent(axis) ? chips_.desiredPosition(axis) - m.homeReference[at(axis)]
                                      : 0.0;
    };
    if (env_.config().swapXY) {
        stored.position[0] = fromHome(1);
        // With swapped axes chip 1 gives X and chip 0, sign turned, gives Y.
        stored.position[1] = -fromHome(0);
    } else {
        stored.position[0] = fromHome(0);
        stored.position[1] = fromHome(1);
    }
    stored.position[2] = fromHome(2);
    stored.position[3] = fromHome(3);
    return stored;
}

void ManualControl::gotoFields(const std::array<std::string, 4>& fields) {
    env_.log.logEvent("goto " + fields[0] + "," + fields[1] + "," + fields[2] + "," + fields[3]);
    std::array<double, 4> work{};
    for (std::size_t i = 0; i < 4; ++i)
        work[i] = leadingNumber(fields[i]);  // a cleared field is 0: the work origin
    runGoto(work);
}

// Moves to a position in work coordinates, either in one four-axis move or leg by leg, and stops
// every axis when a move fails.
void ManualControl::runGoto(const std::array<double, 4>& work) {
    const MachineConfig& c = env_.config();
    const MachineCoordinates& m = env_.coordinates;
    gotoCancelled = false;
    ManualOperation operation(env_.events);
    // Moves check for stops while this runs; the local guard clears the flag however the method
    // ends.
    motion_.stopCheckDuringMove = true;
    struct Done {
        AxisMotion& motion;
        ~Done() { motion.stopCheckDuringMove = false; }
    } done{motion_};

    double chip0 = m.workOrigin[0] + work[0];
    double chip1 = m.workOrigin[1] + work[1];
    // The inverse of the swapped display: chip 0 takes the negated work Y and chip 1 the work X.
    if (c.swapXY) {
        chip0 = m.workOrigin[0] - work[1];
        chip1 = m.workOrigin[1] + work[0];
    }
    const double z = m.workOrigin[2] + work[2];
    const double a = m.workOrigin[3] + work[3];
    const double xyFeed = std::min(c.jogSpeed, c.rapidSpeed[0]) / 60.0;
    const double zFeed = std::min(c.jogSpeed, c.rapidSpeed[2]) / 60.0;
    // Positions are read live, so a second leg holds the axes the first leg moved at where they
    // now stand.
    auto here = [&](int axis) {
        return env_.axisPresent(axis) ? chips_.desiredPosition(axis) : 0.0;
    };
    auto leg = [&](double acceleration, double feed, double x, double y, double zz) {
        // Once a leg fails, the later ones are skipped.
        if (gotoCancelled) return;
        if (!motion_.moveXYZAndWait(acceleration, feed, x, y, zz)) gotoCancelled = true;
    };
    if (c.linearGotoInJog) {
        if (!motion_.moveXYZAAndWait(c.rapidAccel[0], xyFeed, chip0, chip1, z, a))
            gotoCancelled = true;
    } else {
        // When the target Z is greater than the current Z, Z moves first and the table after;
        // otherwise the table moves first and Z last.
        if (z > here(2)) {
            leg(c.jogAccel, zFeed, here(0), here(1), z);
            leg(c.rapidAccel[0], xyFeed, chip0, chip1, here(2));
        } else {
            leg(c.rapidAccel[0], xyFeed, chip0, chip1, here(2));
            leg(c.rapidAccel[2], zFeed, here(0), here(1), z);
        }
        // The A leg is the last: its wait reports a fault, and no leg is left to skip.
        if (!gotoCancelled && env_.axisPresent(3)) {
            if (rotary(3)) {
                // A rotary A uses the rotary factor on rapid acceleration and speed, the speed
                // never beyond A's own rapid speed; a linear A uses X's rapid acceleration.
                const double k = rotaryFactor();
                (void)motion_.moveAxisAndWait(
                    3, k * c.rapidAccel[3],
                    std::min(k * c.rapidSpeed[3] / 60.0, c.rapidSpeed[3] / 60.0), a);
            } else {
                (void)motion_.moveAxisAndWait(3, c.rapidAccel[0], c.rapidSpeed[3] / 60.0, a);
            }
        }
    }
    if (gotoCancelled) motion_.stopAllAxes(false);
}

}  // namespace vantor
