#pragma once

#include <cstdint>

// The LM629 command set, status bits and control-word bits: what the program writes to the
// card's motion chips and what the simulated chips understand.
namespace vantor::lm629 {

// Command codes written to the command register.
inline constexpr std::uint8_t kReset = 0x00;
inline constexpr std::uint8_t kStartTrajectory = 0x01;        // STT
inline constexpr std::uint8_t kDefineHome = 0x02;             // DFH
inline constexpr std::uint8_t kSetIndexPosition = 0x03;       // SIP
inline constexpr std::uint8_t kUpdateFilter = 0x04;           // UDF
inline constexpr std::uint8_t kPort8 = 0x05;                  // PORT8: 8-bit motor output
inline constexpr std::uint8_t kPort12 = 0x06;                 // PORT12: 12-bit motor output
inline constexpr std::uint8_t kReadDesiredVelocity = 0x07;    // RDDV
inline constexpr std::uint8_t kReadDesiredPosition = 0x08;    // RDDP
inline constexpr std::uint8_t kReadIndexPosition = 0x09;      // RDIP
inline constexpr std::uint8_t kReadRealPosition = 0x0A;       // RDRP
inline constexpr std::uint8_t kReadRealVelocity = 0x0B;       // RDRV
inline constexpr std::uint8_t kReadSignals = 0x0C;            // RDSIGS
inline constexpr std::uint8_t kReadIntegrationSum = 0x0D;     // RDSUM
inline constexpr std::uint8_t kLoadErrorForStop = 0x1A;       // LPES
inline constexpr std::uint8_t kLoadErrorForInterrupt = 0x1B;  // LPEI
inline constexpr std::uint8_t kMaskInterrupts = 0x1C;         // MSKI
inline constexpr std::uint8_t kResetInterrupts = 0x1D;        // RSTI
inline constexpr std::uint8_t kLoadFilter = 0x1E;             // LFIL
inline constexpr std::uint8_t kLoadTrajectory = 0x1F;         // LTRJ
inline constexpr std::uint8_t kBreakpointAbsolute = 0x20;     // SBPA
inline constexpr std::uint8_t kBreakpointRelative = 0x21;     // SBPR

// Status byte.
inline constexpr std::uint8_t kBusy = 0x01;
inline constexpr std::uint8_t kCommandError = 0x02;
inline constexpr std::uint8_t kTrajectoryComplete = 0x04;
inline constexpr std::uint8_t kIndexPulse = 0x08;
inline constexpr std::uint8_t kWrapAround = 0x10;
inline constexpr std::uint8_t kExcessPositionError = 0x20;
inline constexpr std::uint8_t kBreakpointReached = 0x40;
inline constexpr std::uint8_t kMotorOff = 0x80;
// The event flags that RSTI clears and MSKI masks (bits 1 to 6).
inline constexpr std::uint8_t kEventFlags = 0x7E;

// Signals register (RDSIGS): set by UDF, cleared only by LFIL and by a reset of the chip.
inline constexpr std::uint16_t kSignalFilterUpdated = 0x2000;

// LTRJ control word.
inline constexpr std::uint16_t kTrajForward = 0x1000;
inline constexpr std::uint16_t kTrajVelocityMode = 0x0800;
inline constexpr std::uint16_t kTrajStopSmoothly = 0x0400;
inline constexpr std::uint16_t kTrajStopAbruptly = 0x0200;
inline constexpr std::uint16_t kTrajMotorOff = 0x0100;
inline constexpr std::uint16_t kTrajAccelerationLoaded = 0x0020;
inline constexpr std::uint16_t kTrajAccelerationRelative = 0x0010;
inline constexpr std::uint16_t kTrajVelocityLoaded = 0x0008;
inline constexpr std::uint16_t kTrajVelocityRelative = 0x0004;
inline constexpr std::uint16_t kTrajPositionLoaded = 0x0002;
inline constexpr std::uint16_t kTrajPositionRelative = 0x0001;

// LFIL control word: derivative sampling interval in the high byte, then which gains follow.
inline constexpr std::uint16_t kFilterKpLoaded = 0x0008;
inline constexpr std::uint16_t kFilterKiLoaded = 0x0004;
inline constexpr std::uint16_t kFilterKdLoaded = 0x0002;
inline constexpr std::uint16_t kFilterIlLoaded = 0x0001;

// Positions live in 31 bits: the desired position wraps past +/-2^30 and raises the wrap-around
// flag. Velocities and accelerations are at most 2^30 - 1 in their units.
inline constexpr std::int64_t kPositionRange = std::int64_t{1} << 30;
inline constexpr std::int64_t kMaxVelocity = (std::int64_t{1} << 30) - 1;
inline constexpr std::int64_t kMaxAcceleration = (std::int64_t{1} << 30) - 1;

// The 12-bit motor command.
inline constexpr int kMaxMotorCommand = 2047;

}  // namespace vantor::lm629
