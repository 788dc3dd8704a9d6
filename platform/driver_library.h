#pragma once

#include <cstdint>
#include <string>

namespace vantor {

class Clock;

// The motion driver library as the program sees it: the nine calls of driver_abi.h. The real
// implementation forwards to "libvantorpnp.so" loaded from the program folder; tests put a fake
// card or the simulated card behind it. All calls come from the user-interface thread.
class DriverLibrary {
  public:
    virtual ~DriverLibrary() = default;

    // 0 = the card is open and its registers reachable at offsets from base 0.
    virtual std::int16_t setupZIZEROVI() = 0;
    virtual std::int16_t closeZIZEROVI() = 0;
    // The text about the last failure (of the library or of loading it).
    virtual std::string geterrstr() = 0;

    virtual std::int32_t inportpci(std::int16_t reg) = 0;
    virtual void outportpci(std::int16_t reg, std::int16_t value) = 0;
    virtual std::int32_t inportisa(std::int16_t port) = 0;
    virtual void outportisa(std::int16_t port, std::int16_t value) = 0;

    virtual void setupchips(std::int16_t axisMask, std::int16_t chip0, std::int16_t chip1,
                            std::int16_t chip2, std::int16_t chip3, std::int16_t timer) = 0;
    virtual std::int32_t dopts(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t a) = 0;

    // The card's own time base when the library offers one (the simulated card), else null.
    virtual Clock* clock() { return nullptr; }
};

}  // namespace vantor
