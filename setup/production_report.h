#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

// A calendar date as the reports page compares them.
struct ReportDate {
    int year = 0;
    int month = 0;
    int day = 0;
    friend auto operator<=>(const ReportDate&, const ReportDate&) = default;
};

// A date typed by the operator: month, day and year separated by "/", "-" or "." (the log's
// own order), or year-month-day. Nothing that is not a day of the calendar is a date.
std::optional<ReportDate> parseReportDate(std::string_view text);
// The form the page writes dates back in, the log's own: "MM-DD-YYYY".
std::string formatReportDate(const ReportDate& date);

// The NC file filter as the page uses it: trimmed, upper case, without ".NC" or ".NCD".
std::string normalisedProgramFilter(std::string_view text);

// What the reports page shows for one reading of the log.
struct ProductionReport {
    std::vector<std::string> production;  // run starts and ends, each end followed by "-"
    std::vector<std::string> errors;      // error blocks: the dated line, then indented lines
    int completedRuns = 0;
    int abortedRuns = 0;
    double completedSeconds = 0;
    double abortedSeconds = 0;
};

// Reads the event log's text: every run started between the two dates (inclusive) and, when
// `program` (normalised) is not empty, of that program only, how it ended and how long it took;
// and every error block. A run still open when another starts is forgotten (its clock restarts).
ProductionReport readProductionReport(std::string_view logText, const ReportDate& from,
                                      const ReportDate& to, std::string_view program);

// The same for the log file; a log that cannot be read gives an empty report.
ProductionReport readProductionReportFile(const std::filesystem::path& log, const ReportDate& from,
                                          const ReportDate& to, std::string_view program);

// A duration as "hh:mm:ss"; whole days are dropped.
std::string formatRunTime(double seconds);

}  // namespace vantor
