/*
 * Converts file modification times to local calendar time and back, and orders two such times by
 * calendar day, then by second of day. checkPreprocessed builds on that: it needs the program's
 * base name, the op file's time and the program's time, and any of these missing leaves the state
 * Missing. A program dated after now is flagged before the op file is weighed against it.
 */
#include "execution/program_dates.h"

#include <chrono>
#include <ctime>
#include <tuple>

#include "program_files/program_files.h"

namespace vantor {

namespace {

// A tuple of references compares year, then month, then day.
auto dayOf(const CalendarTime& t) {
    return std::tie(t.year, t.month, t.day);
}
int secondOfDay(const CalendarTime& t) {
    return t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace

std::optional<CalendarTime> fileTimeOf(const std::filesystem::path& file) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    const auto system = std::chrono::file_clock::to_sys(written);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
    std::tm local{};
    // localtime_r returns null when the seconds cannot be turned into local time.
    if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
    return CalendarTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                        local.tm_hour,        local.tm_min,     local.tm_sec};
}

bool setFileTime(const std::filesystem::path& file, const CalendarTime& time) {
    std::tm local{};
    local.tm_year = time.year - 1900;
    local.tm_mon = time.month - 1;
    local.tm_mday = time.day;
    local.tm_hour = time.hour;
    local.tm_min = time.minute;
    local.tm_sec = time.second;
    // A value of -1 lets mktime work out whether daylight time applies.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    // mktime returns -1 for a time it cannot represent.
    if (seconds == -1) return false;
    const auto system = std::chrono::system_clock::from_time_t(seconds);
    std::error_code error;
    std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(system), error);
    return !error;
}

DateOrder compareDates(const CalendarTime& earlier, const CalendarTime& later) {
    // The calendar day decides first, so 23:59:59 one day against 00:00:00 the next counts as
    // EarlierDay though a second apart.
    if (dayOf(earlier) < dayOf(later)) return DateOrder::EarlierDay;
    if (dayOf(earlier) == dayOf(later) && secondOfDay(earlier) < secondOfDay(later))
        return DateOrder::EarlierSecond;
    return DateOrder::NotEarlier;
}

PreprocessedCheck checkPreprocessed(const std::string& programPath, const CalendarTime& now) {
    PreprocessedCheck check;
    const std::optional<std::string> base = programBaseName(programPath);
    if (!base) return check;
    const std::optional<CalendarTime> opFile = fileTimeOf(programFileNames(*base).opFile);
    if (!opFile) return check;
    const std::optional<CalendarTime> program = fileTimeOf(programPath);
    if (!program) return check;
    // This is true whenever now lies before the program's date, by a day or by seconds.
    if (compareDates(now, *program) != DateOrder::NotEarlier) {
        check.state = PreprocessedState::ProgramInFuture;
        return check;
    }
    const DateOrder order = compareDates(*opFile, *program);
    // An op file from the same second as the program counts as Current.
    check.state =
        order == DateOrder::NotEarlier ? PreprocessedState::Current : PreprocessedState::Stale;
    check.olderByDays = order == DateOrder::EarlierDay;
    return check;
}

}  // namespace vantor
