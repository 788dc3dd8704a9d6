// "&Preprocess": the settings file before each call, the progress bar, the locked buttons, the
// debounce, the log lines, and a failed preprocess that is told with its line and leaves nothing
// that could be started.
#include <gtest/gtest.h>

#include "execution/current_program.h"
#include "execution/program_dates.h"
#include "execution/run_time_display.h"
#include "program_files/op_file.h"
#include "tests/support/program_fixture.h"

namespace vantor {
namespace {

using test::readText;
using test::writeBytes;
using test::writeText;

// An op file of one 6000-byte block on four axes (2.5 s) and a 5 s dwell: 7.5 s, shown as 8.
std::vector<std::uint8_t> opFileOfSevenSeconds() {
    // Four axes in the mask, then one block, one dwell and the closing end-of-program op. The
    // estimate comes to 2.5 s plus 5 s, 7.5 s, and is shown as 00:00:08.
    const auto header = encodeOpFileHeader({.axisMask = 0x0F});
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    appendOp(bytes, valueOp(OpContinuousBlock, 6000));
    appendOp(bytes, valueOp(OpDwell, 5));
    appendOp(bytes, valueOp(OpEndOfProgram, 0));
    return bytes;
}

// swapXY is written to the configuration and loaded before the program is set, so the settings
// file written for the library carries it.
class PreprocessCommandTest : public test::ProgramFixture {
  protected:
    std::filesystem::path part;

    void SetUp() override {
        useFakeCard = true;
        part = folder / "bracket.nc";
        writeText(part, "G0 X1\n");
        writeConfig([](MachineConfig& c) { c.swapXY = true; });
        make();
        program->configStore.loadConfig();
        setCurrentProgram(program->run, program->mainWindow, part.string());
    }

