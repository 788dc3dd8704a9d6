// The C entry points of "libvantorpnp.so", the simulated controller card as the program loads
// it. They have no handle to pass around, so they reach the process' one card through a single
// owning object, made on the first call of any of them and kept until the process ends.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/driver_abi.h"
#include "platform/program_locations.h"
#include "sim/driver_session.h"

namespace {

// The program folder: the folder the library was loaded from, or for a library installed in the
// package folder the user's program folder, where the program reads the COM links and where
// the card's machine and state files belong.
std::filesystem::path libraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&setupZIZEROVI), &info) == 0 || info.dli_fname == nullptr)
        return std::filesystem::current_path();
    return vantor::locateProgram(info.dli_fname, vantor::userFoldersFromEnvironment())
        .programFolder;
}

struct Library {
    std::mutex mutex;  // the program calls from one thread; the lock keeps a stray caller safe
    vantor::sim::DriverSession session{
        vantor::sim::DriverSession::settingsFromEnvironment(libraryFolder())};
};

Library& library() {
    static Library instance;
    return instance;
}

}  // namespace

extern "C" {

std::int16_t setupZIZEROVI() {
    std::lock_guard lock(library().mutex);
    return library().session.setup();
}

std::int16_t closeZIZEROVI() {
    std::lock_guard lock(library().mutex);
    return library().session.close();
}

void geterrstr(char* buffer, std::int32_t size) {
    if (buffer == nullptr || size <= 0) return;
    std::lock_guard lock(library().mutex);
    const std::string& text = library().session.lastError();
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

std::int32_t inportpci(std::int16_t reg) {
    std::lock_guard lock(library().mutex);
    return library().session.readPci(reg);
}

void outportpci(std::int16_t reg, std::int16_t value) {
    std::lock_guard lock(library().mutex);
    library().session.writePci(reg, value);
}

std::int32_t inportisa(std::int16_t port) {
    std::lock_guard lock(library().mutex);
    return library().session.readIsa(port);
}

void outportisa(std::int16_t port, std::int16_t value) {
    std::lock_guard lock(library().mutex);
    library().session.writeIsa(port, value);
}

void setupchips(std::int16_t axisMask, std::int16_t chip0, std::int16_t chip1, std::int16_t chip2,
                std::int16_t chip3, std::int16_t timer) {
    std::lock_guard lock(library().mutex);
    library().session.setupChips(axisMask, {chip0, chip1, chip2, chip3}, timer);
}

std::int32_t dopts(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t a) {
    std::lock_guard lock(library().mutex);
    return library().session.doPoints({x, y, z, a});
}

double vantorpnp_monotonic_seconds() {
    std::lock_guard lock(library().mutex);
    return library().session.monotonicSeconds();
}

void vantorpnp_yield(double seconds) {
    std::lock_guard lock(library().mutex);
    library().session.yieldFor(seconds);
}

}  // extern "C"
