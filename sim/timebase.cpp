#include "sim/timebase.h"

#include <thread>

namespace vantor::sim {

RealTimebase::RealTimebase() : start_(std::chrono::steady_clock::now()) {}

SimTime RealTimebase::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start_)
        .count();
}

void RealTimebase::waitUntil(SimTime t) {
    // sleep_until on the steady clock never ends early when the calendar clock is changed.
    std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(t));
}

void RealTimebase::waitUntilTick(SimTime t) {
    // The driver polls the timer's output on the card, as this does the PC's clock for the
    // last stretch: a thread put to sleep wakes when the system gets round to it, on a virtual
    // machine often milliseconds late, and the tick with it. The first part of the wait still
    // sleeps: the kernel holds a real-time thread that never sleeps back for 50 ms of every
    // second (sched_rt_runtime_us), and the stream would stand still meanwhile.
    constexpr SimTime kPolled = 1400 * kMicrosecond;
    if (t - now() > kPolled) waitUntil(t - kPolled);
    while (now() < t) {
    }
}

}  // namespace vantor::sim
