#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "program_files/motion_data.h"

namespace vantor {

// The continuous block being streamed: its bytes (read whole before the first tick), the next
// unread byte, and the running absolute targets of the four axes in counts.
struct StreamBlock {
    std::vector<std::uint8_t> bytes;
    std::size_t index = 0;  // the next unread byte
    std::uint8_t axisMask = 0;
    std::array<std::int32_t, 4> targets{};
    // The sign of the last non-zero increment of X, Y and A, for the backlash (Z has none).
    std::array<int, 4> lastDirection{};

    // A further tick is taken while at least two bytes are unread (the first tick of a
    // non-empty block is taken in any case).
    bool moreTicks() const { return index + 1 < bytes.size(); }
};

// Backlash in counts of X, Y, (Z: always 0) and A.
using BacklashCounts = std::array<double, 4>;

// Rounds half to even, as the increments and ramp positions are rounded.
inline std::int32_t roundCounts(double value) {
    return static_cast<std::int32_t>(std::nearbyint(value));
}

// Decodes one tick: one sample per axis of the mask (X, Y, Z, A), each added to its target.
// With `backlash`, an increment against the axis' last direction grows by the backlash (away from
// zero, rounded half to even) and sets the direction. `onEventMark` is called for every sample
// that carries an event mark. Returns whether no axis moved more than one count.
template <typename OnEventMark>
bool decodeTick(StreamBlock& block, const BacklashCounts* backlash, OnEventMark&& onEventMark) {
    bool atRest = true;
    for (std::size_t axis = 0; axis < 4; ++axis) {
        if ((block.axisMask & (1u << axis)) == 0) continue;
        const DecodedSample sample = decodeSample(block.bytes, block.index);
        block.index = sample.next;
        if (sample.eventMark) onEventMark();
        std::int32_t value = sample.value;
        if (backlash != nullptr && axis != 2 && value != 0) {
            int& direction = block.lastDirection[axis];
            const int sign = value > 0 ? 1 : -1;
            const double slack = (*backlash)[axis];
            if (direction == -sign && slack != 0) value = roundCounts(value + sign * slack);
            direction = sign;
        }
        if (value > 1 || value < -1) atRest = false;
        block.targets[axis] += value;
    }
    return atRest;
}

}  // namespace vantor
