#include "preprocessor/speed_profile.h"

#include <algorithm>
#include <cmath>

namespace vantor {

SpeedProfile::SpeedProfile(double length, double entrySpeed, double exitSpeed, double maxSpeed,
                           double accel)
    : length_(length), entrySpeed_(entrySpeed), accelEntry_(accel), accelExit_(accel) {
    const double v0 = entrySpeed, v1 = exitSpeed;
    // The planner's speeds satisfy |v1^2 - v0^2| <= 2 a L up to rounding; a hair more is taken
    // from the acceleration rather than from the distance, so the piece ends where it must.
    const double needed = std::fabs(v1 * v1 - v0 * v0) / (2 * length);
    if (v1 > v0) accelEntry_ = std::max(accel, needed);
    if (v0 > v1) accelExit_ = std::max(accel, needed);
    const double reachable = std::sqrt(
        (2 * length * accelEntry_ * accelExit_ + accelExit_ * v0 * v0 + accelEntry_ * v1 * v1) /
        (accelEntry_ + accelExit_));
    peakSpeed_ = std::max({std::min(maxSpeed, reachable), v0, v1});
    const double vp = peakSpeed_;
    accelDistance_ = (vp * vp - v0 * v0) / (2 * accelEntry_);
    const double decelDistance = (vp * vp - v1 * v1) / (2 * accelExit_);
    cruiseDistance_ = std::max(0.0, length - accelDistance_ - decelDistance);
    accelTime_ = (vp - v0) / accelEntry_;
    decelTime_ = (vp - v1) / accelExit_;
    cruiseTime_ = vp > 0 ? cruiseDistance_ / vp : 0;
}

double SpeedProfile::distanceAt(double t) const {
    if (t <= 0) return 0;
    if (t >= duration()) return length_;
    if (t < accelTime_) return entrySpeed_ * t + accelEntry_ * t * t / 2;
    t -= accelTime_;
    if (t < cruiseTime_) return accelDistance_ + peakSpeed_ * t;
    t -= cruiseTime_;
    const double s = accelDistance_ + cruiseDistance_ + peakSpeed_ * t - accelExit_ * t * t / 2;
    return std::min(s, length_);
}

}  // namespace vantor
