#pragma once

#include <functional>
#include <initializer_list>

#include "motion/axis_motion.h"
#include "motion/machine_io.h"
#include "motion/motion_chips.h"
#include "motion/motion_environment.h"
#include "platform/supervised_wait.h"

namespace vantor {

// How a move of the scans treats a contact of the probe on its way.
enum class OnContact {
    Ignore,  // the probe may touch (it is a touch move, or it deflects)
    Stop,    // the probe must stay clear: a contact stops the move at once
};

// What a supervised move of the scans came to.
enum class MoveEnd { Arrived, Contact, Stopped, Fault, TimedOut };

// The waits of the probing routines, all supervised alike (through superviseUntil): each pass
// asks the operator's stop gestures and flags, the fault bits of every present axis and the
// condition. No wait runs without a limit except the operator's own pause, which the Stop button
// and Escape end.
class ScanSupervision {
  public:
    ScanSupervision(MotionEnvironment& env, MotionChips& chips, AxisMotion& motion, MachineIo& io)
        : env_(env), chips_(chips), motion_(motion), io_(io) {}

    // Polls `done` until it holds, the operator stops, a chip faults, or `limitSeconds` have
    // passed; the window takes its events between the passes.
    [[nodiscard]] WaitEnd waitUntil(double limitSeconds, const std::function<bool()>& done);
    // A pause of `seconds` that the operator may stop.
    [[nodiscard]] WaitEnd pause(double seconds) {
        return waitUntil(seconds, [] { return false; });
    }
    // One pass of the window's events, and what the operator or the machine said meanwhile
    // (Reached when nothing): where nothing moves (demo mode) a click on Stop still arrives.
    [[nodiscard]] WaitEnd takeEvents();

    // The operator asked to stop: Escape or the program's Stop held, or the stop flags set.
    bool stopRequested();
    bool faultShown();
    bool trajectoryComplete(int axis);

    // One axis to `position` (units, units per second, per second squared) and the wait for
    // it; in demo mode nothing moves and the wait is a look at the window's events.
    MoveEnd moveAxisAndWait(int axis, double acceleration, double speed, double position,
                            OnContact contact);
    // Starts X and Y together by (dx, dy), Z where it is; an axis with less than a count to go
    // stays where it is.
    void startXYMove(double acceleration, double feed, double dx, double dy);
    // The same to (x, y), or by (dx, dy), and the wait for both.
    MoveEnd moveXYRelativeAndWait(double acceleration, double feed, double dx, double dy);
    MoveEnd moveXYAndWait(double acceleration, double feed, double x, double y);
    // Waits for the axes' trajectories (after a stop).
    MoveEnd waitAxes(std::initializer_list<int> axes, double limitSeconds);

    // Waits, for `limitSeconds` at most, until the axes stand within a count of where they were
    // sent: a touch is only as exact as the place it is made at. Arrived also when the time
    // ran out (the axes are as close as they come).
    MoveEnd settle(std::initializer_list<int> axes, double limitSeconds);

    // Stops the axes: smoothly at their loaded acceleration, or at once.
    void stopAxes(std::initializer_list<int> axes, bool abrupt);
    void stopAllAxes(bool abrupt) { motion_.stopAllAxes(abrupt); }

    // The time a move may take: three times its trapezoid, and two seconds more.
    static double moveLimit(double distance, double speed, double acceleration);

    MotionEnvironment& env() { return env_; }
    MotionChips& chips() { return chips_; }
    AxisMotion& motion() { return motion_; }
    MachineIo& io() { return io_; }

  private:
    MoveEnd waitForMove(std::initializer_list<int> axes, double limitSeconds, OnContact contact);

    MotionEnvironment& env_;
    MotionChips& chips_;
    AxisMotion& motion_;
    MachineIo& io_;
};

// The motion priority raised for the time of a probing move.
class RaisedMotionPriority {
  public:
    explicit RaisedMotionPriority(AxisMotion& motion) : motion_(motion) {
        motion_.setMotionPriority(true);
    }
    ~RaisedMotionPriority() { motion_.setMotionPriority(false); }
    RaisedMotionPriority(const RaisedMotionPriority&) = delete;
    RaisedMotionPriority& operator=(const RaisedMotionPriority&) = delete;

  private:
    AxisMotion& motion_;
};

}  // namespace vantor
