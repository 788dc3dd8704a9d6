/*
 * Tests building a production report from event-log text. readProductionReport pairs START lines
 * with END, ABORT, RESET or "interface exit" lines within a date range and an optional program
 * filter. It sums the counts and times of completed and aborted runs and lists production lines
 * and multi-line errors. Date parsing and formatting are checked on their own. ReportsPageTest
 * drives the setup dialog's reports page, which reads the log file on a timer tick after the page
 * is chosen.
 */
#include "setup/production_report.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/event_log.h"
#include "tests/setup/setup_fixture.h"

namespace vantor {
namespace {

// Every entry falls in March 2003 and is formatted by EventLog itself, so the parser reads exactly
// what the log writes.
std::string entry(int day, int hour, int minute, int second, const std::string& text) {
    return EventLog::formatEntry(CalendarTime{2003, 3, day, hour, minute, second}, text);
}

// Together these cover the whole month, so only the entries' text decides what counts.
constexpr ReportDate kMarch1{2003, 3, 1};
constexpr ReportDate kMarch31{2003, 3, 31};

TEST(ProductionReport, StartAndEndOfAPartGiveOneCompletedJobAndItsTime) {
    const std::string log =
        entry(5, 9, 0, 0, "INTERFACE START 12") + entry(5, 10, 0, 0, "START PARTA.NC") +
        entry(5, 10, 12, 30, "jog stop button") + entry(5, 11, 30, 15, "END   PARTA.NC");
    // Only the START and END lines make a run: 10:00:00 to 11:30:15 is 1 h 30 min 15 s. The
    // INTERFACE START and jog stop lines are left out, and the production list closes the run with
    // a "-" line.
    const ProductionReport r = readProductionReport(log, kMarch1, kMarch31, "");
    EXPECT_EQ(r.completedRuns, 1);
    EXPECT_EQ(r.abortedRuns, 0);
    EXPECT_EQ(formatRunTime(r.completedSeconds), "01:30:15");
    EXPECT_EQ(r.production, (std::vector<std::string>{"03-05-2003 10:00:00 START PARTA.NC",
                                                      "03-05-2003 11:30:15 END   PARTA.NC", "-"}));
}

TEST(ProductionReport, OpenRunsAndRestartedRuns) {
    // A run with no end stays open; a later start restarts its clock without counting it.
    const std::string log =
        entry(5, 10, 0, 0, "START PARTA.NC") + entry(5, 10, 30, 0, "START PARTA.NC") +
        entry(5, 10, 40, 0, "END   PARTA.NC") + entry(5, 11, 0, 0, "START PARTB.NC") +
        entry(5, 11, 5, 0, "ABORT PARTB.NC |at 12.5%") + entry(5, 12, 0, 0, "START PARTA.NC") +
        entry(5, 12, 0, 20, "RESET PARTA.NC |at 1%") + entry(6, 8, 0, 0, "START PARTC.NC");
    // Traced: PARTA starts at 10:00, restarts at 10:30 and ends at 10:40, so 10 min are completed.
    // PARTB aborts after 5 min and PARTA is reset after 20 s, so RESET counts as an abort and the
    // aborted time is 5:20. PARTC never ends and is only listed.
    const ProductionReport r = readProductionReport(log, kMarch1, kMarch31, "");
    EXPECT_EQ(r.completedRuns, 1);
    EXPECT_EQ(formatRunTime(r.completedSeconds), "00:10:00");
    EXPECT_EQ(r.abortedRuns, 2);
    EXPECT_EQ(formatRunTime(r.abortedSeconds), "00:05:20");
    EXPECT_EQ(r.production.back(), "03-06-2003 08:00:00 START PARTC.NC");
    // An end with no run open counts nothing.
    EXPECT_EQ(readProductionReport(entry(5, 1, 0, 0, "END   PARTA.NC"), kMarch1, kMarch31, "")
                  .completedRuns,
              0);
}

TEST(ProductionReport, TheProgramFilterAndTheInterfaceExit) {
    const std::string log =
        entry(5, 10, 0, 0, "START PARTA.NC") + entry(5, 10, 1, 0, "END   PARTA.NC") +
        entry(5, 10, 2, 0, "START parta.ncd") + entry(5, 10, 4, 0, "END   parta.ncd") +
        entry(5, 10, 5, 0, "START PARTAB.NC") + entry(5, 10, 6, 0, "END   PARTAB.NC") +
        entry(5, 10, 7, 0, "START PARTA.NC") + entry(5, 10, 8, 0, "interface exit");
    // The filter is trimmed and upper-cased and loses a .NC or .NCD ending, but .NCX is kept as
    // part of the name.
    EXPECT_EQ(normalisedProgramFilter(" parta.nc "), "PARTA");
    EXPECT_EQ(normalisedProgramFilter("PartA.NCD"), "PARTA");
    EXPECT_EQ(normalisedProgramFilter("part.ncx"), "PART.NCX");
    // With "PARTA", PARTA.NC (1 min) and parta.ncd (2 min) match, giving two runs and 3 min.
    // PARTAB.NC does not match, so the filter is not a prefix match.
    const ProductionReport filtered = readProductionReport(log, kMarch1, kMarch31, "PARTA");
    EXPECT_EQ(filtered.completedRuns, 2);
    EXPECT_EQ(formatRunTime(filtered.completedSeconds), "00:03:00");
    EXPECT_EQ(filtered.abortedRuns, 0);  // "interface exit" never matches a program
    // Without a filter, PARTAB.NC adds a third run, and the PARTA.NC still open when "interface
    // exit" arrives counts as aborted.
    const ProductionReport all = readProductionReport(log, kMarch1, kMarch31, "");
    EXPECT_EQ(all.completedRuns, 3);
    EXPECT_EQ(all.abortedRuns, 1);
}

TEST(ProductionReport, DatesOutsideTheRangeAndUnreadableLinesAreSkipped) {
    const std::string log =
        entry(4, 10, 0, 0, "START PARTA.NC") + entry(5, 10, 0, 0, "END   PARTA.NC") +
        "garbage line START PARTA.NC\r\n" + entry(5, 11, 0, 0, "START PARTA.NC") +
        entry(5, 11, 1, 0, "END   PARTA.NC");
    // The range is 5 March alone. The START on the 4th is skipped, so the END at 10:00 on the 5th
    // finds no open run. The undated line is ignored, and only 11:00 to 11:01 counts.
    const ProductionReport r = readProductionReport(log, {2003, 3, 5}, {2003, 3, 5}, "");
    EXPECT_EQ(r.completedRuns, 1);
    EXPECT_EQ(formatRunTime(r.completedSeconds), "00:01:00");
}

TEST(ProductionReport, AnErrorOfTwoLinesIsListedAsTheDatedLineAndTwoIndentedOnes) {
    const std::string log =
        entry(5, 10, 0, 0, "ERROR:\r\nM2 CONTROLLER NOT ANSWERING.\r\n(X AXIS)\r\n") +
        entry(5, 10, 0, 0, "END ERROR") + entry(5, 10, 0, 1, "START PARTA.NC");
    const ProductionReport r = readProductionReport(log, kMarch1, kMarch31, "");
    // The 20 spaces equal the width of the prefix "03-05-2003 10:00:00 ", so the continuation
    // lines sit under the message. The END ERROR line appears in neither list.
    EXPECT_EQ(r.errors,
              (std::vector<std::string>{"03-05-2003 10:00:00 ERROR:",
                                        std::string(20, ' ') + "M2 CONTROLLER NOT ANSWERING.",
                                        std::string(20, ' ') + "(X AXIS)"}));
    EXPECT_EQ(r.production.size(), 1u);
}

TEST(ProductionReport, DatesAsTyped) {
    // Dates are read month first in slash or dash form, or year first with dashes. "31/05/2003" is
    // refused as month 31, 29 February is accepted only in a leap year, and 31 April is never
    // accepted.
    EXPECT_EQ(parseReportDate("3/5/2003"), (ReportDate{2003, 3, 5}));
    EXPECT_EQ(parseReportDate("03-05-2003"), (ReportDate{2003, 3, 5}));
    EXPECT_EQ(parseReportDate("2003-03-05"), (ReportDate{2003, 3, 5}));
    EXPECT_EQ(parseReportDate("2/29/2004"), (ReportDate{2004, 2, 29}));
    for (const char* bad : {"31/05/2003", "2/29/2003", "4/31/2003", "", "yesterday", "1/2"})
        EXPECT_FALSE(parseReportDate(bad)) << bad;
    EXPECT_EQ(formatReportDate({2003, 3, 5}), "03-05-2003");
    // 25 * 3600 + 61 is 90061 s, that is 25 h 1 min 1 s. The day is dropped and 1 h remains,
    // giving "01:01:01".
    EXPECT_EQ(formatRunTime(25 * 3600 + 61), "01:01:01");  // whole days are dropped
}

// ---- the page in the dialog

class ReportsPageTest : public test::SetupFixture {
  protected:
    void writeLog(const std::string& text) {
        // Binary mode keeps the entries' "\r\n" endings unchanged in the file whatever the
        // platform.
        std::ofstream(folder / EventLog::kFileName, std::ios::binary) << text;
    }
    void choosePage() {
        // Rows are searched by their page index because a row's position in the list need not
        // equal its page's index.
        for (std::size_t row = 0; row < kSetupPageRows.size(); ++row)
            if (kSetupPageRows[row].index == kReportsPage) dialog->chooseRow(static_cast<int>(row));
    }
};

TEST_F(ReportsPageTest, ChoosingThePageReadsTheLogOfToday) {
    writeConfig();
    loaded();
    // The fake card's clock says 5 March 2003.
    writeLog(entry(4, 10, 0, 0, "START OLD.NC") + entry(4, 10, 1, 0, "END   OLD.NC") +
             entry(5, 10, 0, 0, "START PARTA.NC") + entry(5, 10, 2, 0, "END   PARTA.NC") +
             entry(5, 11, 0, 0, "ERROR:\r\none\r\ntwo\r\n") + entry(5, 11, 0, 0, "END ERROR"));
    // The start date defaults to the card's day, 5 March, so the OLD.NC run on the 4th is left
    // out. That leaves one two-minute run and a production list of START, END and "-". The error
    // list holds the dated line and two indented ones.
    open();
    EXPECT_EQ(control(setupctl::kReportStartDate).caption, "03-05-2003");
    choosePage();
    // Choosing the page only shows the reading notice and starts the timer. The log is read on the
    // tick, which stops the timer and hides the notice.
    EXPECT_TRUE(control(setupctl::kReadingNotice).visible);
    EXPECT_TRUE(dialog->window().timer(setupctl::kReportTimer).enabled);
    dialog->tick(setupctl::kReportTimer);
    EXPECT_FALSE(dialog->window().timer(setupctl::kReportTimer).enabled);
    EXPECT_FALSE(control(setupctl::kReadingNotice).visible);
    EXPECT_EQ(control(setupctl::kJobsCompleted).caption, "1");
    EXPECT_EQ(control(setupctl::kRunTimeCompleted).caption, "00:02:00");
    EXPECT_EQ(control(setupctl::kJobsAborted).caption, "0");
    EXPECT_EQ(control(setupctl::kProductionList).items.size(), 3u);
    EXPECT_EQ(control(setupctl::kProductionList).selected, 2);  // the newest line in view
    EXPECT_EQ(control(setupctl::kErrorList).items.size(), 3u);

    // The two buttons switch between the error list and the production list with its totals.
    dialog->click(setupctl::kReportErrors);
    EXPECT_TRUE(control(setupctl::kErrorList).visible);
    EXPECT_FALSE(control(setupctl::kProductionList).visible);
    EXPECT_FALSE(control(setupctl::kReportTotals).visible);
    dialog->click(setupctl::kReportProduction);
    EXPECT_TRUE(control(setupctl::kProductionList).visible);
}

TEST_F(ReportsPageTest, AStartDateOfMonthThirtyOneShowsInvalidDateAndChangesNothing) {
    writeConfig();
    loaded();
    writeLog(entry(5, 10, 0, 0, "START PARTA.NC") + entry(5, 10, 2, 0, "END   PARTA.NC"));
    open();
    choosePage();
    dialog->tick(setupctl::kReportTimer);
    ASSERT_EQ(control(setupctl::kJobsCompleted).caption, "1");
    const std::vector<ListItem> shown = control(setupctl::kProductionList).items;

    // The filter typed here is not applied while the date is refused. The failed recalculation
    // shows the invalid-date message and keeps the lists, totals and typed text as they were.
    dialog->type(setupctl::kReportStartDate, "31/01/2003");
    dialog->type(setupctl::kReportNcFile, " other.nc");
    dialog->click(setupctl::kReportRecalculate);
    dialog->tick(setupctl::kReportTimer);
    EXPECT_EQ(systemMessages().back(), SetupDialog::kInvalidDate);
    EXPECT_EQ(control(setupctl::kProductionList).items, shown);
    EXPECT_EQ(control(setupctl::kJobsCompleted).caption, "1");
    EXPECT_EQ(control(setupctl::kReportStartDate).caption, "31/01/2003");
    EXPECT_FALSE(control(setupctl::kReadingNotice).visible);

    // With a valid date, the recalculation also applies the filter kept from before. The date is
    // rewritten as "03-01-2003", " other.nc" becomes "OTHER", and no run matches it.
    dialog->type(setupctl::kReportStartDate, "3/1/2003");
    dialog->click(setupctl::kReportRecalculate);
    dialog->tick(setupctl::kReportTimer);
    EXPECT_EQ(control(setupctl::kReportStartDate).caption, "03-01-2003");
    EXPECT_EQ(control(setupctl::kReportNcFile).caption, "OTHER");
    EXPECT_EQ(control(setupctl::kJobsCompleted).caption, "0");
    EXPECT_TRUE(control(setupctl::kProductionList).items.empty());
}

TEST_F(ReportsPageTest, AMissingLogGivesEmptyListsAndZeroTotals) {
    writeConfig();
    loaded();
    open();
    choosePage();
    // With no log file the read still completes on the tick, giving zero counts, zero times and
    // empty lists.
    dialog->tick(setupctl::kReportTimer);
    EXPECT_EQ(control(setupctl::kJobsCompleted).caption, "0");
    EXPECT_EQ(control(setupctl::kRunTimeAborted).caption, "00:00:00");
    EXPECT_TRUE(control(setupctl::kErrorList).items.empty());
}

}  // namespace
}  // namespace vantor
