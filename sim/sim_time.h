#pragma once

#include <cstdint>

namespace vantor::sim {

// Simulated time in nanoseconds since the card's time base started. Whole nanoseconds keep every
// run bit-for-bit repeatable; the 64 bits last for centuries.
using SimTime = std::int64_t;

inline constexpr SimTime kNanosecondsPerSecond = 1'000'000'000;
inline constexpr SimTime kMicrosecond = 1'000;
inline constexpr SimTime kMillisecond = 1'000'000;

// The motion chips close their servo loops and step their trajectories once per sample. The
// program's unit conversions take the sample as exactly 341 microseconds, and so does the card.
inline constexpr SimTime kServoSamplePeriod = 341 * kMicrosecond;
inline constexpr double kServoSampleSeconds = 341e-6;

inline constexpr double toSeconds(SimTime t) {
    return static_cast<double>(t) / static_cast<double>(kNanosecondsPerSecond);
}

inline constexpr SimTime fromSeconds(double seconds) {
    return static_cast<SimTime>(seconds * static_cast<double>(kNanosecondsPerSecond) + 0.5);
}

}  // namespace vantor::sim
