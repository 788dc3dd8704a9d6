#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "sim/geometry.h"
#include "sim/triangle_mesh.h"

namespace vantor::sim {

// The solids a part on the table is made of, in world coordinates.
struct BoxSolid {
    Vec3 low;
    Vec3 high;
};
// Upright cylinder: its axis is vertical through `centre` (x, y).
struct CylinderSolid {
    double centreX = 0;
    double centreY = 0;
    double radius = 0;
    double bottom = 0;
    double top = 0;
};
struct SphereSolid {
    Vec3 centre;
    double radius = 0;
};
// Everything on the far side of a plane from its normal (the table top: a point on it and the
// upward normal).
struct PlaneSolid {
    Vec3 point;
    Vec3 normal{0, 0, 1};  // unit length
};
struct MeshSolid {
    std::shared_ptr<const TriangleMesh> mesh;  // shared: copies of a machine share one mesh
};

using Solid = std::variant<BoxSolid, CylinderSolid, SphereSolid, PlaneSolid, MeshSolid>;

// Distance from p to the solid (0 inside it); a mesh counts its surface only.
double distanceTo(const Solid& solid, Vec3 p);

// True when a ball of `radius` at `centre` touches any of the solids.
bool ballTouches(const std::vector<Solid>& solids, Vec3 centre, double radius);

}  // namespace vantor::sim
