#pragma once

#include "preprocessor/axis_vector.h"

namespace vantor {

// Pieces shorter than this are nothing but rounding: a move that short moves nothing.
inline constexpr double kNegligiblePathLength = 1e-12;

// A circular or helical arc in X, Y, Z (A stands still), as the interpreter derives it from
// G2/G3 and the path builder from a corner blend:
//   P(phi) = center + r(phi) (cos(phi) e1 + sin(phi) e2) + (phi / sweep) rise n,  0 <= phi <= sweep
// e1 points from the center to the start, e2 is the direction of travel at the start, n the
// helix axis. The radius may change linearly from radiusStart to radiusEnd: programmed arcs
// whose end point lies a little off the circle still end exactly on it.
struct ArcPath {
    AxisVector start{};
    AxisVector end{};
    Vector3 center{};
    Vector3 e1{};
    Vector3 e2{};
    Vector3 n{};
    double radiusStart = 0;
    double radiusEnd = 0;
    double sweep = 0;  // radians, > 0
    double rise = 0;   // travel along n
};

// One geometric piece of a continuous path: a straight line or an arc, parameterised by the
// path length s (0..length). At s = length the position is the stored end point itself, so a
// stop lands exactly on the programmed point.
class PathPiece {
  public:
    // A straight line. With a rotary A its length is the X, Y, Z distance (A follows along), or
    // the A distance when only A moves; a linear A counts like the other axes.
    static PathPiece line(const AxisVector& from, const AxisVector& to, bool rotaryA);
    static PathPiece arc(const ArcPath& arc);

    bool isArc() const { return isArc_; }
    double length() const { return length_; }
    const AxisVector& start() const { return start_; }
    const AxisVector& end() const { return end_; }

    AxisVector positionAt(double s) const;
    // d position / d s: the direction of travel, scaled by how far each axis moves per unit of
    // path length.
    AxisVector tangentAt(double s) const;
    AxisVector startTangent() const { return tangentAt(0); }
    AxisVector endTangent() const { return tangentAt(length_); }

    // Bounds over the whole piece: |d position_k / d s| per axis, |d2 position / d s2| (the
    // curvature of an arc, 0 for a line), and |d2 position_k / d s2| per axis.
    const AxisVector& maxAxisRate() const { return maxAxisRate_; }
    double maxCurvature() const { return maxCurvature_; }
    const AxisVector& maxAxisCurvature() const { return maxAxisCurvature_; }

  private:
    bool isArc_ = false;
    double length_ = 0;
    AxisVector start_{};
    AxisVector end_{};
    AxisVector lineRate_{};  // line: (end - start) / length
    ArcPath arc_{};
    AxisVector maxAxisRate_{};
    double maxCurvature_ = 0;
    AxisVector maxAxisCurvature_{};
};

}  // namespace vantor
