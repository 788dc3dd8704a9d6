/*
 * Measures how far a point lies from each kind of solid by visiting the Solid variant, and answers
 * whether a ball touches any solid in a list.
 */
#include "sim/solids.h"

#include <cmath>

namespace vantor::sim {

namespace {

struct DistanceTo {
    Vec3 p;

    double operator()(const BoxSolid& box) const { return Bounds{box.low, box.high}.distanceTo(p); }
    double operator()(const CylinderSolid& c) const {
        // Radial and axial overshoots combine by hypot, so 2 beyond the radius and 4 above the top
        // gives about 4.47, the distance to the rim.
        const double radial =
            std::max(std::hypot(p.x - c.centreX, p.y - c.centreY) - c.radius, 0.0);
        const double axial = std::max({c.bottom - p.z, 0.0, p.z - c.top});
        return std::hypot(radial, axial);
    }
    double operator()(const SphereSolid& s) const {
        return std::max(length(p - s.centre) - s.radius, 0.0);
    }
    double operator()(const PlaneSolid& plane) const {
        // Points on the far side give a negative projection and clamp to 0; the normal must be
        // unit length for this to be a distance.
        return std::max(dot(p - plane.point, plane.normal), 0.0);
    }
    double operator()(const MeshSolid& m) const { return m.mesh->distanceTo(p); }
};

}  // namespace

double distanceTo(const Solid& solid, Vec3 p) {
    return std::visit(DistanceTo{p}, solid);
}

bool ballTouches(const std::vector<Solid>& solids, Vec3 centre, double radius) {
    for (const Solid& solid : solids) {
        if (const auto* mesh = std::get_if<MeshSolid>(&solid)) {
            if (mesh->mesh->within(centre, radius)) return true;
        } else if (distanceTo(solid, centre) <= radius) {
            return true;
        }
    }
    return false;
}

}  // namespace vantor::sim
