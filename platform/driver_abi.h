#pragma once

// The motion driver library's C interface: the nine entry points the program imports from
// "libvantorpnp.so" in the program folder, plus the optional clock. Both sides include this
// header: the program's loader (dlopen/dlsym by these names) and every build of the library
// (the simulated card in sim/, a hardware build for the PCI card).
//
// Register numbers and values are 16-bit; register values are bytes, readers use the low 8
// bits. All calls come from the program's user-interface thread and are synchronous.

#include <cstdint>

extern "C" {

// Opens the card. 0 = success: the registers are then reachable through inportpci/outportpci at
// offsets from base 0. Non-zero: geterrstr describes why.
std::int16_t setupZIZEROVI();
// Releases the card at shutdown (after all outputs were switched off). Non-zero: geterrstr.
std::int16_t closeZIZEROVI();
// Copies a zero-terminated text about the last failure into `buffer`, at most `size` bytes
// including the terminator. (The size argument keeps the library from writing past the
// caller's buffer.)
void geterrstr(char* buffer, std::int32_t size);

// One byte from / to the PCI card at a register offset (0..15).
std::int32_t inportpci(std::int16_t reg);
void outportpci(std::int16_t reg, std::int16_t value);
// One byte from / to an ISA port (base address + offset).
std::int32_t inportisa(std::int16_t port);
void outportisa(std::int16_t port, std::int16_t value);

// Prepares streaming: `axisMask` bit n set for each axis n the program moves; the next five
// numbers are the register offsets of the four chips' command registers and of the interval
// timer (the program passes 0, 2, 4, 6, 8).
void setupchips(std::int16_t axisMask, std::int16_t chip0, std::int16_t chip1, std::int16_t chip2,
                std::int16_t chip3, std::int16_t timer);
// Hands the masked axes their absolute targets (counts) for the next tick of the interval timer,
// waiting for that tick. Returns the status bytes of the chips of the masked axes, chip n in
// bits 8n..8n+7, and 0 for every chip setupchips did not name: a chip the stream does not drive
// (the absent fourth axis of a three-axis machine reads "motor off") must not abort the block.
std::int32_t dopts(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t a);

// Optional. A library that offers it supplies the program's monotonic time in seconds (the
// simulated card in virtual time: every register access, dopts tick and clock read advances it).
double vantorpnp_monotonic_seconds();
// Optional, offered together with the clock. The program waits here between two polls of a wait:
// the library lets `seconds` of the card's time pass (in virtual time at once, in real time by
// sleeping) and serves what it serves from its entry points meanwhile.
void vantorpnp_yield(double seconds);

}  // extern "C"

namespace vantor {

inline constexpr const char* kDriverLibraryFileName = "libvantorpnp.so";
inline constexpr const char* kDriverClockSymbol = "vantorpnp_monotonic_seconds";
inline constexpr const char* kDriverYieldSymbol = "vantorpnp_yield";
inline constexpr int kDriverErrorBufferSize = 256;

// Status bytes packed in the dopts result.
inline constexpr std::uint8_t doptsStatusOfChip(std::int32_t result, int chip) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(result) >> (8 * chip));
}

}  // namespace vantor
