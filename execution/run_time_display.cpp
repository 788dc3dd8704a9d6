/*
 * Fills the second status line with an estimated run time taken from the program's op file. The
 * line is cleared first and stays blank when the program has no base name, the op file is missing
 * or older than the program, or its header cannot be read. The time is shown as hours, minutes and
 * seconds within one day.
 */
#include "execution/run_time_display.h"

#include <cstdio>
#include <fstream>

#include "execution/program_dates.h"
#include "program_files/op_file.h"
#include "program_files/program_files.h"
#include "program_files/run_time_estimate.h"

namespace vantor {

std::string runTimeText(long seconds) {
    // The double modulo keeps negative counts in 0..86399: -1 becomes 86399 and shows 23:59:59,
    // and 90061 (one day plus 3661) shows 01:01:01.
    const long ofDay = ((seconds % 86400) + 86400) % 86400;
    char text[32];
    std::snprintf(text, sizeof text, "Run time: %02ld:%02ld:%02ld", ofDay / 3600, ofDay / 60 % 60,
                  ofDay % 60);
    return text;
}

void showRunTimeEstimate(MainWindowModel& window, const EventLog& log,
                         const std::string& programPath) {
    ControlState& status = window[ctl::kStatusLine2];
    // Cleared before any check, so every early return below leaves the line empty.
    status.caption.clear();
    log.logEvent("before get fl filetime");
    const std::optional<CalendarTime> program = fileTimeOf(programPath);
    log.logEvent("got fl filetime");
    const std::optional<std::string> base = programBaseName(programPath);
    if (!base) return;
    const std::string opPath = programFileNames(*base).opFile;
    const std::optional<CalendarTime> opFile = fileTimeOf(opPath);
    if (!opFile) return;
    // A program without a file time does not stop the estimate; only an op file older than the
    // program does.
    if (program && compareDates(*opFile, *program) != DateOrder::NotEarlier) return;
    std::ifstream in(opPath, std::ios::binary);
    const std::optional<OpFileHeader> header = readOpFileHeader(in);
    if (!header) return;
    // The estimate reads on from the same stream, just after the header was read.
    status.caption = runTimeText(estimateRunSeconds(in, header->axisMask));
    status.foreground = kBlack;
}

}  // namespace vantor
