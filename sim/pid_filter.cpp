/*
 * Turns each servo sample's position error into the chip's motor command. The error is clamped, a
 * running sum is kept within bounds, and a derivative term is held between its samples. reset()
 * clears all carried state.
 */
#include "sim/pid_filter.h"

#include <algorithm>

#include "platform/lm629_codes.h"

namespace vantor::sim {

namespace {

constexpr std::int64_t kMaxError = 32767;
constexpr std::int64_t kIntegralScale = 256;
constexpr std::int64_t kOutputScale = 16;

}  // namespace

int PidFilter::update(std::int64_t error) {
    const std::int64_t e = std::clamp(error, -kMaxError, kMaxError);

    std::int64_t integral = 0;
    if (gains_.ki != 0) {
        sum_ += e;
        // The integral's share is at most il units of the motor command (il x 16 of the sum).
        const std::int64_t limit = std::int64_t{gains_.il} * kOutputScale * kIntegralScale;
        // ki is nonzero here. Dividing by it bounds the sum itself. Example: il = 10 and ki = 256
        // give limit 40960 and sumLimit 160, so the integral is at most 160, which is 10 after the
        // /16.
        const std::int64_t sumLimit = limit / gains_.ki;
        sum_ = std::clamp(sum_, -sumLimit, sumLimit);
        integral = gains_.ki * sum_ / kIntegralScale;
    }

    if (samplesSinceDerivative_ == 0) {
        derivativeTerm_ = std::int64_t{gains_.kd} * (e - lastDerivativeError_);
        lastDerivativeError_ = e;
    }
    // With derivativeInterval 0 the counter stays 0, so the term is recomputed every sample. With
    // 3 it is recomputed on samples 0, 4, 8 and held in between.
    samplesSinceDerivative_ = (samplesSinceDerivative_ + 1) % (gains_.derivativeInterval + 1);

    const std::int64_t sum = std::int64_t{gains_.kp} * e + integral + derivativeTerm_;
    const std::int64_t command = sum / kOutputScale;
    return static_cast<int>(
        std::clamp<std::int64_t>(command, -lm629::kMaxMotorCommand, lm629::kMaxMotorCommand));
}

void PidFilter::reset() {
    sum_ = 0;
    lastDerivativeError_ = 0;
    derivativeTerm_ = 0;
    samplesSinceDerivative_ = 0;
}

}  // namespace vantor::sim
