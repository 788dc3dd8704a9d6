/*
 * Tests EventLog, which appends dated, CRLF-terminated entries to log.dat in the given folder and
 * dates them from a clock. A callback checked at each call can disable logging, and the first
 * failed write is reported once through a handler. The log never writes part of an entry.
 * reduceLog moves a log above 1.5 million bytes to a backup and keeps a tail of it that ends with
 * a LOGFILE REDUCED entry.
 */
#include "core/event_log.h"

#include <gtest/gtest.h>

#include "testing/virtual_clock.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

using test::TempFolder;

// The lambda reads disabled at each call, so a test can switch logging off after the log is built.
class EventLogTest : public ::testing::Test {
  protected:
    TempFolder folder;
    // The date is written month-day-year, so {2003, 3, 5} appears as 03-05-2003.
    VirtualClock clock{CalendarTime{2003, 3, 5, 14, 7, 9}, 0.0};
    bool disabled = false;
    EventLog log{folder.path(), clock, [this] { return disabled; }};

    std::string logText() const { return test::readText(log.filePath()); }
};

TEST_F(EventLogTest, EntryIsDatedInFixedColumns) {
    log.logEvent("START bracket.nc");
    // The date, time and a blank take 20 characters, so the text always begins at index 20.
    EXPECT_EQ(logText(), "03-05-2003 14:07:09 START bracket.nc\r\n");
    const std::string line = logText();
    EXPECT_EQ(line.substr(0, 10), "03-05-2003");  // columns 1..10
    EXPECT_EQ(line.substr(11, 8), "14:07:09");    // columns 12..19
    EXPECT_EQ(line.substr(20, 5), "START");       // keyword at column 21
    EXPECT_EQ(line.substr(26, 7), "bracket");     // program at column 27

    // formatEntry is static and takes its time as an argument, without using the fixture clock.
    EXPECT_EQ(EventLog::formatEntry({2026, 12, 31, 0, 0, 5}, "exit"),
              "12-31-2026 00:00:05 exit\r\n");
}

TEST_F(EventLogTest, ErrorBlockIsDatedLineMessageLinesEmptyLineThenEndError) {
    // One second later, 14:07:10; both dated lines of the block carry that time.
    clock.advance(1);
    log.logErrorBlock("M1 POSITION ERROR.\r\nSecond line");
    EXPECT_EQ(logText(),
              "03-05-2003 14:07:10 ERROR:\r\n"
              "M1 POSITION ERROR.\r\n"
              "Second line\r\n"
              "\r\n"
              "03-05-2003 14:07:10 END ERROR\r\n");
}

TEST_F(EventLogTest, BareLineFeedsBecomeCrLf) {
    // A bare \n is expanded to \r\n, while an existing \r\n is not doubled.
    log.logEvent("a\nb\r\nc");
    EXPECT_EQ(logText(), "03-05-2003 14:07:09 a\r\nb\r\nc\r\n");
}

TEST_F(EventLogTest, DisabledLoggingWritesNothingAndNeverReduces) {
    disabled = true;
    log.logEvent("INTERFACE START 1");
    log.logErrorBlock("x");
    EXPECT_FALSE(std::filesystem::exists(log.filePath()));

    // 1.6 million bytes is above the reduction threshold, yet disabled logging leaves the file as
    // it is.
    test::writeText(log.filePath(), std::string(1'600'000, 'x'));
    log.reduceLog();
    EXPECT_EQ(std::filesystem::file_size(log.filePath()), 1'600'000u);
    EXPECT_FALSE(std::filesystem::exists(log.backupPath()));
}

TEST_F(EventLogTest, UnwritableLogLosesTheEntryAndSaysSoOnce) {
    // The log does not create a missing folder.
    EventLog nowhere(folder / "missing-folder", clock, [] { return false; });
    std::vector<std::string> told;
    nowhere.onFirstWriteFailure([&told](const std::string& reason) { told.push_back(reason); });
    nowhere.logEvent("lost");
    nowhere.logEvent("lost too");
    nowhere.reduceLog();
    EXPECT_FALSE(std::filesystem::exists(folder / "missing-folder"));
    EXPECT_EQ(told, (std::vector<std::string>{"Cannot open " +
                                              (folder / "missing-folder" / "log.dat").string() +
                                              ": No such file or directory"}));
}

