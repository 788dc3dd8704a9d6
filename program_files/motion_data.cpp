/*
 * Converts one motion sample between the one- and two-byte forms, telling them apart by the top
 * bit of the first byte.
 */
#include "program_files/motion_data.h"

namespace vantor {

DecodedSample decodeSample(std::span<const std::uint8_t> block, std::size_t index) {
    auto byteAt = [&](std::size_t at) -> unsigned { return at < block.size() ? block[at] : 0u; };
    const unsigned b0 = byteAt(index);
    DecodedSample sample;
    if ((b0 & 0x80u) == 0) {
        // Bit 6 is the sign of the seven-bit value: 0x7F gives 127 - 128 = -1, and 0x3F gives 63.
        sample.value = b0 < 64 ? static_cast<int>(b0) : static_cast<int>(b0) - 128;
        sample.next = index + 1;
        return sample;
    }
    const unsigned b1 = byteAt(index + 1);
    const unsigned bits = ((b0 & 0x7Fu) << 7) | (b1 & 0x7Fu);
    // Bit 13 of the fourteen bits is the sign: 0x80 0x01 gives 1, and 0xFF 0x7F gives 16383 -
    // 16384 = -1.
    sample.value = bits > 8191 ? static_cast<int>(bits) - 16384 : static_cast<int>(bits);
    sample.eventMark = (b1 & 0x80u) != 0;
    sample.next = index + 2;
    return sample;
}

std::size_t encodeSample(int value, bool eventMark, bool twoBytes, std::uint8_t* out) {
    if (!eventMark && !twoBytes && value >= kOneByteSampleMin && value <= kOneByteSampleMax) {
        out[0] = static_cast<std::uint8_t>(value & 0x7F);
        return 1;
    }
    // Masking to fourteen bits keeps the two's complement form: -1 becomes 0x3FFF and is written
    // as 0xFF then 0x7F.
    const auto bits = static_cast<unsigned>(value) & 0x3FFFu;
    out[0] = static_cast<std::uint8_t>(0x80u | (bits >> 7));
    out[1] = static_cast<std::uint8_t>((eventMark ? 0x80u : 0u) | (bits & 0x7Fu));
    return 2;
}

}  // namespace vantor
