/*
 * Tests the operator's notes on two levels. parseNotes turns text of bracketed headers into
 * NotesRecord rows holding a name, a line count and text, and notesFileText writes rows back; the
 * round-trip tests pin both down. openNotes looks for the notes file beside the current part
 * program, falling back to a default.opn template when none exists. The onNotes hook stands in for
 * the notes window: it receives a NotesSession whose records it can edit. Nothing reaches
 * bracket.opn unless save() is called, and a failed read, copy or save reaches the operator as a
 * message while the file on disk stays as it was.
 */
#include "execution/operator_notes.h"

#include <gtest/gtest.h>

#include "execution/current_program.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/program_fixture.h"

namespace vantor {
namespace {

using test::readText;
using test::writeText;

// Two headers and a lone '[' that closes the last record; neither header has any text lines under
// it.
const std::string kTwoRecordTemplate = "[Fixture]2\r\n[Tools]1\r\n[";

TEST(NotesFile, TwoRecordTemplateGivesTwoRowsAndSavesBackUnchanged) {
    const std::vector<NotesRecord> rows = parseNotes(kTwoRecordTemplate);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (NotesRecord{"Fixture", 2, ""}));
    EXPECT_EQ(rows[1], (NotesRecord{"Tools", 1, ""}));
    // The height grows with the record's line count: two lines give 660 twips against 360 for one.
    EXPECT_DOUBLE_EQ(rows[0].heightTwips(), 660);
    EXPECT_DOUBLE_EQ(rows[1].heightTwips(), 360);
    const std::string saved = notesFileText(rows);
    // Each record saves as its header, CRLF, its text, CRLF, so a record with empty text leaves a
    // blank line before the next '['.
    EXPECT_EQ(saved, "[Fixture]2\r\n\r\n[Tools]1\r\n\r\n[");
    // The blank lines read back as empty text, so parsing the saved form and saving it again gives
    // the same bytes.
    EXPECT_EQ(parseNotes(saved), rows);
    EXPECT_EQ(notesFileText(parseNotes(saved)), saved);
}

TEST(NotesFile, ReadsTextLinesCommentsAndOddHeaders) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<NotesRecord> rows;
    };
    // Lines before the first '[' are comments and never become rows. Inside a record every line is
    // text, even one starting with '*' or holding a '[' past its start. A header with a missing or
    // non-numeric count reads as 0 lines, and LF line ends read in but are stored as CRLF. A file
    // without its closing '[' still keeps its last record, and empty text gives no rows.
    const Case cases[] = {
        {"comments at the top stay out of the table",
         "* shop template\r\n*second comment\r\n[Fixture]1\r\nvice\r\n[",
         {{"Fixture", 1, "vice"}}},
        {"a '[' inside a note line stays text",
         "[Tools]2\r\nT1 [6 mm] end mill\r\nT2 drill\r\n[",
         {{"Tools", 2, "T1 [6 mm] end mill\r\nT2 drill"}}},
        {"a '*' line inside a record is text", "[A]1\r\n* careful\r\n[", {{"A", 1, "* careful"}}},
        {"no number after ']' shows no lines",
         "[Setup]x\r\n[Tools]\r\n[",
         {{"Setup", 0, ""}, {"Tools", 0, ""}}},
        {"LF line ends read alike", "[A]3\nline 1\nline 2\n[", {{"A", 3, "line 1\r\nline 2"}}},
        {"a file cut short of its closing '[' keeps its last record",
         "[A]1\r\none\r\n[B]1\r\ntwo\r\n",
         {{"A", 1, "one"}, {"B", 1, "two"}}},
        {"empty file", "", {}},
    };
    // The case name goes into the failure message, so a failing case is found without counting
    // entries.
    for (const Case& c : cases)
        EXPECT_EQ(parseNotes(c.text), c.rows) << c.name;
}

TEST(NotesFile, SavedTextReadsBackTheSame) {
    const std::vector<NotesRecord> rows{
        {"Fixture", 2, "vice jaws\r\nstop at X0"},
        {"Tools", 1, "[T1] is a note line, not a record"},
        {"Empty", 3, ""},
        {"Ends in a break", 1, "line\r\n"},
    };
    // Text that begins with '[' is the one case here that does not come back unchanged.
    const std::vector<NotesRecord> back = parseNotes(notesFileText(rows));
    ASSERT_EQ(back.size(), rows.size());
    EXPECT_EQ(back[0], rows[0]);
    // A line starting with "[" would read as a new record: it is kept as text behind a blank.
    EXPECT_EQ(back[1].text, " [T1] is a note line, not a record");
    EXPECT_EQ(back[2], rows[2]);
    // Text ending in a line break keeps that break, and a record with a count but no text stays
    // empty.
    EXPECT_EQ(back[3], rows[3]);
}

// Each test gets bracket.nc made the current program before its body runs, so the notes file in
// play is bracket.opn in the same folder.
class OpenNotesTest : public test::ProgramFixture {
  protected:
    std::filesystem::path part;

    void SetUp() override {
        useFakeCard = true;
        part = folder / "bracket.nc";
        writeText(part, "G0 X1\n");
        make();
        setCurrentProgram(program->run, program->mainWindow, part.string());
    }
};

