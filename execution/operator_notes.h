#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_log.h"
#include "core/operator_dialogs.h"
#include "core/run_state.h"
#include "execution/program_windows.h"

namespace vantor {

inline constexpr std::string_view kNotesExtension = ".opn";
inline constexpr std::string_view kNotesTemplateName = "default.opn";

// One record of a notes file: a label, the number of text lines its row shows, and the text
// (lines joined with CR LF).
struct NotesRecord {
    std::string label;
    int lines = 0;
    std::string text;

    // The row's height in the notes table, twips.
    double heightTwips() const { return 60 + 300.0 * lines; }
    friend bool operator==(const NotesRecord&, const NotesRecord&) = default;
};

// The notes table's column widths, twips.
inline constexpr double kNotesLabelColumnTwips = 2500;
inline constexpr double kNotesTextColumnTwips = 7500;

// Reads a notes file's text: records "[label]n" each followed by its text lines (up to the next
// line that begins with "["), "*" comment lines before a header skipped, the file closed by a
// lone "[". A header without a number after "]" shows no text lines.
std::vector<NotesRecord> parseNotes(std::string_view text);

// The notes file's text for `records`, read back by parseNotes as the same records. A text line
// that begins with "[" is written with a blank before it, so that it stays text.
std::string notesFileText(const std::vector<NotesRecord>& records);

// The notes dialog while it is open: its table and the file it saves to.
class NotesSession {
  public:
    NotesSession(std::filesystem::path file, std::string programName,
                 std::vector<NotesRecord> records, OperatorDialogs& dialogs)
        : file_(std::move(file)),
          caption_("Operator's NOTES - " + programName),
          records_(std::move(records)),
          dialogs_(dialogs) {}

    const std::string& caption() const { return caption_; }
    const std::filesystem::path& file() const { return file_; }
    std::vector<NotesRecord>& records() { return records_; }

    // "SAVE Changes": writes the table whole beside the old file and renames it over it. False
    // (and the operator told why) when it could not be written; the old file is then untouched
    // and the dialog should stay open, so nothing typed is lost.
    bool save();
    bool saved() const { return saved_; }

  private:
    std::filesystem::path file_;
    std::string caption_;
    std::vector<NotesRecord> records_;
    OperatorDialogs& dialogs_;
    bool saved_ = false;
};

// Operator notes: every part program can carry a notes file beside it (base name + ".opn"),
// started from the template "default.opn" in the program folder.
class OperatorNotes {
  public:
    OperatorNotes(const RunState& run, const EventLog& log, OperatorDialogs& dialogs,
                  ProgramWindows* windows, std::filesystem::path programFolder)
        : run_(run),
          log_(log),
          dialogs_(dialogs),
          windows_(windows),
          programFolder_(std::move(programFolder)) {}

    // Opens the notes dialog for the chosen program. Nothing happens when no part program is
    // chosen or it is not there.
    void openNotes();

  private:
    const RunState& run_;
    const EventLog& log_;
    OperatorDialogs& dialogs_;
    ProgramWindows* windows_;
    std::filesystem::path programFolder_;
};

}  // namespace vantor
