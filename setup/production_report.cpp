/*
 * Turns the event log's text into a production report. A Reader walks the lines once. Each ERROR
 * line and its message block go to the errors list. Each START line that passes the date range and
 * program filter is paired with the next passing RESET, ABORT, interface exit or END line, which
 * counts the run and adds its duration from the two timestamps. The date helpers parse and check
 * the "MM-DD-YYYY hh:mm:ss" at the start of a line; the public functions parse and format operator
 * dates and durations and normalise the program filter.
 */
#include "setup/production_report.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/number_format.h"

namespace vantor {

namespace {

// Columns of a log line (0-based here): date 0..9, time 11..18, text from 20, the run's
// keyword at 20 and its program from 26.
constexpr std::size_t kTextColumn = 20;
constexpr std::size_t kProgramColumn = 26;

bool digitsOnly(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// Takes every character as a digit, so callers check digitsOnly first: "07" gives 7.
int toNumber(std::string_view s) {
    int value = 0;
    for (char c : s)
        value = value * 10 + (c - '0');
    return value;
}

bool leapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool validDate(const ReportDate& d) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Years run 1..9999, and February gets a 29th day only in leap years, so 2000-02-29 passes and
    // 1900-02-29 fails.
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    const int days = kDays[d.month - 1] + (d.month == 2 && leapYear(d.year) ? 1 : 0);
    return d.day <= days;
}

// Days since a fixed day, for differences.
long dayNumber(const ReportDate& d) {
    // Counts years from March so that a leap day ends its year; 2024-02-29 and 2024-03-01 give
    // 8765 and 8766 days into their 400-year era, one apart.
    const int y = d.month <= 2 ? d.year - 1 : d.year;
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int mp = (d.month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + d.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097L + doe;
}

// "MM-DD-YYYY" at the start of a log line.
std::optional<ReportDate> lineDate(std::string_view line) {
    // The dashes at 2 and 5 are checked before month 0..1, day 3..4 and year 6..9 are read.
    if (line.size() < 10 || line[2] != '-' || line[5] != '-') return std::nullopt;
    const std::string_view mm = line.substr(0, 2), dd = line.substr(3, 2), yy = line.substr(6, 4);
    if (!digitsOnly(mm) || !digitsOnly(dd) || !digitsOnly(yy)) return std::nullopt;
    ReportDate d{toNumber(yy), toNumber(mm), toNumber(dd)};
    if (!validDate(d)) return std::nullopt;
    return d;
}

// Seconds of "MM-DD-YYYY hh:mm:ss" from a fixed day.
std::optional<double> lineTime(std::string_view line) {
    const auto date = lineDate(line);
    if (!date || line.size() < 19 || line[10] != ' ' || line[13] != ':' || line[16] != ':')
        return std::nullopt;
    const std::string_view h = line.substr(11, 2), m = line.substr(14, 2), s = line.substr(17, 2);
    if (!digitsOnly(h) || !digitsOnly(m) || !digitsOnly(s)) return std::nullopt;
    const int hours = toNumber(h), minutes = toNumber(m), seconds = toNumber(s);
    if (hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
    // Whole seconds counted from the day number, so the difference of two lines spans midnight and
    // month ends.
    return static_cast<double>(dayNumber(*date)) * 86400.0 + hours * 3600.0 + minutes * 60.0 +
           seconds;
}

std::string_view column(std::string_view line, std::size_t from, std::size_t count) {
    // A line too short for the column gives an empty view, so keyword tests on short lines simply
    // fail.
    if (from >= line.size()) return {};
    return line.substr(from, count);
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

class Reader {
  public:
    Reader(const ReportDate& from, const ReportDate& to, std::string_view program)
        : from_(from), to_(to), program_(program) {}

    void read(std::string_view text) {
        std::size_t at = 0;
        while (at < text.size()) {
            std::string_view line = nextLine(text, at);
            // An error line is never passed to runLine, so it neither opens nor closes a run.
            if (column(line, kTextColumn, 5) == "ERROR") {
                report.errors.emplace_back(line);
                readErrorBlock(text, at);
                continue;
            }
            runLine(line);
        }
    }

    ProductionReport report;

  private:
    static std::string_view nextLine(std::string_view text, std::size_t& at) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // A last line without a newline sets at to text.size()+1, which ends the callers' loops;
        // dropping a trailing "\r" lets CRLF logs compare.
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

    // The message lines after "ERROR:", up to the empty line that ends them (or "END ERROR").
    void readErrorBlock(std::string_view text, std::size_t& at) {
        while (at < text.size()) {
            const std::size_t lineStart = at;
            std::string_view line = nextLine(text, at);
            // The empty line that ends the block is consumed.
            if (line.empty()) return;
            if (column(line, kTextColumn, 9) == "END ERROR") {
                at = lineStart;  // the entry itself is an ordinary line
                return;
            }
            // Twenty spaces line the message text up under the dated line's text column.
            report.errors.push_back(std::string(20, ' ') + std::string(line));
        }
    }

    bool passes(std::string_view line) const {
        const auto date = lineDate(line);
        // Dates compare by year, then month, then day, in member order; both bounds are inclusive.
        if (!date || *date < from_ || to_ < *date) return false;
        if (program_.empty()) return true;
        // The filter is compared followed by ".", so PART matches PART.NC but not PART2.NC.
        return upper(column(line, kProgramColumn, program_.size() + 1)) == program_ + ".";
    }

    void runLine(std::string_view line) {
        const std::string_view keyword = column(line, kTextColumn, 5);
        // A passing START opens a run and replaces the start time of any run still open; a START
        // outside the filter leaves an open run as it was.
        if (keyword == "START" && passes(line)) {
            report.production.emplace_back(line);
            runStart_ = lineTime(line);
            runOpen_ = true;
            return;
        }
        // Ends of runs that never opened are not counted.
        if (!runOpen_) return;
        if ((keyword == "RESET" || keyword == "ABORT" ||
             column(line, kTextColumn, 14) == "interface exit") &&
            passes(line)) {
            closeRun(line, report.abortedRuns, report.abortedSeconds);
            return;
        }
        // The keyword field is five columns wide, so END is matched with its two trailing spaces.
        if (keyword == "END  " && passes(line))
            closeRun(line, report.completedRuns, report.completedSeconds);
    }

    void closeRun(std::string_view line, int& count, double& seconds) {
        report.production.emplace_back(line);
        report.production.emplace_back("-");
        ++count;
        // A run whose start or end time cannot be read counts, without a duration.
        const auto end = lineTime(line);
        if (runStart_ && end) seconds += *end - *runStart_;
        runOpen_ = false;
    }

    ReportDate from_;
    ReportDate to_;
    std::string program_;
    bool runOpen_ = false;
    std::optional<double> runStart_;
};

}  // namespace

std::optional<ReportDate> parseReportDate(std::string_view text) {
    const std::string t = trimmed(text);
    // Starts with one empty part, and each separator opens another: "3/7/24" gives 3, 7 and 24,
    // while "3//24" gives an empty part that digitsOnly rejects.
    std::vector<std::string> parts(1);
    for (char c : t) {
        if (c == '/' || c == '-' || c == '.') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    if (parts.size() != 3 || !std::all_of(parts.begin(), parts.end(), [](const std::string& p) {
            return digitsOnly(p) && p.size() <= 4;
        }))
        return std::nullopt;
    ReportDate d;
    // A four-digit first part means year-month-day. Otherwise the order is month-day-year, where a
    // two-digit year means 20xx: "3/7/24" is 2024-03-07.
    if (parts[0].size() == 4) {
        d = {toNumber(parts[0]), toNumber(parts[1]), toNumber(parts[2])};
    } else {
        if (parts[2].size() != 4 && parts[2].size() != 2) return std::nullopt;
        int year = toNumber(parts[2]);
        if (parts[2].size() == 2) year += 2000;
        d = {year, toNumber(parts[0]), toNumber(parts[1])};
    }
    if (!validDate(d)) return std::nullopt;
    return d;
}

std::string formatReportDate(const ReportDate& d) {
    char text[16];
    // Zero-padded: 2024-03-07 gives "03-07-2024".
    std::snprintf(text, sizeof(text), "%02d-%02d-%04d", d.month, d.day, d.year);
    return text;
}

std::string normalisedProgramFilter(std::string_view text) {
    std::string name = upper(trimmed(text));
    // At most one extension is removed: "part.nc.nc " becomes PART.NC.
    for (std::string_view extension : {".NCD", ".NC"}) {
        if (name.size() >= extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
            name.resize(name.size() - extension.size());
            break;
        }
    }
    return name;
}

ProductionReport readProductionReport(std::string_view logText, const ReportDate& from,
                                      const ReportDate& to, std::string_view program) {
    Reader reader(from, to, program);
    reader.read(logText);
    return std::move(reader.report);
}

ProductionReport readProductionReportFile(const std::filesystem::path& log, const ReportDate& from,
                                          const ReportDate& to, std::string_view program) {
    std::ifstream in(log, std::ios::binary);
    // Binary mode keeps "\r" bytes for nextLine to strip.
    if (!in) return {};
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return readProductionReport(text, from, to, program);
}

std::string formatRunTime(double seconds) {
    // Negative durations count as 0, rounding is to whole seconds, and whole days drop: 90061.4 s
    // becomes 3661 s, shown as "01:01:01".
    const long total = std::lround(std::max(0.0, seconds)) % 86400;
    char text[16];
    std::snprintf(text, sizeof(text), "%02ld:%02ld:%02ld", total / 3600, (total / 60) % 60,
                  total % 60);
    return text;
}

}  // namespace vantor