    std::string percentLabel() const { return program->mainWindow[ctl::kProgressPercent].caption; }
    // The fake library writes bracket.BRK as the real one would, so the run-time estimate has an
    // op file to read after the call.
    void writesOpFile() {
        preprocessor.onCall = [this](const std::string&) {
            writeBytes(folder / "bracket.BRK", opFileOfSevenSeconds());
        };
    }
};

TEST_F(PreprocessCommandTest, WritesTheSettingsCallsTheLibraryAndShowsTheRunTime) {
    writesOpFile();
    bool lockedDuringCall = false;
    // Replaces the hook set just above. It still writes the op file, and also records whether
    // every one of those controls was locked while the library ran.
    preprocessor.onCall = [&](const std::string&) {
        writeBytes(folder / "bracket.BRK", opFileOfSevenSeconds());
        const MainWindowModel& w = program->mainWindow;
        lockedDuringCall = !w[ctl::kPreprocessButton].enabled && !w[ctl::kStartButton].enabled &&
                           !w[ctl::kSpeedsPanel].enabled && !w[ctl::kEditButton].enabled;
    };
    // Two progress callbacks during the call, each of which should repaint the window.
    preprocessor.progressSteps = {{0, 50}, {5, 40}};
    // Counts taken before the call, so that only what happens during it is compared.
    const int eventsBefore = op.pendingEventCalls();
    const int repaintsBefore = op.repaints();
    // A press due while the library runs (a click, a key, the remote box's Start) waits until
    // the preprocess is over.
    bool handledDuringCall = false;
    // Due at once, so it would run at the first event pass. It must not run until the buttons are
    // enabled again.
    op.scheduleAt(clock().monotonicSeconds(), [&] {
        handledDuringCall = !program->mainWindow[ctl::kPreprocessButton].enabled;
    });

    window->preprocess();

    ASSERT_EQ(preprocessor.calls().size(), 1u);
    EXPECT_EQ(preprocessor.calls()[0].programPath, part.string());
    EXPECT_EQ(preprocessor.calls()[0].programFolder, folder.path());
    EXPECT_TRUE(preprocessor.calls()[0].settingsWritten);
    // With swapXY the settings carry it on line 18.
    std::vector<std::string> lines;
    const std::string settings = readText(folder / "ziridiv.cfg");
    // Splits the settings on CRLF. A file that ends in CRLF adds no empty last line, because the
    // position then reaches the end and the loop stops.
    for (std::size_t at = 0; at < settings.size();) {
        const std::size_t end = settings.find("\r\n", at);
        lines.push_back(settings.substr(at, end - at));
        at = end == std::string::npos ? settings.size() : end + 2;
    }
    // lines[17] must exist before it is read.
    ASSERT_GE(lines.size(), 166u);
    EXPECT_EQ(lines[17],
              "\xFE"
              "1");
    EXPECT_TRUE(lockedDuringCall);
    EXPECT_TRUE(program->mainWindow[ctl::kStartButton].enabled);
    EXPECT_TRUE(program->mainWindow[ctl::kEditButton].enabled);
    EXPECT_FALSE(handledDuringCall);
    // No event pass ran during the call, so no press could be handled.
    EXPECT_EQ(op.pendingEventCalls(), eventsBefore);
    EXPECT_GE(op.repaints() - repaintsBefore, 2);  // painted at each callback
    EXPECT_EQ(percentLabel(), "Preprocess Complete 100%");
    EXPECT_EQ(program->mainWindow[ctl::kStatusLine2].caption, "Run time: 00:00:08");
    const std::string log = logText();
    // Start, then the library's exit code, then completion, in the order the call makes them.
    EXPECT_LT(log.find("preprocess start"), log.find("preprocess exit code 0"));
    EXPECT_LT(log.find("preprocess exit code 0"), log.find("preprocess complete"));
}

TEST_F(PreprocessCommandTest, ProgressFollowsThePhases) {
    struct Case {
        int phase;
        int amount;
        const char* label;
    };
    // The label does not show the amount alone: phase 3 with 50 gives 35% and phase 5 with 100
    // gives 100%. Only the low bytes count, so 0x102 and 0x20A act as phase 2 and 10, giving 21%.
    // Phase 7 leaves the label as it was.
    const Case cases[] = {{3, 50, "Preprocessing 35%"},
                          {5, 100, "Preprocessing 100%"},
                          {0x100 + 2, 0x200 + 10, "Preprocessing 21%"},  // low bytes only
                          {7, 50, "unchanged"}};
    for (const Case& c : cases) {
        program->mainWindow[ctl::kProgressPercent].caption = "unchanged";
        program->preprocessCommand.preprocessProgress(c.phase, c.amount);
        EXPECT_EQ(percentLabel(), c.label) << c.phase << " " << c.amount;
    }
    // Whatever the phase, the bar's background stays 0xFF0000.
    EXPECT_EQ(program->mainWindow[ctl::kProgressBar].background, 0xFF0000u);
}

TEST_F(PreprocessCommandTest, AFailedPreprocessIsToldWithItsLineAndCannotBeStarted) {
    struct Case {
        const char* what;
        PreprocessCall call;
        const char* shown;
    };
    // A library that cannot be loaded, a nonzero exit code, and error text despite exit code 0 all
    // count as failure.
    const Case cases[] = {
        {"library missing",
         {.called = false, .exitCode = 0, .errorText = "cannot open libvantorcm1.so"},
         "cannot open libvantorcm1.so"},
        {"error code",
         {.called = true, .exitCode = 1, .errorText = "bracket.nc: line 3: G1 needs a feed rate"},
         "line 3: G1 needs a feed rate"},
        {"error text with code 0",
         {.called = true, .exitCode = 0, .errorText = "line 9: bad arc"},
         "line 9: bad arc"},
    };
    for (const Case& c : cases) {
        // Written before each case, so each case shows that a failed call removes an older op file
        // and leaves nothing that could be started.
        writeBytes(folder / "bracket.BRK", opFileOfSevenSeconds());  // an older run's files
        preprocessor.result = c.call;
        // Moves past the half-second debounce, so each case's press reaches the library.
        fakeCardClock.advance(1);
        window->preprocess();
        const std::vector<std::string> shown = operatorMessages();
        ASSERT_FALSE(shown.empty()) << c.what;
        EXPECT_EQ(shown.back().rfind("Preprocess failed", 0), 0u) << shown.back();
        EXPECT_NE(shown.back().find(c.shown), std::string::npos) << shown.back();
        // The progress label falls back to 0%, and Start is enabled again after the lock.
        EXPECT_EQ(percentLabel(), "0%") << c.what;
        EXPECT_FALSE(std::filesystem::exists(folder / "bracket.BRK")) << c.what;
        EXPECT_TRUE(program->mainWindow[ctl::kStartButton].enabled) << c.what;
    }
    EXPECT_NE(logText().find("preprocess failed"), std::string::npos);
    EXPECT_EQ(logText().find("preprocess complete"), std::string::npos);
}

TEST_F(PreprocessCommandTest, ASecondPressWithinHalfASecondIsSwallowed) {
    window->preprocess();
    fakeCardClock.advance(0.3);
    window->preprocess();
    EXPECT_EQ(preprocessor.calls().size(), 1u);
    fakeCardClock.advance(0.3);
    window->preprocess();
    EXPECT_EQ(preprocessor.calls().size(), 2u);
}

TEST_F(PreprocessCommandTest, NoProgramFileCallsNothing) {
    // A current program missing from disk stops the command before the library and before any log
    // line.
    setCurrentProgram(program->run, program->mainWindow, (folder / "gone.nc").string());
    window->preprocess();
    EXPECT_TRUE(preprocessor.calls().empty());
    EXPECT_EQ(logText().find("preprocess start"), std::string::npos);
}

TEST(RunTimeText, WholeDaysAreDropped) {
    // The whole day, 86400 s, is dropped, leaving 1 h, 1 min and 1 s.
    EXPECT_EQ(runTimeText(86400 + 3600 + 60 + 1), "Run time: 01:01:01");
    EXPECT_EQ(runTimeText(0), "Run time: 00:00:00");
}

TEST_F(PreprocessCommandTest, AnOpFileOlderThanTheProgramShowsNoRunTime) {
    writeBytes(folder / "bracket.BRK", opFileOfSevenSeconds());
    // An op file a second older than the program means the program changed after its preprocess,
    // and the estimate is blanked. Equal times count as current.
    ASSERT_TRUE(setFileTime(folder / "bracket.BRK", {2020, 1, 1, 10, 0, 0}));
    ASSERT_TRUE(setFileTime(part, {2020, 1, 1, 10, 0, 1}));
    showRunTimeEstimate(program->mainWindow, program->log, part.string());
    EXPECT_EQ(program->mainWindow[ctl::kStatusLine2].caption, "");
    ASSERT_TRUE(setFileTime(part, {2020, 1, 1, 10, 0, 0}));
    showRunTimeEstimate(program->mainWindow, program->log, part.string());
    EXPECT_EQ(program->mainWindow[ctl::kStatusLine2].caption, "Run time: 00:00:08");
}

// The real library from the program folder, as the program loads it.
class RealPreprocessorTest : public PreprocessCommandTest {
  protected:
    void SetUp() override {
        useRealPreprocessor = true;
        // Copied into the program folder before the base SetUp, so the program built there loads
        // this copy.
        std::filesystem::copy_file(VANTOR_PREPROCESSOR_LIBRARY_FILE, folder / "libvantorcm1.so");
        PreprocessCommandTest::SetUp();
    }
};

TEST_F(RealPreprocessorTest, AGoodProgramLeavesItsFilesAndABadOneItsLine) {
    // A valid program leaves both the .BRK and the .CM file.
    writeText(part, "G0 X0 Y0\nG1 X1 F10\nG4 P1\nM30\n");
    window->preprocess();
    EXPECT_TRUE(std::filesystem::exists(folder / "bracket.BRK"));
    EXPECT_TRUE(std::filesystem::exists(folder / "bracket.CM"));
    EXPECT_EQ(percentLabel(), "Preprocess Complete 100%");

    writeText(part, "G20\nG0 X0\nG1 X1 W3 F10\n");
    fakeCardClock.advance(1);
    window->preprocess();
    ASSERT_FALSE(operatorMessages().empty()) << logText();
    EXPECT_NE(operatorMessages().back().find("line 3: unsupported word"), std::string::npos)
        << operatorMessages().back();
    EXPECT_FALSE(std::filesystem::exists(folder / "bracket.BRK"));
    EXPECT_NE(logText().find("preprocess exit code 1"), std::string::npos);
}

}  // namespace
}  // namespace vantor
