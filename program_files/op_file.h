#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <vector>

namespace vantor {

// The op file: a 14-byte header, then op records back to back, each an op-code byte and its
// operands, all little-endian. The run loop reads it op by op; the run-time estimate and the
// tool-change look-ahead scan it from the current position and seek back.

enum OpCode : std::uint8_t {
    OpNonContinuousMove = 0,  // which, endp[4], dist, vel: a point-to-point move
    OpSpindle = 5,            // 0 off, 1 on, anything else leaves the spindle as it is
    OpOutputs = 6,            // the new tool output byte
    OpToolChange = 7,         // tool number; 0 puts the current tool away
    OpMiscPause = 8,          // program pause (M0)
    OpDwell = 9,              // i16: seconds, or hundredths of a second when negative
    OpContinuousBlock = 16,   // i32: bytes of the motion data file that form this block
    OpSpindleRpm = 0xBB,      // i32 spindle speed
    OpEndOfProgram = 0xFF,
};

inline constexpr std::size_t kOpFileHeaderSize = 14;
inline constexpr std::size_t kNonContinuousMoveOperandSize = 49;

// Axis bits of `which` and `axisMask`: bit 0 X, 1 Y, 2 Z, 3 A.
inline constexpr int kMotionAxes = 4;

struct OpFileHeader {
    std::uint8_t formatByte = 0;  // offset 0; the readers ignore it
    std::int32_t fileSize = 0;    // offset 1; only logged by the run loop
    double plannedSeconds = 0;    // offset 5; the readers ignore it
    std::uint8_t axisMask = 0;    // offset 13: the axes with a sample in every motion tick
};

// Bit 7 of `which`, which the format leaves free, marks a move to a machine position (G28, G53):
// `endp` of each named axis is its distance from the axis' home reference (program axes, units),
// not a work position, and `dist`, a path length that cannot be known before the run, carries
// the G-code line of the move instead. Such a move needs homed axes.
inline constexpr std::uint8_t kMachinePositionMove = 0x80;
inline constexpr std::uint8_t kMoveAxes = 0x0F;

struct NonContinuousMove {
    std::uint8_t which = 0;                  // the axes that move (+ kMachinePositionMove)
    std::array<double, kMotionAxes> endp{};  // end point per axis, work coordinates
    double dist = 0;                         // path length; only listed (or the line, above)
    double vel = 0;                          // units per second

    bool toMachinePosition() const { return (which & kMachinePositionMove) != 0; }
    std::uint8_t axes() const { return static_cast<std::uint8_t>(which & kMoveAxes); }
    long machineMoveLine() const { return std::lround(dist); }

    friend bool operator==(const NonContinuousMove&, const NonContinuousMove&) = default;
};

struct Op {
    OpCode code = OpEndOfProgram;
    NonContinuousMove move{};  // OpNonContinuousMove
    // The one operand of the other ops, widened: spindle, outputs and tool (u8), dwell (i16),
    // block size and spindle rpm (i32).
    std::int32_t value = 0;

    friend bool operator==(const Op&, const Op&) = default;
};

// Reads the header and leaves the file at the first op; nothing when the file is shorter than a
// header.
std::optional<OpFileHeader> readOpFileHeader(std::istream& opFile);

// Reads one op. Unknown codes have no operands and are skipped; the physical end of the file,
// also in the middle of a record's operands, reads as OpEndOfProgram.
Op readOp(std::istream& opFile);

// From the current position to the end of the program: the first move to a machine position that
// names one of `programAxes` (bit 0 X .. bit 3 A); the file position is put back.
std::optional<NonContinuousMove> findMachinePositionMove(std::istream& opFile,
                                                         std::uint8_t programAxes);

// The encoded forms, for the preprocessor and for tests that build op files.
std::array<std::uint8_t, kOpFileHeaderSize> encodeOpFileHeader(const OpFileHeader& header);
void appendOp(std::vector<std::uint8_t>& out, const Op& op);

Op nonContinuousMoveOp(const NonContinuousMove& move);
Op valueOp(OpCode code, std::int32_t value);

}  // namespace vantor
