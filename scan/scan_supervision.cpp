#include "scan/scan_supervision.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/lm629_codes.h"

namespace vantor {

namespace {

// An axis is at rest in position when its encoder stays this close to where it was sent for
// this long.
constexpr int kInPositionCounts = 2;
constexpr double kInPositionSeconds = 0.02;

}  // namespace

bool ScanSupervision::stopRequested() {
    const RunState& run = env_.run;
    return run.stopButtonPressed || run.stopRequested || motion_.operatorStopRequested();
}

bool ScanSupervision::faultShown() {
    if (env_.board.demoMode()) return false;
    for (int axis = 0; axis < 4; ++axis) {
        if (!env_.axisPresent(axis)) continue;
        if (chips_.notAnswering(axis) || (chips_.readStatus(axis) & lm629::kFaultMask) != 0)
            return true;
    }
    return false;
}

bool ScanSupervision::trajectoryComplete(int axis) {
    if (!env_.axisPresent(axis)) return true;
    return (chips_.readStatus(axis) & lm629::kTrajectoryComplete) != 0;
}

WaitEnd ScanSupervision::waitUntil(double limitSeconds, const std::function<bool()>& done) {
    SupervisedWait wait;
    wait.stop = [this] { return stopRequested(); };
    wait.fault = [this] { return faultShown(); };
    wait.limitSeconds = limitSeconds;
    return superviseUntil(env_.clock, env_.ui, wait, done);
}

WaitEnd ScanSupervision::takeEvents() {
    // The first pass handles the events, the second ends the wait unless they stopped it.
    bool passed = false;
    return waitUntil(kNoTimeLimit, [&passed] { return std::exchange(passed, true); });
}

double ScanSupervision::moveLimit(double distance, double speed, double acceleration) {
    double seconds = 0;
    if (speed > 0) seconds += std::fabs(distance) / speed;
    if (acceleration > 0) seconds += speed / acceleration;
    return 3 * seconds + 2;
}

void ScanSupervision::stopAxes(std::initializer_list<int> axes, bool abrupt) {
    if (env_.board.demoMode()) return;
    for (int axis : axes)
        if (env_.axisPresent(axis)) chips_.stopAxis(axis, abrupt);
}

MoveEnd ScanSupervision::waitForMove(std::initializer_list<int> axes, double limitSeconds,
                                     OnContact contact) {
    bool touched = false;
    const WaitEnd end = waitUntil(limitSeconds, [&] {
        if (contact == OnContact::Stop && io_.probeTouched()) {
            touched = true;
            return true;
        }
        for (int axis : axes)
            if (!trajectoryComplete(axis)) return false;
        return true;
    });
    switch (end) {
        case WaitEnd::Reached:
            if (!touched) return MoveEnd::Arrived;
            // The probe must not be dragged through the part: everything stops where it is.
            stopAllAxes(true);
            return MoveEnd::Contact;
        case WaitEnd::Stopped:
            stopAllAxes(true);
            return MoveEnd::Stopped;
        case WaitEnd::Faulted:
            return MoveEnd::Fault;
        case WaitEnd::TimedOut:
            break;
    }
    stopAllAxes(true);
    return MoveEnd::TimedOut;
}

MoveEnd ScanSupervision::waitAxes(std::initializer_list<int> axes, double limitSeconds) {
    if (env_.board.demoMode()) return MoveEnd::Arrived;
    return waitForMove(axes, limitSeconds, OnContact::Ignore);
}

MoveEnd ScanSupervision::settle(std::initializer_list<int> axes, double limitSeconds) {
    if (env_.board.demoMode()) return MoveEnd::Arrived;
    // At rest is where it stays: in position for a while, not passing through on an overshoot.
    double inPositionSince = -1;
    const WaitEnd end = waitUntil(limitSeconds, [&] {
        const double now = env_.clock.monotonicSeconds();
        for (int axis : axes)
            if (env_.axisPresent(axis) &&
                std::abs(chips_.readRealPositionCounts(axis) -
                         chips_.readDesiredPositionCounts(axis)) > kInPositionCounts) {
                inPositionSince = -1;
                return false;
            }
        if (inPositionSince < 0) inPositionSince = now;
        return now - inPositionSince >= kInPositionSeconds;
    });
    switch (end) {
        case WaitEnd::Stopped:
            stopAllAxes(true);
            return MoveEnd::Stopped;
        case WaitEnd::Faulted:
            return MoveEnd::Fault;
        case WaitEnd::Reached:
        case WaitEnd::TimedOut:
            break;
    }
    return MoveEnd::Arrived;
}

MoveEnd ScanSupervision::moveAxisAndWait(int axis, double acceleration, double speed,
                                         double position, OnContact contact) {
    if (env_.board.demoMode()) {
        // Nothing moves; the window still takes its events (a stop clicked meanwhile stays set).
        (void)takeEvents();
        return MoveEnd::Arrived;
    }
    const double distance = position - chips_.desiredPosition(axis);
    motion_.moveAxis(axis, acceleration, speed, position);
    return waitForMove({axis}, moveLimit(distance, speed, acceleration), contact);
}

MoveEnd ScanSupervision::moveXYRelativeAndWait(double acceleration, double feed, double dx,
                                               double dy) {
    return moveXYAndWait(acceleration, feed, chips_.desiredPosition(0) + dx,
                         chips_.desiredPosition(1) + dy);
}

void ScanSupervision::startXYMove(double acceleration, double feed, double dx, double dy) {
    // An axis whose share of the move is under a count is not sent: its share of the speed
    // rounds to nothing, and a chip sent on a move at no speed may never finish it.
    const bool moveX = env_.axisPresent(0) && std::fabs(dx * env_.config().axisScale[0]) >= 1;
    const bool moveY = env_.axisPresent(1) && std::fabs(dy * env_.config().axisScale[1]) >= 1;
    if (moveX && moveY)
        (void)motion_.moveXYZRelative(acceleration, feed, dx, dy, 0);
    else if (moveX)
        motion_.moveAxisRelative(0, acceleration, feed, dx);
    else if (moveY)
        motion_.moveAxisRelative(1, acceleration, feed, dy);
}

MoveEnd ScanSupervision::moveXYAndWait(double acceleration, double feed, double x, double y) {
    if (env_.board.demoMode()) {
        // Nothing moves; the window still takes its events (a stop clicked meanwhile stays set).
        (void)takeEvents();
        return MoveEnd::Arrived;
    }
    const double dx = x - chips_.desiredPosition(0);
    const double dy = y - chips_.desiredPosition(1);
    startXYMove(acceleration, feed, dx, dy);
    return waitForMove({0, 1}, moveLimit(std::hypot(dx, dy), feed, acceleration),
                       OnContact::Ignore);
}

}  // namespace vantor
