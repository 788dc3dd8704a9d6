/*
 * Decodes and encodes the op file's header and op records. readOp skips bytes that are not a known
 * code, then reads the fixed operand count that operandSize gives for the code. Reading and
 * writing stay in step only while operandSize, readOp and appendOp agree on each code's layout.
 * findMachinePositionMove scans ahead with readOp and puts the stream back where it started.
 * appendOp and the two Op builders produce the records that readOp parses.
 */
#include "program_files/op_file.h"

#include "program_files/little_endian.h"

namespace vantor {

namespace {

// Operand bytes of each known code; unknown codes have none.
std::size_t operandSize(std::uint8_t code) {
    // These sizes must match the offsets in readOp and appendOp: a move is one `which` byte, four
    // endpoint doubles, then dist and vel, 1 + 32 + 8 + 8 = 49.
    switch (code) {
        case OpNonContinuousMove:
            return kNonContinuousMoveOperandSize;
        case OpSpindle:
        case OpOutputs:
        case OpToolChange:
            return 1;
        case OpDwell:
            return 2;
        case OpContinuousBlock:
        case OpSpindleRpm:
            return 4;
        default:
            // OpMiscPause, OpEndOfProgram and unknown codes have no operands.
            return 0;
    }
}

bool isKnown(std::uint8_t code) {
    switch (code) {
        case OpNonContinuousMove:
        case OpSpindle:
        case OpOutputs:
        case OpToolChange:
        case OpMiscPause:
        case OpDwell:
        case OpContinuousBlock:
        case OpSpindleRpm:
        case OpEndOfProgram:
            return true;
        default:
            return false;
    }
}

// gcount shows whether the stream ran out part way; any short read counts as failure.
bool readExactly(std::istream& in, std::uint8_t* out, std::size_t size) {
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

}  // namespace

std::optional<OpFileHeader> readOpFileHeader(std::istream& opFile) {
    std::array<std::uint8_t, kOpFileHeaderSize> bytes{};
    if (!readExactly(opFile, bytes.data(), bytes.size())) return std::nullopt;
    OpFileHeader header;
    header.formatByte = bytes[0];
    header.fileSize = le::getI32(&bytes[1]);
    header.plannedSeconds = le::getF64(&bytes[5]);
    header.axisMask = bytes[13];
    return header;
}

Op readOp(std::istream& opFile) {
    for (;;) {
        const int code = opFile.get();
        if (code == std::char_traits<char>::eof()) return Op{};
        // A byte that is no known code is dropped, and the next byte is tried as a code.
        if (!isKnown(static_cast<std::uint8_t>(code))) continue;

        Op op;
        op.code = static_cast<OpCode>(code);
        // Sized for the largest operand block, so the operands of every known code fit.
        std::array<std::uint8_t, kNonContinuousMoveOperandSize> operands{};
        const std::size_t size = operandSize(op.code);
        // For a code without operands the zero-byte read succeeds, so OpMiscPause and
        // OpEndOfProgram return at once.
        if (!readExactly(opFile, operands.data(), size)) return Op{};
        const std::uint8_t* in = operands.data();
        switch (op.code) {
            case OpNonContinuousMove:
                op.move.which = in[0];
                for (int axis = 0; axis < kMotionAxes; ++axis)
                    op.move.endp[static_cast<std::size_t>(axis)] = le::getF64(in + 1 + 8 * axis);
                op.move.dist = le::getF64(in + 33);
                op.move.vel = le::getF64(in + 41);
                break;
            case OpSpindle:
            case OpOutputs:
            case OpToolChange:
                op.value = in[0];
                break;
            case OpDwell:
                // The dwell is sign-extended from 16 bits, so its negative hundredths-of-a-second
                // form is kept.
                op.value = le::getI16(in);
                break;
            case OpContinuousBlock:
            case OpSpindleRpm:
                op.value = le::getI32(in);
                break;
            default:
                break;
        }
        return op;
    }
}

std::optional<NonContinuousMove> findMachinePositionMove(std::istream& opFile,
                                                         std::uint8_t programAxes) {
    // tellg returns -1 on a stream with failbit set, so any error flags are cleared before the
    // start is taken.
    if (!opFile.good()) opFile.clear();
    const auto start = opFile.tellg();
    std::optional<NonContinuousMove> found;
    // Stops at the first qualifying move, or at OpEndOfProgram, which readOp also returns at the
    // physical end of the file.
    for (Op op = readOp(opFile); op.code != OpEndOfProgram; op = readOp(opFile)) {
        if (op.code == OpNonContinuousMove && op.move.toMachinePosition() &&
            (op.move.axes() & programAxes) != 0) {
            found = op.move;
            break;
        }
    }
    // Reading to the end sets eofbit and failbit, and a failed stream does not seek, so the flags
    // are cleared first.
    opFile.clear();
    opFile.seekg(start);
    return found;
}

std::array<std::uint8_t, kOpFileHeaderSize> encodeOpFileHeader(const OpFileHeader& header) {
    std::array<std::uint8_t, kOpFileHeaderSize> bytes{};
    bytes[0] = header.formatByte;
    le::putI32(&bytes[1], header.fileSize);
    le::putF64(&bytes[5], header.plannedSeconds);
    bytes[13] = header.axisMask;
    return bytes;
}

void appendOp(std::vector<std::uint8_t>& out, const Op& op) {
    // One buffer holds the code byte and the largest operand block; only 1 + operandSize bytes of
    // it are appended, so an unknown code writes just its code byte.
    std::array<std::uint8_t, 1 + kNonContinuousMoveOperandSize> bytes{};
    bytes[0] = op.code;
    std::uint8_t* operands = bytes.data() + 1;
    switch (op.code) {
        case OpNonContinuousMove:
            operands[0] = op.move.which;
            for (int axis = 0; axis < kMotionAxes; ++axis)
                le::putF64(operands + 1 + 8 * axis, op.move.endp[static_cast<std::size_t>(axis)]);
            le::putF64(operands + 33, op.move.dist);
            le::putF64(operands + 41, op.move.vel);
            break;
        case OpSpindle:
        case OpOutputs:
        case OpToolChange:
            operands[0] = static_cast<std::uint8_t>(op.value);
            break;
        case OpDwell:
            le::putI16(operands, static_cast<std::int16_t>(op.value));
            break;
        case OpContinuousBlock:
        case OpSpindleRpm:
            le::putI32(operands, op.value);
            break;
        default:
            break;
    }
    out.insert(out.end(), bytes.begin(),
               bytes.begin() + static_cast<std::ptrdiff_t>(1 + operandSize(op.code)));
}

Op nonContinuousMoveOp(const NonContinuousMove& move) {
    Op op;
    op.code = OpNonContinuousMove;
    op.move = move;
    return op;
}

Op valueOp(OpCode code, std::int32_t value) {
    Op op;
    op.code = code;
    op.value = value;
    return op;
}

}  // namespace vantor
