/*
 * Writes and reads fixed-width integers and doubles as little-endian bytes at a raw pointer. The
 * signed and floating-point forms pass through the unsigned form of the same width. The caller
 * must supply room for the full width, because nothing here checks bounds.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Little-endian byte access for the motion program files. The files are shared with machines of
// any byte order, so values are assembled byte by byte rather than copied.
namespace vantor::le {

inline void putU16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void putU32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void putU64(std::uint8_t* out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void putI16(std::uint8_t* out, std::int16_t value) {
    putU16(out, static_cast<std::uint16_t>(value));
}
inline void putI32(std::uint8_t* out, std::int32_t value) {
    putU32(out, static_cast<std::uint32_t>(value));
}
// bit_cast keeps the double's bit pattern, so a value round-trips exactly through putF64 and
// getF64.
inline void putF64(std::uint8_t* out, double value) {
    putU64(out, std::bit_cast<std::uint64_t>(value));
}

inline std::uint16_t getU16(const std::uint8_t* in) {
    // Each byte is promoted to int before the shift; bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

inline std::uint32_t getU32(const std::uint8_t* in) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t{in[i]} << (8 * i);
    return value;
}

inline std::uint64_t getU64(const std::uint8_t* in) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= std::uint64_t{in[i]} << (8 * i);
    return value;
}

inline std::int16_t getI16(const std::uint8_t* in) {
    // The conversion back to signed is modular (C++20), so 0xFFFF gives -1 and the sign of a value
    // written by putI16 is restored.
    return static_cast<std::int16_t>(getU16(in));
}
inline std::int32_t getI32(const std::uint8_t* in) {
    return static_cast<std::int32_t>(getU32(in));
}
inline double getF64(const std::uint8_t* in) {
    return std::bit_cast<double>(getU64(in));
}

}  // namespace vantor::le
