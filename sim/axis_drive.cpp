#include "sim/axis_drive.h"

#include <algorithm>
#include <cmath>

#include "platform/lm629_codes.h"

namespace vantor::sim {

namespace {

// The burst of phantom counts an encoder input picks up as its cable comes out.
constexpr std::int64_t kCablePullGlitch = 4096;

}  // namespace

AxisDrive::AxisDrive(const MotorModel& motor, std::optional<double> lowStop,
                     std::optional<double> highStop, double startCounts, double sampleSeconds)
    : position_(startCounts),
      lowStop_(lowStop),
      highStop_(highStop),
      sampleSeconds_(sampleSeconds) {
    damping_ = 1.0 / motor.timeConstant;
    gain_ = motor.maxSpeed * damping_ / lm629::kMaxMotorCommand;
    friction_ = motor.friction * gain_ * lm629::kMaxMotorCommand;
    decay_ = std::exp(-damping_ * sampleSeconds_);
    decayIntegral_ = (1.0 - decay_) / damping_;
}

void AxisDrive::step(int motorCommand, bool torqueAvailable) {
    if (held_) {
        velocity_ = 0;
        return;
    }
    const double drive = torqueAvailable && !cablePulled_ ? gain_ * motorCommand : 0.0;
    if (velocity_ == 0 && std::abs(drive) <= friction_) return;  // static friction holds

    // Velocity relaxes exponentially towards the speed where drive, friction and damping
    // balance; integrating that exactly keeps the model stable at any time constant.
    const double direction = velocity_ > 0 ? 1.0 : velocity_ < 0 ? -1.0 : (drive > 0 ? 1.0 : -1.0);
    const double balanceSpeed = (drive - friction_ * direction) / damping_;
    double newVelocity = balanceSpeed + (velocity_ - balanceSpeed) * decay_;
    double travel = balanceSpeed * sampleSeconds_ + (velocity_ - balanceSpeed) * decayIntegral_;
    if (velocity_ != 0 && (newVelocity > 0) != (velocity_ > 0)) {
        newVelocity = 0;  // friction stops the load within this sample
        if ((travel > 0) != (velocity_ > 0)) travel = 0;
    }
    position_ += travel;
    velocity_ = newVelocity;

    againstStop_ = false;
    if (lowStop_ && position_ <= *lowStop_) {
        position_ = *lowStop_;
        if (velocity_ < 0) velocity_ = 0;
        againstStop_ = true;
    }
    if (highStop_ && position_ >= *highStop_) {
        position_ = *highStop_;
        if (velocity_ > 0) velocity_ = 0;
        againstStop_ = true;
    }
}

std::int64_t AxisDrive::encoderCount() const {
    if (cablePulled_) return frozenCount_;
    return static_cast<std::int64_t>(std::llround(position_));
}

void AxisDrive::setCablePulled(bool pulled) {
    if (pulled && !cablePulled_) frozenCount_ = encoderCount() + kCablePullGlitch;
    cablePulled_ = pulled;
}

void AxisDrive::placeAt(double counts) {
    position_ = counts;
    if (lowStop_) position_ = std::max(position_, *lowStop_);
    if (highStop_) position_ = std::min(position_, *highStop_);
    velocity_ = 0;
}

}  // namespace vantor::sim
