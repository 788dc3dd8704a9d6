#pragma once

#include <cstdint>

namespace vantor::sim {

// The trajectory generator of one motion chip: a trapezoidal velocity profile in the chip's own
// fixed-point units. Positions are counts x 65536, velocities counts per sample x 65536 and
// accelerations counts per sample squared x 65536, stepped once per servo sample.
//
// Invariants: the speed never changes by more than the acceleration in one sample, except that
// a position move lands on its target (and stops there) as soon as the remaining distance fits
// in one sample's travel; the position advances by the mean of the speeds at the two ends of the
// sample, so a ramp from 0 to v covers v^2 / 2a exactly as the continuous profile does; in
// position mode the speed never exceeds the velocity limit and is always low enough to stop at
// the target with the acceleration, which makes the profile a trapezoid (or a triangle for a
// short move) that ends on its target without overshoot, in the time D/V + V/A (or 2 sqrt(D/A))
// to within a sample. A new profile takes over from the present position and velocity, as the
// chip does when STT arrives during a move.
class TrajectoryGenerator {
  public:
    struct Profile {
        std::int64_t acceleration = 0;
        std::int64_t velocity = 0;
        std::int64_t targetCounts = 0;  // position mode only
        bool velocityMode = false;
        bool forward = true;  // velocity mode only
    };

    void start(const Profile& profile);
    // Decelerate at the present acceleration to a standstill.
    void stopSmoothly();
    // Stand still at once where the profile is now.
    void stopAbruptly();
    // At rest at `counts` with nothing to do (reset, define home, motor off).
    void restAt(std::int64_t counts);
    // Moves everything by `counts` without changing the motion (the position wrapped).
    void shift(std::int64_t counts);

    // One servo sample. True when the profile came to its end in this sample: a position move
    // reached its target, or a stop reached a standstill.
    bool step();

    std::int64_t positionCounts() const;
    std::int64_t positionFixed() const { return position_; }
    std::int64_t velocity() const { return velocity_; }
    std::int64_t acceleration() const { return acceleration_; }
    bool active() const { return mode_ != Mode::Idle; }
    bool velocityMode() const { return mode_ == Mode::Velocity; }

    // Persistence of a controller that kept its power: the state at rest.
    struct Rest {
        std::int64_t position = 0;
        std::int64_t acceleration = 0;
        std::int64_t velocityLimit = 0;
    };
    Rest rest() const { return Rest{position_, acceleration_, velocityLimit_}; }
    void restore(const Rest& rest);

  private:
    enum class Mode { Idle, Position, Velocity, Stopping };

    bool stepPosition();
    void approachVelocity(std::int64_t wanted);

    Mode mode_ = Mode::Idle;
    std::int64_t position_ = 0;
    std::int64_t velocity_ = 0;  // signed
    std::int64_t acceleration_ = 0;
    std::int64_t velocityLimit_ = 0;
    std::int64_t target_ = 0;  // fixed point
    bool forward_ = true;
};

}  // namespace vantor::sim
