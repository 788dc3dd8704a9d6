// A driver library that lacks one of the nine entry points (dopts), for the loader's test.
#include <cstdint>

extern "C" {
std::int16_t setupZIZEROVI() {
    return 0;
}
std::int16_t closeZIZEROVI() {
    return 0;
}
void geterrstr(char* buffer, std::int32_t size) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
}
std::int32_t inportpci(std::int16_t) {
    return 0;
}
void outportpci(std::int16_t, std::int16_t) {}
std::int32_t inportisa(std::int16_t) {
    return 0;
}
void outportisa(std::int16_t, std::int16_t) {}
void setupchips(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                std::int16_t) {}
}
