#pragma once

#include <array>
#include <cmath>

namespace vantor {

// A point or direction in program axes X, Y, Z, A (machine units; A in its own unit).
using AxisVector = std::array<double, 4>;
// The X, Y, Z part, for the geometry of arcs and corner blends.
using Vector3 = std::array<double, 3>;

inline AxisVector operator+(const AxisVector& a, const AxisVector& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
}
inline AxisVector operator-(const AxisVector& a, const AxisVector& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]};
}
inline AxisVector operator*(double k, const AxisVector& a) {
    return {k * a[0], k * a[1], k * a[2], k * a[3]};
}

inline Vector3 operator+(const Vector3& a, const Vector3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline Vector3 operator-(const Vector3& a, const Vector3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Vector3 operator*(double k, const Vector3& a) {
    return {k * a[0], k * a[1], k * a[2]};
}
inline double dot(const Vector3& a, const Vector3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double norm(const Vector3& a) {
    return std::sqrt(dot(a, a));
}

inline Vector3 xyzOf(const AxisVector& a) {
    return {a[0], a[1], a[2]};
}
inline AxisVector withA(const Vector3& xyz, double a) {
    return {xyz[0], xyz[1], xyz[2], a};
}

}  // namespace vantor
