#pragma once

#include <cstdint>
#include <string>

#include "platform/card_registers.h"
#include "platform/driver_library.h"
#include "platform/outcome.h"

namespace vantor {

// The only way to the controller card. In demo mode (no card) every read gives 0 and every
// write is dropped, while the output shadow bytes still follow every change so the rest of the
// program behaves the same. Outputs are always changed by rewriting the whole shadow byte, so a
// change made by one part never disturbs the other bits of the register.
//
// The mode is decided once at start (openPciBoard); the only later change is to demo mode, when
// a chip stops answering during initialisation.
class ControllerBoard {
  public:
    explicit ControllerBoard(DriverLibrary& driver) : driver_(driver) {}

    bool demoMode() const { return demoMode_; }
    bool pciBoard() const { return pciBoard_; }
    std::int16_t boardBase() const { return boardBase_; }
    std::uint8_t controlOutputs() const { return controlOutputs_; }
    std::uint8_t toolOutputs() const { return toolOutputs_; }

    int readPort(int reg);
    void writePort(int reg, int value);
    // A register by its offset from the board's base.
    int readRegister(int offset) { return readPort(boardBase_ + offset); }
    void writeRegister(int offset, int value) { writePort(boardBase_ + offset, value); }
    int toolPort() const { return boardBase_ + reg::kTool; }

    // Replaces the control register's shadow and writes the whole byte.
    void setControlOutputs(std::uint8_t value);
    void setControlBits(std::uint8_t bits, bool on);
    // Replaces the tool output register's shadow and writes the whole byte.
    void setToolOutputs(std::uint8_t value);
    void setToolBits(std::uint8_t bits, bool on);
    // The program's skip mode: the shadow follows the program's outputs, the port does not.
    void setToolOutputsShadow(std::uint8_t value) { toolOutputs_ = value; }

    // Start-up: the shadow holds "enable const" before the chips are initialised, without a
    // write (the enable sequence writes it).
    void presetControlShadow(std::uint8_t value) { controlOutputs_ = value; }
    // Initialisation: every control output off for its duration, the shadow kept for the
    // enable sequence that follows.
    void blankControlRegister() { writeRegister(reg::kControl, 0); }

    // Opens the PCI card through the driver library. On success the board leaves demo mode with
    // base 0; on failure it stays in demo mode with the ISA base and says why (the library's
    // text).
    Outcome openPciBoard(std::int16_t isaBaseAddress);
    // At exit, after every output was switched off: releases the card (a failure is not
    // reported). The board is in demo mode afterwards.
    void closePciBoard();
    // A chip stopped answering during initialisation: no card until the program restarts.
    void enterDemoMode() { demoMode_ = true; }

  private:
    DriverLibrary& driver_;
    bool demoMode_ = true;
    bool pciBoard_ = false;
    std::int16_t boardBase_ = 0;
    std::uint8_t controlOutputs_ = 0;
    std::uint8_t toolOutputs_ = 0;
};

}  // namespace vantor
