#include "core/event_log.h"

#include <cstdio>
#include <fstream>
#include <span>

#include "platform/atomic_file.h"

namespace vantor {

namespace {

// Every line break of the text becomes CR LF, whichever form the caller used.
std::string withCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

EventLog::EventLog(std::filesystem::path programFolder, Clock& clock,
                   std::function<bool()> loggingDisabled)
    : folder_(std::move(programFolder)),
      clock_(clock),
      loggingDisabled_(std::move(loggingDisabled)) {}

std::string EventLog::formatEntry(const CalendarTime& at, std::string_view text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d %02d:%02d:%02d ", at.month % 100,
                  at.day % 100, at.year % 10000, at.hour % 100, at.minute % 100, at.second % 100);
    return stamp + withCrLf(text) + "\r\n";
}

void EventLog::logEvent(std::string_view text) const {
    if (loggingDisabled_ && loggingDisabled_()) return;
    const Outcome written =
        appendWholeOrNothing(filePath(), bytesOf(formatEntry(clock_.localTime(), text)));
    if (written.failed()) writeFailed(written.reason());
}

void EventLog::writeFailed(const std::string& reason) const {
    if (writeFailureTold_) return;
    writeFailureTold_ = true;  // before the call: the handler's own doings cannot re-enter
    if (firstWriteFailure_) firstWriteFailure_(reason);
}

void EventLog::logErrorBlock(std::string_view message) const {
    std::string entry = "ERROR:\r\n";
    entry += message;
    entry += "\r\n";
    logEvent(entry);
    logEvent("END ERROR");
}

void EventLog::reduceLog(const std::function<void()>& showNotice) const {
    if (loggingDisabled_ && loggingDisabled_()) return;
    std::error_code error;
    const auto size = std::filesystem::file_size(filePath(), error);
    if (error || size <= kReduceAbove) return;
    if (showNotice) showNotice();

    std::filesystem::copy_file(filePath(), backupPath(),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        writeFailed("Cannot write " + backupPath().string() + ": " + error.message());
        return;
    }

    std::ifstream backup(backupPath(), std::ios::binary);
    if (!backup) return;
    std::string kept;
    kept.reserve(static_cast<std::size_t>(size - kReduceCut) + 1024);
    std::string line;
    std::uintmax_t lineEnd = 0;  // bytes read so far, including the line's own end
    bool cutDone = false;
    while (std::getline(backup, line)) {
        lineEnd += line.size() + (backup.eof() ? 0 : 1);
        if (!cutDone) {
            // Lines ending before the cut go, and so does the one that ends at or after it.
            if (lineEnd >= kReduceCut) cutDone = true;
            continue;
        }
        kept += line;
        if (!backup.eof()) kept += '\n';
    }
    // The reduced log replaces the old one whole; "log.bak" holds the full copy meanwhile.
    const Outcome written = replaceFileContents(filePath(), bytesOf(kept));
    if (written.failed()) {
        writeFailed(written.reason());
        return;
    }
    logEvent("LOGFILE REDUCED");
}

}  // namespace vantor
