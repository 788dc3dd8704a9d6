#include "preprocessor/planned_piece.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantor {

namespace {

constexpr double kPieceShareOfAccel = 0.9;
constexpr double kJunctionShareOfAccel = 0.05;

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
    double speed = feed;
    double maxRate = 0;
    for (int axis = 0; axis < kAxisCount; ++axis) {
        if (rate[axis] <= 0) continue;
        speed = std::min(speed, limits.axisSpeedCap[axis] / rate[axis]);
        maxRate = std::max(maxRate, rate[axis]);
    }
    // On an arc the centripetal acceleration v^2 k and the tangential one share the budget
    // half and half; on a line the tangential acceleration has it all.
    const double tangentialShare = path.isArc() ? 0.5 : 1.0;
    if (path.isArc() && path.maxCurvature() > 0)
        speed = std::min(speed, std::sqrt(0.5 * limits.accel / path.maxCurvature()));
    piece.maxSpeed = speed;
    piece.accel = tangentialShare * limits.accel / std::max(maxRate, 1e-12);
    piece.line = line;
    piece.path = std::move(path);
    return piece;
}

}  // namespace vantor
