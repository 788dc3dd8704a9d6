#pragma once

#include <array>
#include <cstdint>

#include "sim/sim_time.h"

namespace vantor::sim {

// The card's 8254-compatible interval timer. Counter 0 divides the input clock and feeds
// counter 1, whose output is the tick that paces the point stream (dopts). The input clock is
// chosen so that the program's counts, 37 and 89, make 600 ticks per second; a larger counter 1
// divisor makes a slower stream. Until the program writes them the counters hold 37 and 89.
class IntervalTimer {
  public:
    static constexpr double kInputClockHz = 600.0 * 37 * 89;  // 1.9758 MHz

    // Register offsets 8..11 of the card: counters 0, 1, 2 and the control word.
    void writeCounter(int counter, std::uint8_t byte, SimTime now);
    void writeControl(std::uint8_t word);

    // Count of a counter as loaded (0 stands for 65536, as on the chip).
    unsigned count(int counter) const { return counters_[static_cast<std::size_t>(counter)].count; }
    double ticksPerSecond() const;
    // The first tick of counter 1 strictly after `t`.
    SimTime nextTickAfter(SimTime t) const;

  private:
    struct Counter {
        unsigned count = 0;
        int accessMode = 1;  // 1 low byte, 2 high byte, 3 low then high
        bool expectHighByte = false;
        unsigned lowByte = 0;
    };

    double tickPeriodNs() const;
    SimTime tickTime(std::int64_t k) const;

    std::array<Counter, 3> counters_{Counter{37}, Counter{89}, Counter{0}};
    SimTime phase_ = 0;  // a tick happened here (counter 1 was loaded)
};

}  // namespace vantor::sim
