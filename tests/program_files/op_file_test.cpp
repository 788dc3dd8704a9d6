/*
 * Tests the op file format. A header from encodeOpFileHeader is followed by op records that
 * appendOp writes and readOp reads one at a time from an istream. Each record starts with a code
 * byte and the code decides how many operand bytes follow; readOp passes over unknown codes and
 * reports OpEndOfProgram once the bytes run out. findMachinePositionMove searches ahead from the
 * stream's current position and leaves that position as it found it.
 */
#include "program_files/op_file.h"

#include <sstream>

#include <gtest/gtest.h>

namespace vantor {
namespace {

// Copies the bytes into a string so they can back an istringstream.
std::string text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// One op of each code, with dwell and spindle-rpm values at sign and range edges and a velocity
// needing every bit of a double, so any lossy round trip would show.
std::vector<Op> everyKindOfOp() {
    NonContinuousMove move;
    move.which = 0x0B;
    move.endp = {1.5, -2.25, 0.125, 90};
    move.dist = 3.75;
    move.vel = 3.3333333333333335;
    return {
        nonContinuousMoveOp(move),    valueOp(OpSpindle, 1),
        valueOp(OpOutputs, 0xA5),     valueOp(OpToolChange, 12),
        valueOp(OpMiscPause, 0),      valueOp(OpDwell, -150),
        valueOp(OpDwell, 32767),      valueOp(OpContinuousBlock, 123456789),
        valueOp(OpSpindleRpm, 18000), valueOp(OpSpindleRpm, -1),
        valueOp(OpEndOfProgram, 0),
    };
}

TEST(OpFile, HeaderReadsBackAndLeavesTheFileAtTheFirstOp) {
    OpFileHeader header;
    header.formatByte = 1;
    // A size above 65535 shows the size field holds more than 16 bits.
    header.fileSize = 70000;
    header.plannedSeconds = 12.5;
    header.axisMask = 0x07;
    std::vector<std::uint8_t> bytes;
    const auto encoded = encodeOpFileHeader(header);
    bytes.assign(encoded.begin(), encoded.end());
    appendOp(bytes, valueOp(OpSpindle, 1));
    ASSERT_EQ(bytes[13], 0x07);  // the axis mask sits at offset 13

    // Reading the spindle op straight after the header shows readOpFileHeader consumed exactly the
    // header, 14 bytes by this layout.
    std::istringstream in(text(bytes));
    const auto read = readOpFileHeader(in);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fileSize, 70000);
    EXPECT_EQ(read->axisMask, 0x07);
    EXPECT_EQ(readOp(in), valueOp(OpSpindle, 1));
}

TEST(OpFile, AShortFileHasNoHeader) {
    // Thirteen bytes stop one short of the axis mask, so the header is incomplete.
    std::istringstream in(std::string(13, '\0'));
    EXPECT_FALSE(readOpFileHeader(in));
}

TEST(OpFile, EveryOpReadsBackAsWritten) {
    std::vector<std::uint8_t> bytes;
    for (const Op& op : everyKindOfOp())
        appendOp(bytes, op);
    std::istringstream in(text(bytes));
    for (const Op& op : everyKindOfOp())
        EXPECT_EQ(readOp(in), op) << int(op.code);
}

TEST(OpFile, RecordSizesMatchTheFormat) {
    struct Case {
        Op op;
        std::size_t size;
    };
    // Sizes include the code byte: a move takes 50 bytes, the pause and end op only their code,
    // dwell 2 operand bytes, and continuous block and spindle rpm 4 each.
    const Case cases[] = {
        {nonContinuousMoveOp({}), 50},      {valueOp(OpSpindle, 0), 2},
        {valueOp(OpOutputs, 0), 2},         {valueOp(OpToolChange, 0), 2},
        {valueOp(OpMiscPause, 0), 1},       {valueOp(OpDwell, 0), 3},
        {valueOp(OpContinuousBlock, 0), 5}, {valueOp(OpSpindleRpm, 0), 5},
        {valueOp(OpEndOfProgram, 0), 1},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        appendOp(bytes, c.op);
        EXPECT_EQ(bytes.size(), c.size) << int(c.op.code);
    }
}

TEST(OpFile, UnknownCodesAreSkippedAsSingleBytes) {
    std::vector<std::uint8_t> bytes;
    appendOp(bytes, valueOp(OpToolChange, 3));
    // The pushed bytes 3, 200 and 1 are codes with no record, so each is passed over alone and 200
    // is taken as a code, not as an operand of 3.
    bytes.push_back(3);
    bytes.push_back(200);
    appendOp(bytes, valueOp(OpDwell, 2));
    bytes.push_back(1);
    appendOp(bytes, valueOp(OpEndOfProgram, 0));
    std::istringstream in(text(bytes));
    EXPECT_EQ(readOp(in), valueOp(OpToolChange, 3));
    EXPECT_EQ(readOp(in), valueOp(OpDwell, 2));
    EXPECT_EQ(readOp(in).code, OpEndOfProgram);
}

TEST(OpFile, ThePhysicalEndReadsAsTheEndOfTheProgram) {
    std::vector<std::uint8_t> bytes;
    appendOp(bytes, valueOp(OpSpindle, 1));
    std::istringstream missingEnd(text(bytes));
    EXPECT_EQ(readOp(missingEnd).code, OpSpindle);
    // Once the bytes run out readOp keeps returning OpEndOfProgram, so callers can loop until that
    // code.
    EXPECT_EQ(readOp(missingEnd).code, OpEndOfProgram);
    EXPECT_EQ(readOp(missingEnd).code, OpEndOfProgram);

    std::vector<std::uint8_t> cut;
    appendOp(cut, nonContinuousMoveOp({}));
    cut.resize(30);  // the move's operands stop half way
    std::istringstream cutShort(text(cut));
    // A record cut short reads as the end rather than as a partial move.
    EXPECT_EQ(readOp(cutShort).code, OpEndOfProgram);
}

TEST(OpFile, TheFirstMachinePositionMoveOfAnAxisIsFoundFromWhereTheFileStands) {
    NonContinuousMove work;
    work.which = 0x04;  // an ordinary move of Z: a work position
    NonContinuousMove zHome;
    // kMachinePositionMove is combined with the axis bits in which; dist carries what
    // machineMoveLine returns.
    zHome.which = kMachinePositionMove | 0x04;
    zHome.dist = 3;  // its G-code line
    NonContinuousMove xyHome = zHome;
    xyHome.which = kMachinePositionMove | 0x03;
    xyHome.dist = 41;
    std::vector<std::uint8_t> bytes;
    for (const Op& op :
         {nonContinuousMoveOp(work), valueOp(OpSpindle, 1), nonContinuousMoveOp(zHome),
          nonContinuousMoveOp(xyHome), valueOp(OpEndOfProgram, 0), nonContinuousMoveOp(zHome)})
        appendOp(bytes, op);
    std::istringstream in(text(bytes));

    struct Case {
        std::uint8_t axes;
        std::optional<long> line;
    };
    // 0x01 skips the Z-only move and finds the X/Y move, 0x03 finds the X/Y move too, and 0x08
    // finds nothing.
    for (const Case& c : {Case{0x04, 3}, Case{0x01, 41}, Case{0x03, 41}, Case{0x08, {}}}) {
        const auto found = findMachinePositionMove(in, c.axes);
        EXPECT_EQ(found ? std::optional<long>(found->machineMoveLine()) : std::nullopt, c.line)
            << static_cast<int>(c.axes);
        EXPECT_EQ(readOp(in), nonContinuousMoveOp(work)) << "the file stays where it stood";
        // Rewinds so each case searches from the start.
        in.seekg(0);
    }
    // Three reads leave the stream at the X/Y move, so the only later Z move lies after
    // OpEndOfProgram, where the search stops.
    readOp(in);
    readOp(in);
    readOp(in);  // past the move of Z
    EXPECT_FALSE(findMachinePositionMove(in, 0x04)) << "nothing after the end of the program";
}

}  // namespace
}  // namespace vantor
