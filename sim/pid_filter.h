#pragma once

#include <cstdint>

namespace vantor::sim {

// The chip's gains as LFIL loads them and UDF makes them take effect.
struct FilterGains {
    std::uint16_t kp = 0;
    std::uint16_t ki = 0;
    std::uint16_t kd = 0;
    std::uint16_t il = 0;
    // The derivative term is recomputed every derivativeInterval + 1 samples.
    std::uint8_t derivativeInterval = 0;

    friend bool operator==(const FilterGains&, const FilterGains&) = default;
};

// The chip's digital PID filter, once per servo sample:
//
//   u(n) = kp e(n) + ki/256 sum(e)  [limited to +/- il x 16]  + kd (e(n') - e(n'-1))
//
// where n' runs at the derivative sampling interval. The position error is taken as a 16-bit
// quantity; the sum u is scaled by 1/16 into the 12-bit motor command (-2047..2047), which the
// amplifier turns into torque, so the integration limit caps the integral's share of the motor
// command at il units: enough to pull an axis the last counts against friction, too little to
// push it far past a target after a long move. The limit bounds the sum itself, so the integral
// recovers at once when the error changes sign instead of unwinding a large excess.
class PidFilter {
  public:
    void setGains(const FilterGains& gains) { gains_ = gains; }
    const FilterGains& gains() const { return gains_; }

    // One sample with position error `error` (desired - actual, counts). Returns the motor command.
    int update(std::int64_t error);
    // The motor is off: nothing carries over into the next time it is switched on.
    void reset();

    std::int64_t integrationSum() const { return sum_; }

  private:
    FilterGains gains_;
    std::int64_t sum_ = 0;
    std::int64_t lastDerivativeError_ = 0;
    std::int64_t derivativeTerm_ = 0;
    int samplesSinceDerivative_ = 0;
};

}  // namespace vantor::sim
