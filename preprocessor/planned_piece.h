#pragma once

#include <string>
#include <vector>

#include "preprocessor/machine_settings.h"
#include "preprocessor/path_piece.h"

namespace vantor {

// The limits feed motion is planned within, from the machine's settings.
//
// Every axis may accelerate at the configured cut acceleration A. Junctions that are not
// perfectly tangent (an arc meeting a line at a fraction of a degree) may change an axis'
// velocity by at most 5 % of A x one tick each; the pieces driven within two ticks of such a
// junction plan with 90 % of A, so even two jumps within the two ticks a tick-to-tick
// acceleration spans stay within A (KinkReserve). A path that runs tangent has no jumps, and
// its pieces plan with the whole of A.
struct MotionLimits {
    double accel = 0;           // units per second squared for the pieces
    double accelNearKink = 0;   // for the pieces within two ticks of a kinked junction
    double junctionJump = 0;    // the velocity jump per axis a junction may cause, units/s
    AxisVector axisSpeedCap{};  // units (or degrees) per second per program axis
};

// The most a tangent direction may kink at a junction driven through without stopping; above
// it the motion comes to rest (it would have to crawl anyway).
inline constexpr double kMaxKink = 0.01;
// A kink this small is rounding in the geometry of tangent pieces, not a corner: the velocity
// jump through it is below a billionth of the speed.
inline constexpr double kTangentKink = 1e-9;
inline constexpr double kTickSeconds = 1.0 / 600;
// Increments stay below the two-byte sample's reach of 8191 counts per tick.
inline constexpr double kMaxCountsPerTick = 8000;

MotionLimits motionLimitsOf(const MachineSettings& settings);

// One piece of path with what the planner needs to know about it.
//
// On a curve each axis' acceleration is the tangential part plus the centripetal v^2 c_k, so
// the tangential acceleration the axes leave falls with the speed: accel - accelFall v^2. A
// piece driven with a trapezoid whose highest speed is p uses the constant tangential
// acceleration accelAt(p^2) throughout; over its length L that takes the squared speed from w
// to at most reach(w) = (w + 2 accel L) / (1 + 2 accelFall L), which solves
// w' = w + 2 accelAt(w') L. Slow on a curve, the motion may speed up hard; near the curve's
// top speed it has little left, the way the machine does.
struct PlannedPiece {
    PathPiece path;
    double maxSpeed = 0;      // the speed it may cruise at (feed, axis limits, curvature)
    double accel = 0;         // tangential acceleration at rest that keeps every axis in limit
    double accelFall = 0;     // what each unit of squared speed takes from it (0 on a line)
    double entryLimit = 0;    // the most the junction into it allows
    bool stopBefore = false;  // the motion comes to rest before it, on a tick
    long line = 0;            // G-code line it comes from
    std::vector<std::string> events;  // event lines to mark on its first samples

    // Working values of the planner.
    double maxEntry = 0;
    double entrySpeed = 0;

    double accelAt(double speedSquared) const { return accel - accelFall * speedSquared; }
    // The highest squared speed at the far end when starting at squared speed w (speeding up
    // forward, or braking backward: the same bound).
    double reach(double w) const {
        const double length = path.length();
        return (w + 2 * accel * length) / (1 + 2 * accelFall * length);
    }
    // How much squared speed the piece can shed at the least (from its top speed).
    double brakingEnergy() const { return 2 * accelAt(maxSpeed * maxSpeed) * path.length(); }
    // The tangential acceleration of its trapezoid between these speeds.
    double profileAccel(double entry, double exit) const;
};

// The speed and acceleration limits of a piece driven at `feed` (units per second).
PlannedPiece plannedPieceOf(PathPiece path, double feed, const MotionLimits& limits, long line);

// Receives the pieces of a block in path order.
class PieceConsumer {
  public:
    virtual ~PieceConsumer() = default;
    virtual void add(PlannedPiece piece) = 0;
};

}  // namespace vantor
