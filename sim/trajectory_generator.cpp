#include "sim/trajectory_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vantor::sim {

namespace {

constexpr int kFractionBits = 16;
constexpr std::int64_t kHalf = std::int64_t{1} << (kFractionBits - 1);

std::int64_t toFixed(std::int64_t counts) {
    return counts * (std::int64_t{1} << kFractionBits);
}

// The highest speed for the coming sample from which the acceleration still stops within
// `distance`, the position advancing by the mean of the old and new speed each sample: braking
// from s covers s^2 / 2a, so s^2 / 2a + (speed + s) / 2 <= d. Doubles carry the 2^78-sized
// product that 64-bit integers cannot.
std::int64_t stoppingSpeed(std::int64_t acceleration, std::int64_t speed, std::int64_t distance) {
    const double a = static_cast<double>(acceleration);
    const double room =
        2.0 * a * (static_cast<double>(distance) - static_cast<double>(speed) / 2) + a * a / 4;
    if (room <= 0) return 0;
    return std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(std::sqrt(room) - a / 2)),
                                  0);
}

}  // namespace

void TrajectoryGenerator::start(const Profile& profile) {
    acceleration_ = profile.acceleration;
    velocityLimit_ = profile.velocity;
    if (profile.velocityMode) {
        mode_ = Mode::Velocity;
        forward_ = profile.forward;
    } else {
        mode_ = Mode::Position;
        target_ = toFixed(profile.targetCounts);
    }
}

void TrajectoryGenerator::stopSmoothly() {
    if (mode_ != Mode::Idle) mode_ = Mode::Stopping;
}

void TrajectoryGenerator::stopAbruptly() {
    velocity_ = 0;
    mode_ = Mode::Idle;
}

void TrajectoryGenerator::restAt(std::int64_t counts) {
    position_ = toFixed(counts);
    velocity_ = 0;
    mode_ = Mode::Idle;
}

void TrajectoryGenerator::shift(std::int64_t counts) {
    position_ += toFixed(counts);
    target_ += toFixed(counts);
}

std::int64_t TrajectoryGenerator::positionCounts() const {
    return (position_ + kHalf) >> kFractionBits;
}

void TrajectoryGenerator::restore(const Rest& rest) {
    mode_ = Mode::Idle;
    velocity_ = 0;
    position_ = rest.position;
    acceleration_ = rest.acceleration;
    velocityLimit_ = rest.velocityLimit;
}

bool TrajectoryGenerator::step() {
    switch (mode_) {
        case Mode::Idle:
            return false;
        case Mode::Position:
            return stepPosition();
        case Mode::Velocity:
            approachVelocity(forward_ ? velocityLimit_ : -velocityLimit_);
            return false;
        case Mode::Stopping:
            approachVelocity(0);
            if (velocity_ != 0) return false;
            mode_ = Mode::Idle;
            return true;
    }
    return false;
}

bool TrajectoryGenerator::stepPosition() {
    const std::int64_t remaining = target_ - position_;
    const std::int64_t distance = std::abs(remaining);
    const std::int64_t speed = std::abs(velocity_);
    const int direction = remaining >= 0 ? 1 : -1;

    // Moving away from the target (a new target behind a running move): brake first.
    if (velocity_ != 0 && (velocity_ > 0) != (direction > 0)) {
        approachVelocity(0);
        return false;
    }

    std::int64_t next = std::min(
        {velocityLimit_, speed + acceleration_, stoppingSpeed(acceleration_, speed, distance)});
    next = std::max(next, speed - acceleration_);  // never brake harder than the acceleration
    // Rounded up, so that even the slowest approach closes in on the target.
    const std::int64_t travel = (speed + next + 1) / 2;
    if (travel >= distance) {
        // The target lies within this sample's travel: land on it.
        position_ = target_;
        velocity_ = 0;
        mode_ = Mode::Idle;
        return true;
    }
    velocity_ = direction * next;
    position_ += direction * travel;
    return false;
}

// Moves the velocity towards `wanted` by at most the acceleration and the position by the mean
// of the old and new velocity (which makes a ramp cover exactly v^2 / 2a).
void TrajectoryGenerator::approachVelocity(std::int64_t wanted) {
    const std::int64_t before = velocity_;
    if (velocity_ < wanted)
        velocity_ = std::min(velocity_ + acceleration_, wanted);
    else if (velocity_ > wanted)
        velocity_ = std::max(velocity_ - acceleration_, wanted);
    position_ += (before + velocity_) / 2;
}

}  // namespace vantor::sim
