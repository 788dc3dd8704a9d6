#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace vantor {

// The journal "log.dat" in the program folder: one dated line per entry,
// "MM-DD-YYYY hh:mm:ss text" with CR LF. The production statistics read it back by column
// (date 1..10, time 12..19, text from 21; run-state keywords at 21, program name at 27), so the
// layout never changes with the locale. Each entry opens and closes the file, so others may read
// it anytime.
//
// Logging never interrupts the program, but it does not fail unseen either: every write is
// checked, an entry is written whole or not at all (a full disk never leaves the log ending in
// the middle of one), and the first failure is handed upwards once, so that the operator is
// told, not on every line.
class EventLog {
  public:
    static constexpr const char* kFileName = "log.dat";
    static constexpr const char* kBackupName = "log.bak";
    static constexpr std::uintmax_t kReduceAbove = 1'500'000;  // bytes
    static constexpr std::uintmax_t kReduceCut = 600'001;      // lines ending before this go

    // `loggingDisabled` is asked before every entry (the setup's "Disable Logging").
    EventLog(std::filesystem::path programFolder, Clock& clock,
             std::function<bool()> loggingDisabled);

    // Appends one entry. Line breaks inside `text` become continuation lines without a date.
    void logEvent(std::string_view text) const;

    // An error shown to the operator: "ERROR:", the message lines and an empty line as one
    // entry, then the entry "END ERROR".
    void logErrorBlock(std::string_view message) const;

    // At exit: a log grown past 1,500,000 bytes is copied to "log.bak" and cut to its newest
    // ~900,000 bytes at a line boundary, then "LOGFILE REDUCED" is logged. `showNotice` puts up
    // the main window's "please wait" banner before the work starts.
    void reduceLog(const std::function<void()>& showNotice = {}) const;

    // Told, once per run of the program, the first time the log cannot be written (why, as
    // "Cannot write .../log.dat: No space left on device"). Entries that fail are lost; later
    // ones are tried as usual. The handler must not log (its own entry would fail as well).
    void onFirstWriteFailure(std::function<void(const std::string& reason)> handler) {
        firstWriteFailure_ = std::move(handler);
    }

    std::filesystem::path filePath() const { return folder_ / kFileName; }
    std::filesystem::path backupPath() const { return folder_ / kBackupName; }

    // "MM-DD-YYYY hh:mm:ss " + text with CR LF line ends, as written to the file.
    static std::string formatEntry(const CalendarTime& at, std::string_view text);

  private:
    void writeFailed(const std::string& reason) const;

    std::filesystem::path folder_;
    Clock& clock_;
    std::function<bool()> loggingDisabled_;
    std::function<void(const std::string&)> firstWriteFailure_;
    mutable bool writeFailureTold_ = false;
};

}  // namespace vantor
