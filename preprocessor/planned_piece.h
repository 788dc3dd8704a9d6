#pragma once

#include <string>
#include <vector>

#include "preprocessor/machine_settings.h"
#include "preprocessor/path_piece.h"

namespace vantor {

// The limits feed motion is planned within, from the machine's settings.
//
// Every axis may accelerate at the configured cut acceleration A. The planner uses 90 % of it
// for the pieces themselves and leaves the rest for the small velocity jumps at junctions that
// are not perfectly tangent (an arc meeting a line at a fraction of a degree): each such
// junction may change an axis' velocity by at most 5 % of A x one tick, so even two of them
// within the two ticks a tick-to-tick acceleration spans stay within A.
struct MotionLimits {
    double accel = 0;           // units per second squared for the pieces
    double junctionJump = 0;    // the velocity jump per axis a junction may cause, units/s
    AxisVector axisSpeedCap{};  // units (or degrees) per second per program axis
};

// The most a tangent direction may kink at a junction driven through without stopping; above
// it the motion comes to rest (it would have to crawl anyway).
inline constexpr double kMaxKink = 0.01;
inline constexpr double kTickSeconds = 1.0 / 600;
// Increments stay below the two-byte sample's reach of 8191 counts per tick.
inline constexpr double kMaxCountsPerTick = 8000;

MotionLimits motionLimitsOf(const MachineSettings& settings);

// One piece of path with what the planner needs to know about it.
struct PlannedPiece {
    PathPiece path;
    double maxSpeed = 0;      // the speed it may cruise at (feed, axis limits, curvature)
    double accel = 0;         // tangential acceleration that keeps every axis within its limit
    double entryLimit = 0;    // the most the junction into it allows
    bool stopBefore = false;  // the motion comes to rest before it, on a tick
    long line = 0;            // G-code line it comes from
    std::vector<std::string> events;  // event lines to mark on its first samples

    // Working values of the planner.
    double maxEntry = 0;
    double entrySpeed = 0;
};

// The speed and acceleration limits of a piece driven at `feed` (units per second).
PlannedPiece plannedPieceOf(PathPiece path, double feed, const MotionLimits& limits, long line);

}  // namespace vantor
