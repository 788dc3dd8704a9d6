#include "execution/operator_notes.h"

#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "execution/current_program.h"
#include "platform/atomic_file.h"
#include "program_files/program_files.h"

namespace vantor {

namespace {

// The file's lines without their line ends; a last line without a line end counts too.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The leading whole number of `text` (after blanks), 0 when there is none.
int leadingInteger(std::string_view text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) return 0;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long>(value * 10 + (text[i] - '0'), std::numeric_limits<int>::max());
    return static_cast<int>(negative ? -value : value);
}

std::optional<std::string> readWhole(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

}  // namespace

std::vector<NotesRecord> parseNotes(std::string_view text) {
    const std::vector<std::string> lines = splitLines(text);
    std::vector<NotesRecord> records;
    bool lastIsClosingMark = false;
    std::size_t i = 0;
    while (i < lines.size()) {
        const std::string& header = lines[i++];
        if (!header.empty() && header[0] == '*') continue;
        std::string_view body(header);
        if (!body.empty() && body[0] == '[') body.remove_prefix(1);
        const std::size_t close = body.find(']');
        NotesRecord record;
        record.label = std::string(body.substr(0, close));
        record.lines = close == std::string_view::npos ? 0 : leadingInteger(body.substr(close + 1));
        bool firstLine = true;
        while (i < lines.size() && (lines[i].empty() || lines[i][0] != '[')) {
            if (!firstLine) record.text += "\r\n";
            record.text += lines[i++];
            firstLine = false;
        }
        lastIsClosingMark = header == "[" && firstLine;
        records.push_back(std::move(record));
    }
    // The lone "[" that closes the file reads like one more, empty record. Only that one goes:
    // a file cut short of its closing mark keeps its last real record.
    if (lastIsClosingMark) records.pop_back();
    return records;
}

std::string notesFileText(const std::vector<NotesRecord>& records) {
    std::string text;
    for (const NotesRecord& record : records) {
        text += "[" + record.label + "]" + std::to_string(record.lines) + "\r\n";
        const std::vector<std::string> lines = splitLines(record.text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) text += "\r\n";
            if (!lines[i].empty() && lines[i][0] == '[') text += ' ';
            text += lines[i];
        }
        // A text that ends in a line break keeps it as an empty last line.
        if (!record.text.empty() && record.text.back() == '\n') text += "\r\n";
        text += "\r\n";
    }
    text += "[";
    return text;
}

bool NotesSession::save() {
    const std::string text = notesFileText(records_);
    const Outcome written = replaceFileContents(
        file_, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (written.failed()) {
        dialogs_.showOperatorMessage("The notes were not saved:\r\n" + written.reason(),
                                     MessageLevel::Notice);
        return false;
    }
    saved_ = true;
    return true;
}

void OperatorNotes::openNotes() {
    const std::string path = currentProgramPath(run_);
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return;
    const std::optional<std::string> base = programBaseName(path);
    if (!base || windows_ == nullptr) return;
    const std::filesystem::path notesFile = *base + std::string(kNotesExtension);
    if (!std::filesystem::exists(notesFile, error)) {
        log_.logEvent("new notes file");
        // Without a template the program simply has no notes file yet: the table is empty and
        // saving creates the file.
        const std::filesystem::path templateFile = programFolder_ / kNotesTemplateName;
        if (std::filesystem::exists(templateFile, error)) {
            // The table then starts empty, as without a template; the operator learns why.
            const Outcome copied = replaceFileWithCopy(notesFile, templateFile);
            if (copied.failed())
                dialogs_.showOperatorMessage(
                    "The notes template was not copied:\r\n" + copied.reason(),
                    MessageLevel::Notice);
        }
    } else {
        log_.logEvent("notes");
    }
    std::vector<NotesRecord> records;
    if (std::filesystem::exists(notesFile, error)) {
        const std::optional<std::string> text = readWhole(notesFile);
        if (!text) {
            // Opening an unreadable file as an empty table would let a save wipe the notes.
            dialogs_.showOperatorMessage("The notes cannot be read:\r\n" + notesFile.string(),
                                         MessageLevel::Notice);
            return;
        }
        records = parseNotes(*text);
    }
    NotesSession session(notesFile, currentProgramName(run_), std::move(records), dialogs_);
    windows_->showNotes(session);
    log_.logEvent("notes done");
}

}  // namespace vantor
