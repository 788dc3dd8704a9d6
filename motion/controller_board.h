#pragma once

#include <cstdint>
#include <string>

#include "platform/card_registers.h"
#include "platform/driver_library.h"

namespace vantor {

// The only way to the controller card. In demo mode (no card) every read gives 0 and every
// write is dropped, while the output shadow bytes still follow every change so the rest of the
// program behaves the same. Outputs are always changed by rewriting the whole shadow byte, so a
// change made by one part never disturbs the other bits of the register.
class ControllerBoard {
  public:
    explicit ControllerBoard(DriverLibrary& driver) : driver_(driver) {}

    bool demoMode = true;
    bool pciBoard = false;
    std::int16_t boardBase = 0;
    std::uint8_t controlOutputs = 0;
    std::uint8_t toolOutputs = 0;

    int readPort(int reg);
    void writePort(int reg, int value);
    int toolPort() const { return boardBase + reg::kTool; }

    // Replaces the control register's shadow and writes the whole byte.
    void setControlOutputs(std::uint8_t value);
    void setControlBits(std::uint8_t bits, bool on);
    // Replaces the tool output register's shadow and writes the whole byte.
    void setToolOutputs(std::uint8_t value);
    void setToolBits(std::uint8_t bits, bool on);

    // Opens the PCI card through the driver library. On success the board leaves demo mode with
    // base 0; on failure it stays in demo mode with the ISA base and returns the library's text.
    struct OpenResult {
        bool opened;
        std::string error;
    };
    OpenResult openPciBoard(std::int16_t isaBaseAddress);

  private:
    DriverLibrary& driver_;
};

}  // namespace vantor
