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

}  // namespace vantor::sim
