#pragma once

#include <cstdint>
#include <optional>

namespace vantor::sim {

// The motor, amplifier and load of one axis, in encoder counts. A full motor command (2047)
// accelerates the load from rest at maxSpeed / timeConstant and would end at maxSpeed; Coulomb
// friction holds the load still until the drive exceeds it.
struct MotorModel {
    double maxSpeed = 204700;     // counts per second at full command (back-EMF limit)
    double timeConstant = 0.005;  // seconds, mechanical time constant of motor and load
    double friction = 0.0025;     // Coulomb friction as a fraction of full torque

    friend bool operator==(const MotorModel&, const MotorModel&) = default;
};

// One axis: the load moved by the motor between hard stops, with an encoder. The drive only
// makes torque while the amplifier is enabled; a brake or a jam holds the load where it is; a
// hard stop is a wall the load cannot pass, so a servo driving into it builds position error.
class AxisDrive {
  public:
    // `lowStop`/`highStop` in counts (either may be absent: a rotary axis turns freely).
    AxisDrive(const MotorModel& motor, std::optional<double> lowStop,
              std::optional<double> highStop, double startCounts, double sampleSeconds);

    // One servo sample with the motor command held through it.
    void step(int motorCommand, bool torqueAvailable);

    std::int64_t encoderCount() const;
    double positionCounts() const { return position_; }
    double velocityCountsPerSecond() const { return velocity_; }
    bool againstStop() const { return againstStop_; }

    void setHeld(bool held) { held_ = held; }  // brake engaged or axis jammed
    bool held() const { return held_; }
    // The encoder cable is pulled: the count jumps with the lost signal and then stands still,
    // and the motor leads in the same cable carry no current.
    void setCablePulled(bool pulled);
    bool cablePulled() const { return cablePulled_; }

    // Where the load stands when the machine is restored from its saved state (within the
    // stops, should the machine file have moved them since).
    void placeAt(double counts);

  private:
    double position_;
    double velocity_ = 0;
    std::optional<double> lowStop_;
    std::optional<double> highStop_;
    double gain_;           // counts/s^2 per unit of motor command
    double damping_;        // 1/s
    double friction_;       // counts/s^2
    double decay_;          // exp(-damping * dt)
    double decayIntegral_;  // (1 - decay) / damping
    double sampleSeconds_;
    bool held_ = false;
    bool againstStop_ = false;
    bool cablePulled_ = false;
    std::int64_t frozenCount_ = 0;
};

}  // namespace vantor::sim
