#pragma once

#include <array>
#include <limits>
#include <string>

#include "motion/machine_io.h"
#include "motion/motion_chips.h"
#include "motion/motion_environment.h"

namespace vantor {

// What the enable check found. Only Enabled lets the caller go on: after enabling the
// controller now (or a refusal) the operator starts the operation again.
enum class EnableCheck { Enabled, EnabledNow, Declined, Cancelled };

// Moves of one axis and straight lines of three or four, waiting for a move while every axis is
// watched for faults and for the operator's stop gestures, the controller error dialogue, and the
// checks that gate machine operations.
class AxisMotion {
  public:
    AxisMotion(MotionEnvironment& env, MotionChips& chips, MachineIo& io)
        : env_(env), chips_(chips), io_(io) {}

    // Set by goto, the tool change and the run loop around their moves: the wait then also
    // watches Escape and the Stop / centre jog buttons.
    bool stopCheckDuringMove = false;

    void moveAxis(int axis, double acceleration, double velocity, double position);
    // The move and its wait (waitMotionDone): true when it completed.
    [[nodiscard]] bool moveAxisAndWait(int axis, double acceleration, double velocity,
                                       double position);
    void moveAxisRelative(int axis, double acceleration, double velocity, double distance);

    // Waits for the axis' trajectory-complete flag while supervising all axes; axis -1 makes one
    // supervision pass. True when the move completed; false when a fault or an operator stop
    // (with stopCheckDuringMove) aborted it, which has been reported. In demo mode there is
    // nothing to wait for: true.
    [[nodiscard]] bool waitMotionDone(int axis);

    // Straight lines at `feed` (units per second) with `acceleration` shared out by distance.
    // Return the dominant axis (the one moving furthest, the later one on a tie) or -1 for a
    // move of no length, which loads nothing.
    int moveXYZ(double acceleration, double feed, double x, double y, double z);
    int moveXYZA(double acceleration, double feed, double x, double y, double z, double a);
    int moveXYZRelative(double acceleration, double feed, double dx, double dy, double dz);
    // The wait forms: true when the move completed (waitMotionDone).
    [[nodiscard]] bool moveXYZAndWait(double acceleration, double feed, double x, double y,
                                      double z);
    [[nodiscard]] bool moveXYZAAndWait(double acceleration, double feed, double x, double y,
                                       double z, double a);

    void stopAllAxes(bool abrupt);
    // Stops everything, reports the faulted axes and asks whether to re-enable the controller.
    void reportControllerError();
    // Asks to enable the controller when its power-disabled input is set.
    [[nodiscard]] EnableCheck ensureControllerEnabled();
    bool allAxesHomed() const;
    void setMotionPriority(bool raise);

    bool operatorStopRequested();
    bool centreJogButtonHeld();
    // Either of them: what the moves, jogs and waits of the machine watch.
    bool stopGesture() { return centreJogButtonHeld() || operatorStopRequested(); }

    // The report lines of reportControllerError for the axes as they are now.
    std::string controllerErrorReport();

  private:
    // A present axis whose chip shows a fault or stopped answering (none once a stop has been
    // requested: the moves then run without their fault supervision).
    bool axisFaulted(int axis);
    int coordinatedMove(double acceleration, double feed, std::array<double, 4> target, int axes,
                        bool relative);
    // Re-arms the chips keeping their positions. An axis whose chip was reset meanwhile (the
    // controller lost its power) counts from zero where it stands: it is no longer homed, and
    // the operator is told to home it before the machine works in the old coordinates.
    void reinitializeKeepingPositions(bool skipEnable);

    MotionEnvironment& env_;
    MotionChips& chips_;
    MachineIo& io_;
    bool reporting_ = false;  // the controller error dialogue is open
    // The moves' waits share one event cadence: a run of short moves (a drilling job, a leg of
    // a few milliseconds each) takes the window's events at a human rate, not once per move.
    double lastEventPass_ = -std::numeric_limits<double>::infinity();
};

}  // namespace vantor
