/*
 * Tests the text listing of op files. opListingLine renders one op as a labelled line,
 * opListingText lists a stream one op per line up to the end, and dumpOpFile writes the listing of
 * a program's op file beside it and asks a SystemEditor to open the result. RecordingSystemEditor
 * records the paths it is asked to open and, after refuseWith, fails with that reason.
 */
#include "program_files/op_listing.h"

#include <sstream>

#include <gtest/gtest.h>

#include "testing/system_editor_recorder.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

TEST(OpListing, EachOpIsListedWithItsLabelAndOperands) {
    NonContinuousMove move;
    move.which = 7;
    move.endp = {1.5, -2, 0.25, 0};
    move.dist = 2.5;
    move.vel = 3.3333333333333335;
    struct Case {
        Op op;
        const char* line;
    };
    // Labels carry the code in decimal except spindle rpm, labelled OP BB; the move line has a
    // space before the comma after endp(3), and doubles print with enough digits to read back
    // exactly.
    const Case cases[] = {
        {nonContinuousMoveOp(move),
         "OP0:NONCM, which=7, endp(0)=1.5, endp(1)=-2, endp(2)=0.25, endp(3)=0 , dist=2.5, "
         "vel=3.3333333333333335"},
        {valueOp(OpSpindle, 1), "OP5:spindle,1"},
        {valueOp(OpOutputs, 129), "OP6:outputs,129"},
        {valueOp(OpToolChange, 0), "OP7:toolchange,0"},
        {valueOp(OpMiscPause, 0), "OP8:misc pause"},
        {valueOp(OpDwell, -150), "OP9:dwell,-150"},
        {valueOp(OpContinuousBlock, 6000), "OP16:CMRUN, size=6000"},
        {valueOp(OpSpindleRpm, 12000), "OP BB:spinrpm,12000"},
        {valueOp(OpEndOfProgram, 0), "OP255:EOF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(opListingLine(c.op), c.line);
}

TEST(OpListing, StopsAtTheEndOpOrThePhysicalEnd) {
    std::vector<std::uint8_t> bytes;
    appendOp(bytes, valueOp(OpSpindle, 1));
    bytes.push_back(3);  // an unknown code lists nothing
    appendOp(bytes, valueOp(OpDwell, 2));
    std::istringstream withoutEnd(std::string(bytes.begin(), bytes.end()));
    // Without an end op the listing stops at the physical end and adds no EOF line.
    EXPECT_EQ(opListingText(withoutEnd), "OP5:spindle,1\nOP9:dwell,2\n");

    appendOp(bytes, valueOp(OpEndOfProgram, 0));
    appendOp(bytes, valueOp(OpSpindle, 0));
    std::istringstream withEnd(std::string(bytes.begin(), bytes.end()));
    // The end op is listed, but the spindle op after it is not.
    EXPECT_EQ(opListingText(withEnd), "OP5:spindle,1\nOP9:dwell,2\nOP255:EOF\n");
}

TEST(OpListing, DumpWritesTheListingBesideTheProgramAndOpensIt) {
    test::TempFolder folder;
    // Fourteen zero bytes fill the header, which the listing skips, so only the two ops appear.
    std::vector<std::uint8_t> bytes(14, 0);
    appendOp(bytes, valueOp(OpToolChange, 2));
    appendOp(bytes, valueOp(OpEndOfProgram, 0));
    test::writeBytes(folder / "bracket.BRK", bytes);

    RecordingSystemEditor editor;
    // The program is named by its .nc path; the op file read is the .BRK and the listing written
    // is the .DBBRK of the same base.
    EXPECT_TRUE(dumpOpFile((folder / "bracket.nc").string(), editor).succeeded());
    EXPECT_EQ(test::readText(folder / "bracket.DBBRK"), "OP7:toolchange,2\nOP255:EOF\n");
    ASSERT_EQ(editor.opened().size(), 1u);
    EXPECT_EQ(editor.opened()[0], folder / "bracket.DBBRK");
}

TEST(OpListing, DumpReportsWhatIsMissing) {
    test::TempFolder folder;
    RecordingSystemEditor editor;
    // Fails when no .BRK exists and when the path has no program extension, and opens no editor in
    // either case.
    EXPECT_TRUE(dumpOpFile((folder / "bracket.nc").string(), editor).failed());
    EXPECT_TRUE(dumpOpFile((folder / "bracket.txt").string(), editor).failed());
    EXPECT_TRUE(editor.opened().empty());

    test::writeBytes(folder / "bracket.BRK", std::vector<std::uint8_t>(14, 0));
    // With the .BRK present, the editor's refusal reason is passed back as the dump's reason.
    editor.refuseWith("no editor");
    EXPECT_EQ(dumpOpFile((folder / "bracket.nc").string(), editor).reason(), "no editor");
}

}  // namespace
}  // namespace vantor
