// A tiny driver library for the loader's tests: register 13 reads back what was written to
// register 14, and the card reports a clock. Built twice: complete, and without dopts.
#include <cstring>

#include "platform/driver_abi.h"

namespace {
std::int16_t lastControl = 0;
}

extern "C" {
std::int16_t setupZIZEROVI() {
    return 0;
}
std::int16_t closeZIZEROVI() {
    return 0;
}
void geterrstr(char* buffer, std::int32_t size) {
    const char text[] = "test card: a message longer than the caller's buffer, to see it cut";
    std::strncpy(buffer, text, static_cast<std::size_t>(size));
    if (size > 0) buffer[size - 1] = '\0';
}
std::int32_t inportpci(std::int16_t reg) {
    return reg == 13 ? lastControl : 0x40 + reg;
}
void outportpci(std::int16_t reg, std::int16_t value) {
    if (reg == 14) lastControl = value;
}
std::int32_t inportisa(std::int16_t) {
    return 0;
}
void outportisa(std::int16_t, std::int16_t) {}
void setupchips(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                std::int16_t) {}
#ifndef WITHOUT_DOPTS
std::int32_t dopts(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    return 0x01020304;
}
#endif
double vantorpnp_monotonic_seconds() {
    return 42.5;
}
}
