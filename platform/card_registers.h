#pragma once

#include <cstdint>

// The card's register map (offsets from its base) and the bits of its input and output
// registers, as the machine is wired to them: shared by the program and the simulated card.
namespace vantor::reg {

inline constexpr int kFirstChip = 0;  // chip n: status/command at 2n, data at 2n + 1
inline constexpr int kTimerCounter0 = 8;
inline constexpr int kTimerCounter1 = 9;
inline constexpr int kTimerCounter2 = 10;
inline constexpr int kTimerControl = 11;
inline constexpr int kHomeInputs = 12;  // read; written: the analog spindle-speed byte
inline constexpr int kMachineInputs = 13;
inline constexpr int kControl = 14;  // read: controller inputs; written: control outputs
inline constexpr int kTool = 15;     // read: tool inputs; written: tool outputs
inline constexpr int kRegisterCount = 16;

// Control outputs (written to 14).
inline constexpr std::uint8_t kEnableMomentary = 0x01;
inline constexpr std::uint8_t kEnableConstant = 0x02;
inline constexpr std::uint8_t kBrakeRelease = 0x04;
inline constexpr std::uint8_t kSpindle = 0x08;
inline constexpr std::uint8_t kKrCoolant = 0x20;
inline constexpr std::uint8_t kLockSolenoid = 0x40;

// Tool outputs (written to 15).
inline constexpr std::uint8_t kCoolant = 0x01;
inline constexpr std::uint8_t kConeCleaner = 0x02;
inline constexpr std::uint8_t kChuckOpen = 0x04;
inline constexpr std::uint8_t kSafetySlide = 0x08;
inline constexpr std::uint8_t kSpindleSwap = 0x10;

// Controller inputs (read from 14).
inline constexpr std::uint8_t kPowerDisabled = 0x01;
inline constexpr std::uint8_t kDoorNotClosed = 0x02;
inline constexpr std::uint8_t kDoorNotLocked = 0x04;
inline constexpr std::uint8_t kInverterStopped = 0x08;
inline constexpr std::uint8_t kInverterStatus = 0x10;
inline constexpr std::uint8_t kBrakeReleased = 0x20;
inline constexpr std::uint8_t kTouchpadJack = 0x40;

// Machine inputs (read from 13).
inline constexpr std::uint8_t kProbeOpen = 0x01;
inline constexpr std::uint8_t kAccessoryStop = 0x08;
inline constexpr std::uint8_t kAccessoryTouchpad = 0x20;
inline constexpr std::uint8_t kAccessoryStart = 0x80;

// Tool inputs (read from 15).
inline constexpr std::uint8_t kNoTool = 0x01;
inline constexpr std::uint8_t kDrawbarNotDown = 0x02;
inline constexpr std::uint8_t kDrawbarNotUp = 0x04;
inline constexpr std::uint8_t kSpindleStopped = 0x08;
inline constexpr std::uint8_t kToolCoverOpen = 0x20;

// Home and over-travel inputs (read from 12): home n at bit n, over-travel n at bit 4 + n.
inline constexpr std::uint8_t kHome4 = 0x08;
inline constexpr std::uint8_t kOvertravel4 = 0x80;

}  // namespace vantor::reg
