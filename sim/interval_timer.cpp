/*
 * Models the timer's counters as the program loads them and turns counters 0 and 1 into a train of
 * ticks. writeControl picks a counter's byte access mode, writeCounter assembles the count and
 * restarts the train when it is loaded, and nextTickAfter finds ticks from that phase and the
 * period the two counts give.
 */
#include "sim/interval_timer.h"

#include <cmath>

namespace vantor::sim {

namespace {

unsigned effectiveCount(unsigned count) {
    return count == 0 ? 65536u : count;
}

}  // namespace

void IntervalTimer::writeControl(std::uint8_t word) {
    const int select = word >> 6;
    const int access = (word >> 4) & 3;
    // Select 3 is the read-back command and access 0 the latch command; the program reads
    // nothing back from the timer, so both change nothing here.
    if (select == 3 || access == 0) return;
    Counter& counter = counters_[static_cast<std::size_t>(select)];
    counter.accessMode = access;
    counter.expectHighByte = access == 2;
}

void IntervalTimer::writeCounter(int index, std::uint8_t byte, SimTime now) {
    Counter& counter = counters_[static_cast<std::size_t>(index)];
    switch (counter.accessMode) {
        case 1:
            counter.count = byte;
            break;
        case 2:
            counter.count = static_cast<unsigned>(byte) << 8;
            break;
        default:
            // In low-then-high mode the first byte only waits: the count and the tick phase change
            // when the high byte arrives, so 0x25 then 0x00 loads 37.
            if (!counter.expectHighByte) {
                counter.lowByte = byte;
                counter.expectHighByte = true;
                return;
            }
            counter.count = counter.lowByte | (static_cast<unsigned>(byte) << 8);
            counter.expectHighByte = false;
            break;
    }
    // A new count restarts the tick train from now.
    if (index <= 1) phase_ = now;
}

// With the counts 37 and 89 the divisor is 3293 and the input clock is 1,975,800 Hz, so ticks come
// every 1/600 s, about 1,666,667 ns.
double IntervalTimer::tickPeriodNs() const {
    const double divisor = static_cast<double>(effectiveCount(counters_[0].count)) *
                           static_cast<double>(effectiveCount(counters_[1].count));
    return divisor / kInputClockHz * static_cast<double>(kNanosecondsPerSecond);
}

double IntervalTimer::ticksPerSecond() const {
    return static_cast<double>(kNanosecondsPerSecond) / tickPeriodNs();
}

SimTime IntervalTimer::tickTime(std::int64_t k) const {
    return phase_ + static_cast<SimTime>(std::llround(static_cast<double>(k) * tickPeriodNs()));
}

SimTime IntervalTimer::nextTickAfter(SimTime t) const {
    if (t < phase_) return phase_;
    // The floor estimate can be one off after tickTime's rounding, so the loops settle on the
    // first tick strictly after t: with phase 0 and t = 1,666,667 ns, k starts at 1, tickTime(1)
    // equals t, and the result is tickTime(2) = 3,333,333.
    auto k =
        static_cast<std::int64_t>(std::floor(static_cast<double>(t - phase_) / tickPeriodNs()));
    while (tickTime(k) <= t)
        ++k;
    while (k > 0 && tickTime(k - 1) > t)
        --k;
    return tickTime(k);
}

}  // namespace vantor::sim
