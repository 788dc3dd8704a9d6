#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace vantor {

// A file's last change as the operator's calendar reads it (local time, whole seconds); nothing
// when the file is missing.
std::optional<CalendarTime> fileTimeOf(const std::filesystem::path& file);

// Dates a file at `time` (local); false when it cannot. Tests use it to age programs.
bool setFileTime(const std::filesystem::path& file, const CalendarTime& time);

// How far `earlier` lies before `later`: on an earlier calendar day, earlier the same day by at
// least a second, or not earlier at all.
enum class DateOrder { EarlierDay, EarlierSecond, NotEarlier };
DateOrder compareDates(const CalendarTime& earlier, const CalendarTime& later);

// Whether a part program's preprocessed files may be run.
enum class PreprocessedState {
    Current,         // the op file is as new as the program
    Missing,         // not a part program, or no op file
    Stale,           // the op file is older than the program
    ProgramInFuture  // the program is dated after now: its date cannot be trusted
};
struct PreprocessedCheck {
    PreprocessedState state = PreprocessedState::Missing;
    bool olderByDays = false;  // Stale: by calendar days (else by seconds)
};

// Compares the program's date with its op file's and with `now`.
PreprocessedCheck checkPreprocessed(const std::string& programPath, const CalendarTime& now);

}  // namespace vantor
