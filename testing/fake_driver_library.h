#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/driver_library.h"

namespace vantor {

// A stand-in card for tests of the layers above the driver library: registers that read what
// the test put there, a journal of every access, and a scripted result of opening the card.
class FakeDriverLibrary final : public DriverLibrary {
  public:
    struct Access {
        enum class Kind { ReadPci, WritePci, ReadIsa, WriteIsa } kind;
        std::int16_t reg;
        std::int16_t value;  // written value, or the value read
        friend bool operator==(const Access&, const Access&) = default;
    };

    std::int16_t setupResult = 0;
    std::string errorText;
    std::array<std::int32_t, 16> inputs{};  // what reading a register offset gives
    // Optional: answers a read instead of `inputs` (a chip that changes status as it is read).
    std::function<std::int32_t(std::int16_t reg)> onRead;

    std::vector<Access> accesses;
    int setupCalls = 0;
    int closeCalls = 0;

    std::int16_t setupZIZEROVI() override;
    std::int16_t closeZIZEROVI() override;
    std::string geterrstr() override { return errorText; }
    std::int32_t inportpci(std::int16_t reg) override;
    void outportpci(std::int16_t reg, std::int16_t value) override;
    std::int32_t inportisa(std::int16_t port) override;
    void outportisa(std::int16_t port, std::int16_t value) override;
    void setupchips(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                    std::int16_t) override {}
    std::int32_t dopts(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return 0;
    }

    // The last value written to a register offset, or -1 when it was never written.
    int lastWritten(std::int16_t reg) const;
};

}  // namespace vantor