TEST_F(OpenNotesTest, NewProgramStartsFromTheTemplateAndSavesBesideIt) {
    writeText(folder / "default.opn", "* shop template\r\n" + kTwoRecordTemplate);
    std::vector<NotesRecord> shown;
    std::string caption;
    // Edits made through records() are what save() writes; without a save they are dropped.
    programWindows.onNotes = [&](NotesSession& notes) {
        shown = notes.records();
        caption = notes.caption();
        notes.records()[1].text = "T1 6 mm end mill";
        EXPECT_TRUE(notes.save());
    };
    program->notes.openNotes();
    EXPECT_EQ(programWindows.notesShown, 1);
    EXPECT_EQ(caption, "Operator's NOTES - bracket.nc");
    EXPECT_EQ(shown, parseNotes(kTwoRecordTemplate));
    // The Fixture record's empty text still takes a line of its own, and nothing follows the final
    // '['.
    EXPECT_EQ(readText(folder / "bracket.opn"),
              "[Fixture]2\r\n\r\n[Tools]1\r\nT1 6 mm end mill\r\n[");
    EXPECT_TRUE(logHas("new notes file"));
    EXPECT_TRUE(logHas("notes done"));

    // The second time the program's own notes are read.
    programWindows.onNotes = [&](NotesSession& notes) { shown = notes.records(); };
    program->notes.openNotes();
    EXPECT_EQ(shown[1].text, "T1 6 mm end mill");
    // The second open finds bracket.opn in place and logs a line ending in " notes" for it.
    EXPECT_NE(logText().find(" notes\r\n"), std::string::npos);
    // The template is only read from, never written, even after the program's notes are saved.
    EXPECT_EQ(readText(folder / "default.opn"), "* shop template\r\n" + kTwoRecordTemplate);
}

TEST_F(OpenNotesTest, WithoutATemplateTheTableIsEmptyAndSavingCreatesTheFile) {
    programWindows.onNotes = [](NotesSession& notes) {
        EXPECT_TRUE(notes.records().empty());
        EXPECT_TRUE(notes.save());
    };
    program->notes.openNotes();
    // With no records the saved file is only the closing '['.
    EXPECT_EQ(readText(folder / "bracket.opn"), "[");
}

// A template that cannot be copied (a folder of that name, here) leaves the table empty, as
// without one, and the operator learns why instead of finding the shop's template missing.
TEST_F(OpenNotesTest, ATemplateThatCannotBeCopiedIsToldAndTheTableStartsEmpty) {
    std::filesystem::create_directory(folder / "default.opn");
    programWindows.onNotes = [](NotesSession& notes) { EXPECT_TRUE(notes.records().empty()); };
    program->notes.openNotes();
    EXPECT_EQ(programWindows.notesShown, 1);
    ASSERT_EQ(operatorMessages().size(), 1u);
    EXPECT_NE(operatorMessages()[0].find("The notes template was not copied"), std::string::npos)
        << operatorMessages()[0];
    // A failed copy writes nothing, and with no save the program's notes file never appears.
    EXPECT_FALSE(std::filesystem::exists(folder / "bracket.opn"));
}

TEST_F(OpenNotesTest, CancelLeavesTheFileAsItWas) {
    writeText(folder / "bracket.opn", "[A]1\r\nkeep\r\n[");
    // No save() here, so the changed text must not reach the file.
    programWindows.onNotes = [](NotesSession& notes) { notes.records()[0].text = "changed"; };
    program->notes.openNotes();
    EXPECT_EQ(readText(folder / "bracket.opn"), "[A]1\r\nkeep\r\n[");
}

TEST_F(OpenNotesTest, AFailedSaveTellsTheOperatorAndKeepsTheOldFile) {
    const std::string old = "[A]1\r\nkeep\r\n[";
    writeText(folder / "bracket.opn", old);
    bool saved = true;
    programWindows.onNotes = [&](NotesSession& notes) {
        // 4000 bytes of text under a 1000-byte file size limit make the write fail partway; the
        // old notes must still read back whole.
        notes.records()[0].text = std::string(4000, 'x');
        test::FileSizeLimit limit(1000);
        saved = notes.save();
    };
    program->notes.openNotes();
    EXPECT_FALSE(saved);
    EXPECT_EQ(readText(folder / "bracket.opn"), old);
    ASSERT_EQ(operatorMessages().size(), 1u);
    EXPECT_NE(operatorMessages()[0].find("not saved"), std::string::npos);
}

TEST_F(OpenNotesTest, NothingHappensWithoutAnExistingPartProgram) {
    // Three paths that must show nothing: no path, a part file that does not exist, and an
    // existing file that is not a part program. readme.txt is rewritten on each pass so that it
    // exists.
    for (const std::string& path :
         {std::string(), (folder / "gone.nc").string(), (folder / "readme.txt").string()}) {
        writeText(folder / "readme.txt", "x");
        setCurrentProgram(program->run, program->mainWindow, path);
        program->notes.openNotes();
    }
    EXPECT_EQ(programWindows.notesShown, 0);
    // Not even a log line mentioning notes is written.
    EXPECT_FALSE(logHas("notes"));
}

TEST_F(OpenNotesTest, UnreadableNotesAreNotOpenedSoASaveCannotWipeThem) {
    // A folder named bracket.opn cannot be read as a file. Showing an empty table there would let
    // a save replace the notes, so the window is not shown at all.
    std::filesystem::create_directories(folder / "bracket.opn");
    program->notes.openNotes();
    EXPECT_EQ(programWindows.notesShown, 0);
    ASSERT_EQ(operatorMessages().size(), 1u);
    EXPECT_NE(operatorMessages()[0].find("cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace vantor
