#pragma once

#include <algorithm>
#include <cmath>

namespace vantor::sim {

// A point or direction in the machine's world frame (the machine file's length unit).
struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;

    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

inline double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) {
    return std::sqrt(dot(a, a));
}
inline Vec3 componentMin(Vec3 a, Vec3 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
inline Vec3 componentMax(Vec3 a, Vec3 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// An axis-aligned box; also the bounds of a group of triangles.
struct Bounds {
    Vec3 low{1e300, 1e300, 1e300};
    Vec3 high{-1e300, -1e300, -1e300};

    void include(Vec3 p) {
        low = componentMin(low, p);
        high = componentMax(high, p);
    }
    void include(const Bounds& b) {
        low = componentMin(low, b.low);
        high = componentMax(high, b.high);
    }
    // Distance from p to the box (0 inside).
    double distanceTo(Vec3 p) const {
        const double dx = std::max({low.x - p.x, 0.0, p.x - high.x});
        const double dy = std::max({low.y - p.y, 0.0, p.y - high.y});
        const double dz = std::max({low.z - p.z, 0.0, p.z - high.z});
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

}  // namespace vantor::sim
