#include "preprocessor/planned_piece.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantor {

namespace {

constexpr double kPieceShareOfAccel = 0.9;
constexpr double kJunctionShareOfAccel = 0.05;
constexpr double kCentripetalShare = 0.8;

}  // namespace

MotionLimits motionLimitsOf(const MachineSettings& settings) {
    MotionLimits limits;
    limits.accel = kPieceShareOfAccel * settings.cutAccel;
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
    double mostBend = 0;
    for (int axis = 0; axis < kAxisCount; ++axis) {
        if (rate[axis] > 0) speed = std::min(speed, limits.axisSpeedCap[axis] / rate[axis]);
        mostBend = std::max(mostBend, bend[axis]);
    }
    // Each axis' acceleration is the tangential part a t_k plus the centripetal v^2 c_k. On a
    // curve the centripetal part may take kCentripetalShare of an axis' budget at the top speed;
    // the tangential acceleration has whatever the busiest axis leaves at that speed.
    if (mostBend > 0)
        speed = std::min(speed, std::sqrt(kCentripetalShare * limits.accel / mostBend));
    double accel = std::numeric_limits<double>::infinity();
    for (int axis = 0; axis < kAxisCount; ++axis)
        if (rate[axis] > 0)
            accel = std::min(accel, (limits.accel - speed * speed * bend[axis]) / rate[axis]);
    piece.maxSpeed = speed;
    piece.accel = std::isfinite(accel) ? accel : limits.accel;
    piece.line = line;
    piece.path = std::move(path);
    return piece;
}

}  // namespace vantor
