#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vantor {

// The motion data file: the blocks of all continuous-motion ops back to back, each a sequence of
// ticks, each tick one sample per axis of the header's axis mask in the order X, Y, Z, A. A
// sample is the axis' position increment for the tick in encoder counts:
//   one byte  0vvvvvvv            -64..63 (seven-bit two's complement)
//   two bytes 1hhhhhhh mlllllll   -8192..8191 (fourteen bits); m set = event mark
// An event mark makes the next unconsumed line of the event file take effect at that sample.

// Ticks per second at 100 % feed, the rate every time estimate assumes.
inline constexpr int kTicksPerSecond = 600;

inline constexpr int kOneByteSampleMin = -64;
inline constexpr int kOneByteSampleMax = 63;
inline constexpr int kSampleMin = -8192;
inline constexpr int kSampleMax = 8191;
inline constexpr std::size_t kMaxSampleBytes = 2;

struct DecodedSample {
    int value = 0;
    bool eventMark = false;
    std::size_t next = 0;  // index of the following sample's first byte
};

// Decodes the sample whose first byte is at `index`. Bytes beyond the block read as 0, so a
// block cut short decodes without reading outside it; `next` always advances.
DecodedSample decodeSample(std::span<const std::uint8_t> block, std::size_t index);

// Writes one sample to `out` (room for two bytes) and returns the bytes written. A sample with
// an event mark, or with `twoBytes` set, always takes the two-byte form. The value must lie in
// kSampleMin..kSampleMax.
std::size_t encodeSample(int value, bool eventMark, bool twoBytes, std::uint8_t* out);

}  // namespace vantor
