/*
 * Loads the card's driver library with dlopen, binds its nine entry points by name into an
 * EntryPoints record and forwards each DriverLibrary call to them. The record is stored only when
 * every symbol bound, so loaded() (a non-null setup pointer) is all or nothing; on any failure the
 * handle is closed and loadError_ keeps the loader's text, which geterrstr then returns. When the
 * library also exports the clock symbol, a LibraryClock is built from it and its optional yield;
 * otherwise clock() returns null.
 */
#include "platform/loaded_driver_library.h"

#include <dlfcn.h>

#include <vector>

#include "platform/driver_abi.h"
#include "platform/system_clock.h"

namespace vantor {

namespace {

// Monotonic time from the card's own time base; the calendar stays the PC's.
// The card's own yield lets the card run meanwhile; a library without one is read once (so it
// serves what it serves from its calls) and the PC's clock sleeps.
class LibraryClock final : public Clock {
  public:
    LibraryClock(double (*seconds)(), void (*yield)(double)) : seconds_(seconds), yield_(yield) {}
    double monotonicSeconds() override { return seconds_(); }
    CalendarTime localTime() override { return system_.localTime(); }
    // With the card's yield, the whole wait is handed to the library; without it, the card's clock
    // is read once and then the PC's own clock does the sleeping.
    void yieldBetweenPolls() override {
        if (yield_ != nullptr) {
            yield_(kPollYieldSeconds);
            return;
        }
        seconds_();
        system_.yieldBetweenPolls();
    }

  private:
    double (*seconds_)();
    void (*yield_)(double);
    SystemClock system_;
};

// Looks up `name` and casts it to the pointer type of `function`. On failure it writes the
// loader's text, or a "missing entry point" text, into `error` and leaves `function` unchanged.
template <typename Function>
bool bind(void* handle, const char* name, Function& function, std::string& error) {
    // Clears any earlier error, so the dlerror after a null result reports this lookup only.
    dlerror();
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        const char* text = dlerror();
        error = text != nullptr ? text : std::string("missing entry point ") + name;
        return false;
    }
    function = reinterpret_cast<Function>(symbol);
    return true;
}

}  // namespace

LoadedDriverLibrary::LoadedDriverLibrary(const std::filesystem::path& libraryFile) {
    // RTLD_NOW resolves every symbol of the library at load, so an unresolved reference fails here
    // rather than at some later call.
    handle_ = dlopen(libraryFile.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* text = dlerror();
        loadError_ = text != nullptr ? text : "cannot load " + libraryFile.string();
        return;
    }
    // Binds into a local record: the && chain stops at the first missing symbol with its text in
    // loadError_, and entry_ stays all null unless every one bound.
    EntryPoints e;
    const bool complete = bind(handle_, "setupZIZEROVI", e.setup, loadError_) &&
                          bind(handle_, "closeZIZEROVI", e.close, loadError_) &&
                          bind(handle_, "geterrstr", e.errorText, loadError_) &&
                          bind(handle_, "inportpci", e.inPci, loadError_) &&
                          bind(handle_, "outportpci", e.outPci, loadError_) &&
                          bind(handle_, "inportisa", e.inIsa, loadError_) &&
                          bind(handle_, "outportisa", e.outIsa, loadError_) &&
                          bind(handle_, "setupchips", e.setupChips, loadError_) &&
                          bind(handle_, "dopts", e.doPoints, loadError_);
    if (!complete) {
        dlclose(handle_);
        // Reset so that the destructor does not close the handle a second time.
        handle_ = nullptr;
        return;
    }
    entry_ = e;
    double (*seconds)() = nullptr;
    void (*yield)(double) = nullptr;
    // A missing clock or yield is no error, so their texts go here and loadError_ is left
    // untouched.
    std::string ignored;
    if (bind(handle_, kDriverClockSymbol, seconds, ignored)) {
        // The yield is looked up only once the clock exists; without it the LibraryClock falls
        // back to the PC's sleep.
        if (!bind(handle_, kDriverYieldSymbol, yield, ignored)) yield = nullptr;
        libraryClock_ = std::make_unique<LibraryClock>(seconds, yield);
    }
}

LoadedDriverLibrary::~LoadedDriverLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

std::int16_t LoadedDriverLibrary::setupZIZEROVI() {
    return loaded() ? entry_.setup() : -1;
}

std::int16_t LoadedDriverLibrary::closeZIZEROVI() {
    return loaded() ? entry_.close() : -1;
}

std::string LoadedDriverLibrary::geterrstr() {
    if (!loaded()) return loadError_;
    // The last byte is forced to zero after the call, so a library that fills the whole buffer
    // without a terminator still gives a bounded string.
    std::vector<char> buffer(kDriverErrorBufferSize, '\0');
    entry_.errorText(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    buffer.back() = '\0';
    return buffer.data();
}

// Without a library only demo mode is possible, where no register is ever touched; the calls
// below are inert rather than crashing should one slip through.
std::int32_t LoadedDriverLibrary::inportpci(std::int16_t reg) {
    return loaded() ? entry_.inPci(reg) : 0;
}
void LoadedDriverLibrary::outportpci(std::int16_t reg, std::int16_t value) {
    if (loaded()) entry_.outPci(reg, value);
}
std::int32_t LoadedDriverLibrary::inportisa(std::int16_t port) {
    return loaded() ? entry_.inIsa(port) : 0;
}
void LoadedDriverLibrary::outportisa(std::int16_t port, std::int16_t value) {
    if (loaded()) entry_.outIsa(port, value);
}
void LoadedDriverLibrary::setupchips(std::int16_t axisMask, std::int16_t chip0, std::int16_t chip1,
                                     std::int16_t chip2, std::int16_t chip3, std::int16_t timer) {
    if (loaded()) entry_.setupChips(axisMask, chip0, chip1, chip2, chip3, timer);
}
std::int32_t LoadedDriverLibrary::dopts(std::int32_t x, std::int32_t y, std::int32_t z,
                                        std::int32_t a) {
    return loaded() ? entry_.doPoints(x, y, z, a) : 0;
}

}  // namespace vantor
