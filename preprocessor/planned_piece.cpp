#include "preprocessor/planned_piece.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantor {

namespace {

constexpr double kNearKinkShareOfAccel = 0.9;
constexpr double kJunctionShareOfAccel = 0.05;
constexpr double kTopSpeedShareOfBend = 0.95;

}  // namespace

MotionLimits motionLimitsOf(const MachineSettings& settings) {
    MotionLimits limits;
    limits.accel = settings.cutAccel;
    limits.accelNearKink = kNearKinkShareOfAccel * settings.cutAccel;
    limits.junctionJump = kJunctionShareOfAccel * settings.cutAccel * kTickSeconds;
    for (int axis = 0; axis < kAxisCount; ++axis) {
        const double scale = std::fabs(settings.programAxisScale[static_cast<std::size_t>(axis)]);
        limits.axisSpeedCap[axis] = scale > 0 ? kMaxCountsPerTick / kTickSeconds / scale
                                              : std::numeric_limits<double>::infinity();
    }
    limits.axisSpeedCap[kAxisZ] = std::min(limits.axisSpeedCap[kAxisZ], settings.plungeSpeed / 60);
    return limits;
}

PlannedPiece plannedPieceOf(PathPiece path, double feed, const MotionLimits& limits, long line) {
    PlannedPiece piece;
    const AxisVector& rate = path.maxAxisRate();
    const AxisVector& bend = path.maxAxisCurvature();
    double speed = feed;
    double maxRate = 0;
    double mostBend = 0;
    for (int axis = 0; axis < kAxisCount; ++axis) {
        if (rate[axis] > 0) speed = std::min(speed, limits.axisSpeedCap[axis] / rate[axis]);
        maxRate = std::max(maxRate, rate[axis]);
        mostBend = std::max(mostBend, bend[axis]);
    }
    maxRate = std::max(maxRate, 1e-12);
    // Each axis' acceleration is the tangential part a t_k plus the centripetal v^2 c_k. The
    // top speed leaves the busiest axis kTopSpeedShareOfBend of its budget for the centripetal
    // part, so that some tangential acceleration is left even there.
    if (mostBend > 0)
        speed = std::min(speed, std::sqrt(kTopSpeedShareOfBend * limits.accel / mostBend));
    const double top2 = speed * speed;
    // At rest the tangential part has the whole budget of the axis that moves most; with speed
    // it loses accelFall per unit of v^2, enough that every axis stays within the budget up to
    // the top speed: (accel - fall v^2) t_k + v^2 c_k <= limit for v^2 <= top2. The condition is
    // linear in v^2 and holds at rest, so checking it at the top speed is enough.
    piece.accel = limits.accel / maxRate;
    double fall = 0;
    if (top2 > 0)
        for (int axis = 0; axis < kAxisCount; ++axis) {
            if (rate[axis] <= 0) continue;
            const double spare = limits.accel - piece.accel * rate[axis];
            fall = std::max(fall, (bend[axis] - spare / top2) / rate[axis]);
        }
    piece.accelFall = fall;
    piece.maxSpeed = speed;
    piece.line = line;
    piece.path = std::move(path);
    return piece;
}

double PlannedPiece::profileAccel(double entry, double exit) const {
    // The highest speed p of the trapezoid solves p^2 = (v0^2 + v1^2) / 2 + accelAt(p^2) L.
    const double length = path.length();
    const double w0 = entry * entry;
    const double w1 = exit * exit;
    double peak2 = (w0 + w1 + 2 * accel * length) / (2 + 2 * accelFall * length);
    peak2 = std::max(std::min(peak2, maxSpeed * maxSpeed), std::max(w0, w1));
    return accelAt(peak2);
}

}  // namespace vantor