// A full disk: an entry that does not fit is not written at all, so the log never ends in the
// middle of one; the operator is told the first time, not on every line; entries that fit again
// later are written.
TEST_F(EventLogTest, AFullDiskNeverLeavesHalfAnEntryAndIsToldOnce) {
    std::vector<std::string> told;
    log.onFirstWriteFailure([&told](const std::string& reason) { told.push_back(reason); });
    log.logEvent("START bracket.nc");
    const std::string before = logText();
    {
        // The limit leaves 30 bytes: the 26-byte "exit" entry fits, and every longer entry is
        // refused whole.
        test::FileSizeLimit limit(before.size() + 30);
        log.logErrorBlock("M1 POSITION ERROR.  (X AXIS)\r\nNO CONTROLLER POWER.");
        log.logEvent("reenable controller: no selected");
        for (int i = 0; i < 10; ++i)
            log.logEvent("END   bracket.nc and a few more words");
        log.logEvent("exit");  // 26 bytes: fits
    }
    EXPECT_EQ(logText(), before + "03-05-2003 14:07:09 exit\r\n");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Cannot write " + log.filePath().string() + ": File too large");
    log.logEvent("INTERFACE START 1");
    // 19 is the length of "INTERFACE START 1\r\n", which is written once the limit is lifted.
    EXPECT_EQ(logText().substr(logText().size() - 19), "INTERFACE START 1\r\n");
    EXPECT_EQ(told.size(), 1u);
}

// A log of `size` bytes made of numbered lines of 50 bytes (the last one cut to fit).
std::string logOfSize(std::size_t size) {
    // Whole lines are appended until the text reaches size, then the last one is cut so the result
    // is exactly size bytes.
    std::string text;
    text.reserve(size);
    for (int n = 0; text.size() < size; ++n) {
        char line[64];
        std::snprintf(line, sizeof line, "01-01-2003 00:00:00 line %027d\r\n", n);
        text += line;
    }
    text.resize(size);
    return text;
}

// The threshold is strict: exactly 1,500,000 bytes is left alone and 1,500,001 is reduced.
TEST_F(EventLogTest, LogIsReducedOnlyAboveOneAndAHalfMillionBytes) {
    test::writeText(log.filePath(), logOfSize(1'500'000));
    bool noticeShown = false;
    log.reduceLog([&] { noticeShown = true; });
    EXPECT_FALSE(noticeShown);
    EXPECT_EQ(std::filesystem::file_size(log.filePath()), 1'500'000u);
    EXPECT_FALSE(std::filesystem::exists(log.backupPath()));

    const std::string full = logOfSize(1'500'001);
    test::writeText(log.filePath(), full);
    log.reduceLog([&] { noticeShown = true; });
    EXPECT_TRUE(noticeShown);
    EXPECT_EQ(test::readText(log.backupPath()), full);

    const std::string reduced = logText();
    const std::string lastEntry = "03-05-2003 14:07:09 LOGFILE REDUCED\r\n";
    ASSERT_GE(reduced.size(), lastEntry.size());
    EXPECT_EQ(reduced.substr(reduced.size() - lastEntry.size()), lastEntry);
    // The rest is the old log's tail from a line start just past byte 600,000.
    const std::string kept = reduced.substr(0, reduced.size() - lastEntry.size());
    EXPECT_EQ(kept.substr(0, 20), "01-01-2003 00:00:00 ");
    // start is where the kept tail begins in the old log. It must follow a newline and lie just
    // past byte 600,000.
    const std::size_t start = full.size() - kept.size();
    EXPECT_EQ(full.substr(start), kept);
    EXPECT_GT(start, 600'000u);
    EXPECT_LE(start, 600'000u + 2 * 50);
    EXPECT_EQ(full[start - 1], '\n');
}

}  // namespace
}  // namespace vantor
