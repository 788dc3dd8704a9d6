#pragma once

#include <cstdint>
#include <string>

#include "platform/driver_library.h"

namespace vantor {

// Register offsets of the controller card (from boardBase).
namespace reg {
inline constexpr int kChipStatus0 = 0;  // status (read) / command (write) of chip n at 2n
inline constexpr int kChipData0 = 1;    // data byte of chip n at 2n + 1
inline constexpr int kTimerCounter0 = 8;
inline constexpr int kTimerCounter1 = 9;
inline constexpr int kTimerCounter2 = 10;
inline constexpr int kTimerControl = 11;
inline constexpr int kHomeInputs = 12;  // read: home and over-travel inputs; write: analog speed
inline constexpr int kMachineInputs = 13;
inline constexpr int kControl = 14;  // read: controller inputs; write: control register
inline constexpr int kTool = 15;     // read: tool inputs; write: tool outputs
}  // namespace reg

// Bits of the control register (offset 14, write).
namespace control_bit {
inline constexpr std::uint8_t kEnableMomentary = 0x01;
inline constexpr std::uint8_t kEnableConstant = 0x02;
inline constexpr std::uint8_t kBrakeRelease = 0x04;
inline constexpr std::uint8_t kSpindle = 0x08;
inline constexpr std::uint8_t kKrCoolant = 0x20;
inline constexpr std::uint8_t kLockSolenoid = 0x40;
}  // namespace control_bit

// Bits of the controller inputs (offset 14, read).
namespace controller_input {
inline constexpr std::uint8_t kPowerDisabled = 0x01;
inline constexpr std::uint8_t kDoorClosedLow = 0x02;
inline constexpr std::uint8_t kDoorLockedLow = 0x04;
}  // namespace controller_input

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

    DriverLibrary& driver() { return driver_; }

  private:
    DriverLibrary& driver_;
};

}  // namespace vantor
