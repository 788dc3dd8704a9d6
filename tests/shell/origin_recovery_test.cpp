/*
 * Tests the recovery record that keeps the machine's origin across program restarts. The first
 * tests write and read the 27-line record directly and check which damaged texts the parser
 * refuses. The fixture tests then start, move and close the program against a simulated controller
 * and check what the exit writes to the record file and what the next start takes from it. An exit
 * saves the record only when every condition holds: the axes are homed, no unit or scale change is
 * pending, the controller was not reset and every chip answered. Otherwise it leaves the file
 * empty. A start takes a record only when each recorded position matches what the chips read.
 */
#include "shell/origin_recovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "setup/setup_dialog.h"
#include "setup/setup_window.h"
#include "tests/motion/motion_fixture.h"

namespace vantor {
namespace {

// Record with many-digit and near-integer values; the round trip must return them exactly, since
// the comparisons use EXPECT_EQ.
RecoveryRecord sampleRecord() {
    RecoveryRecord r;
    r.positions = {1.2345678901234, -2.25, 0.1, 0};
    r.homeReference = {-0.03125, 0.0625, 5.5, 0};
    r.workOrigin = {3.5, -4.0000001, 1.75, 0};
    r.homed = {true, true, true, false};
    r.currentTool = 7;
    r.travelLimitLow = {-0.5f, -1, -6, 0};
    r.travelLimitHigh = {17.5f, 23.25f, 0.25f, 0};
    return r;
}

// Splits on CRLF only; a final CRLF adds no empty line, while a text using bare line feeds comes
// back as one line: "a\r\nb\r\n" gives {"a", "b"}.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start != text.size()) lines.push_back(text.substr(start));  // an unended last line
    return lines;
}

void expectSameRecord(const RecoveryRecord& a, const RecoveryRecord& b) {
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.homeReference, b.homeReference);
    EXPECT_EQ(a.workOrigin, b.workOrigin);
    EXPECT_EQ(a.homed, b.homed);
    EXPECT_EQ(a.currentTool, b.currentTool);
    EXPECT_EQ(a.travelLimitLow, b.travelLimitLow);
    EXPECT_EQ(a.travelLimitHigh, b.travelLimitHigh);
}

TEST(RecoveryFile, HasTwentySevenLinesThatReadBackExactly) {
    const RecoveryRecord r = sampleRecord();
    // The file path and the trailing number become the last two lines, 25 and 26.
    const std::string text = formatRecoveryFile(r, "/home/op/jobs/bracket.nc", 42.5);
    const std::vector<std::string> lines = linesOf(text);
    // The first twelve lines hold the three four-axis arrays, 12 to 15 the homed flags, 16 the
    // tool, 17 to 24 the two limit arrays, then path and number.
    ASSERT_EQ(lines.size(), 27u);
    // Every line, the last included, ends in CRLF.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(lines[12], "1");  // homed flags as 1 / 0
    EXPECT_EQ(lines[15], "0");
    EXPECT_EQ(lines[16], "7");
    EXPECT_EQ(lines[25], "/home/op/jobs/bracket.nc");
    EXPECT_EQ(lines[26], "42.5");
    const auto back = parseRecoveryFile(text);
    ASSERT_TRUE(back.has_value());
    expectSameRecord(*back, r);
}

TEST(RecoveryFile, ReadsWhatItsOwnFormatAllowsAndRefusesTheRest) {
    // Built with an empty path and 0 so that only the record lines vary between cases.
    const std::string good = formatRecoveryFile(sampleRecord(), "", 0);
    std::vector<std::string> lines = linesOf(good);
    auto joined = [](const std::vector<std::string>& ls, const std::string& end) {
        std::string text;
        for (const std::string& l : ls)
            text += l + end;
        return text;
    };
    // Copies the good lines and replaces one of them, keeping CRLF endings.
    auto withLine = [&](std::size_t index, const std::string& value) {
        std::vector<std::string> changed = lines;
        changed[index] = value;
        return joined(changed, "\r\n");
    };
    struct Case {
        const char* what;
        std::string text;
        bool readable;
    };
    const Case cases[] = {
        {"as written", good, true},
        {"line feeds only", joined(lines, "\n"), true},
        {"blanks around numbers", withLine(0, "  1.2345678901234 \t"), true},
        {"only the 25 lines read back", joined({lines.begin(), lines.begin() + 25}, "\r\n"), true},
        {"empty: nothing to restore", "", false},
        {"24 lines", joined({lines.begin(), lines.begin() + 24}, "\r\n"), false},
        {"a word", withLine(3, "abc"), false},
        {"a number and more", withLine(3, "1.5x"), false},
        {"an empty line", withLine(8, ""), false},
        {"not a number", withLine(0, "nan"), false},
        {"infinite", withLine(20, "inf"), false},
        {"a limit beyond a single", withLine(18, "1e300"), false},
        {"tool 101", withLine(16, "101"), false},
        {"tool -1", withLine(16, "-1"), false},
        {"tool 2.5", withLine(16, "2.5"), false},
        {"homed 0.5", withLine(13, "0.5"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseRecoveryFile(c.text).has_value(), c.readable) << c.what;
    // Any non-zero homed value reads as homed.
    const auto minusOne = parseRecoveryFile(withLine(15, "-1"));
    ASSERT_TRUE(minusOne.has_value());
    EXPECT_TRUE(minusOne->homed[3]);
}

class OriginRecoveryTest : public test::MotionFixture {
  protected:
    // Path of the record file in the fixture's folder.
    std::filesystem::path recoveryFile() const { return folder / "recover.dat"; }

    // Writes the configuration before the program starts, since the option is read at start.
    void configure(bool restoreOrigin = true) {
        writeConfig([restoreOrigin](MachineConfig& c) { c.restoreOriginOnStart = restoreOrigin; });
    }

    // Moves X and Y away from where the controller started, declares everything homed as homing
    // would leave it, with tool 3 in the chuck.
    void moveAndDeclareHomed(ControlProgram& p) {
        // Moves chip 0 to 1.5 and chip 1 to -2.25; the restart test expects to find them there.
        ASSERT_TRUE(p.motion.moveAxisAndWait(0, 10, 2, 1.5));
        ASSERT_TRUE(p.motion.moveAxisAndWait(1, 10, 2, -2.25));
        MachineCoordinates& c = p.coordinates;
        c.homedAxes = {true, true, true, false};
        c.homeReference = {-0.031, 0.0625, 5.5, 0};
        c.workOrigin = {0.5, -1.25, 0.75, 0};
        c.travelLimitLow = {-0.5f, -11.5f, -5.5f, 0};
        c.travelLimitHigh = {17.5f, 11.75f, 0.25f, 0};
        // The recorded tool is checked after the restart.
        p.tools.setCurrentTool(3);
    }

    // Closing the window ends the program by throwing ProgramEnded, which is when the record is
    // written.
    void closeProgram(ControlProgram&) { EXPECT_THROW(window->onClose(), ProgramEnded); }

    // Counts overlapping matches, each search starting one character past the previous hit.
    int logCount(const std::string& text) const {
        const std::string log = logText();
        int count = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }
};

TEST_F(OriginRecoveryTest, ARestartOnTheUntouchedControllerTakesTheOriginBack) {
    configure();
    ControlProgram& first = started();
    moveAndDeclareHomed(first);
    const MachineCoordinates before = first.coordinates;
    // Refreshes the display before the copy so the copy holds the shown work positions.
    window->positionTimerTick();
    const MainWindowModel shownBefore = first.mainWindow;
    closeProgram(first);
    EXPECT_TRUE(logHas("restore info saved"));
    const std::vector<std::string> lines = linesOf(test::readText(recoveryFile()));
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[16], "3");

    ControlProgram& second = started();
    // Exactly one recovery, from the second start only.
    EXPECT_EQ(logCount("origin recovered"), 1);
    // The chips hold the axes where they stand: where they were sent, give or take what an axis
    // still settling moves once the exit drops the amplifiers (a few counts).
    const double count = 1 / std::fabs(kScale);
    EXPECT_NEAR(second.chips.desiredPosition(0), 1.5, 3 * count);
    EXPECT_NEAR(second.chips.desiredPosition(1), -2.25, 3 * count);
    EXPECT_EQ(second.coordinates.homedAxes, before.homedAxes);
    EXPECT_EQ(second.coordinates.homeReference, before.homeReference);
    EXPECT_EQ(second.coordinates.workOrigin, before.workOrigin);
    EXPECT_EQ(second.coordinates.travelLimitLow, before.travelLimitLow);
    EXPECT_EQ(second.coordinates.travelLimitHigh, before.travelLimitHigh);
    EXPECT_EQ(second.tools.currentTool(), 3);
    EXPECT_TRUE(second.motion.allAxesHomed());
    // The display shows the same work positions as before the exit.
    window->positionTimerTick();
    // Display rows 0 to 2 hold X, Y and Z; the last digit adds 0.0001 to the three-count
    // tolerance.
    for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(std::stod(second.mainWindow[ctl::kPositionValues[row]].caption),
                    std::stod(shownBefore[ctl::kPositionValues[row]].caption),
                    3 * count + 0.0001)  // and the display's last digit
            << row;
}

// A record that is not a file (a pipe no one writes to) or far too large for one is no record:
// the start neither hangs nor reads it, and homes as without a record.
TEST_F(OriginRecoveryTest, APipeOrAHugeFileInItsPlaceIsNoRecord) {
    configure();
    struct Case {
        const char* what;
        std::function<void()> place;
    };
    const Case cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(recoveryFile().c_str(), 0600), 0); }},
        {"a huge file",
         [&] {
             std::ofstream out(recoveryFile(), std::ios::binary);
             // Four blocks of 1 MiB give a 4 MiB file.
             const std::string block(1024 * 1024, '0');
             for (int i = 0; i < 4; ++i)
                 out << block;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed first so each case places its own kind of file.
        std::filesystem::remove(recoveryFile());
        c.place();
        // The log grows across both cases, so the count before this start is the baseline.
        const int notRecoveredBefore = logCount("no origin recover");
        ControlProgram& p = started();
        EXPECT_EQ(logCount("no origin recover"), notRecoveredBefore + 1);
        EXPECT_FALSE(logHas("origin recovered"));
        EXPECT_FALSE(p.motion.allAxesHomed());
    }
}

// A scale edit or a unit switch in the setup dialog ends the program: the coordinates held now
// are in the old units or counts, so the exit keeps no origin and the next start homes afresh.
TEST_F(OriginRecoveryTest, AnExitForAChangeOfUnitsOrScalesKeepsNoOrigin) {
    struct Case {
        const char* what;
        std::function<void(SetupDialog&)> change;
    };
    const Case cases[] = {
        {"a scale edit",
         [](SetupDialog& d) {
             d.type(setupctl::kScale[2], "-20000");
             d.click(setupctl::kOkButton);
         }},
        {"the unit switch", [](SetupDialog& d) { d.click(setupctl::kUnitsMillimeters); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure();
        ControlProgram& first = started();
        moveAndDeclareHomed(first);
        // Agrees to end the program so the setup change can take effect.
        op.answerSystemMessageBox(SystemAnswer::Ok);  // end the program to take it over
        op.operateModalWindow([&](ModalWindow& w) { c.change(dynamic_cast<SetupDialog&>(w)); });
        window->setupwindow();
        // The setup change alone asks for the close; the test then closes the window itself.
        ASSERT_TRUE(first.shell.closeRequested);
        closeProgram(first);
        EXPECT_TRUE(logHas("restore not saved (units or scales changed)"));
        // The exit leaves the file empty rather than keeping the previous record.
        EXPECT_EQ(test::readText(recoveryFile()), "");

        ControlProgram& second = started();
        EXPECT_FALSE(logHas("origin recovered"));
        EXPECT_FALSE(second.motion.allAxesHomed());
        // Removes the log so the next case's logHas checks see only its own entries.
        std::filesystem::remove(folder / "log.dat");
    }
}

// A scale edit applied without the restart leaves nothing that was taken with the old scale in
// force: the machine must be homed again, and the operator is told.
TEST_F(OriginRecoveryTest, AScaleAppliedWithoutTheRestartAsksForHomingAgain) {
    configure();
    ControlProgram& p = started();
    moveAndDeclareHomed(p);
    // Declines the restart, so the program goes on running with the new scale.
    op.answerSystemMessageBox(SystemAnswer::Cancel);  // no restart now
    op.operateModalWindow([](ModalWindow& w) {
        auto& d = dynamic_cast<SetupDialog&>(w);
        d.type(setupctl::kScale[2], "-20000");
        d.click(setupctl::kOkButton);
    });
    window->setupwindow();
    EXPECT_FALSE(p.shell.closeRequested);
    // Editing scale field 2 of the setup dialog changes the scale of axis 1.
    EXPECT_FLOAT_EQ(p.config().axisScale[1], -20000);
    // Every homed flag is cleared, not just the edited axis.
    EXPECT_EQ(p.coordinates.homedAxes, (std::array<bool, 4>{}));
    EXPECT_FALSE(p.motion.allAxesHomed());
    const std::vector<std::string> told = op.textsOf(ScriptedOperator::DialogKind::MessageBox);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), MainWindowLogic::kScalesChangedHomeAgain);
}

TEST_F(OriginRecoveryTest, AfterAPowerCycleEveryAxisAwayFromZeroIsOutOfRange) {
    configure();
    ControlProgram& first = started();
    moveAndDeclareHomed(first);
    closeProgram(first);
    machine().powerCycle();

    ControlProgram& second = started();
    // Only the two moved axes log out of range, yet one mismatch is enough to refuse the whole
    // record.
    EXPECT_EQ(logCount("origin recover out of range"), 2);  // X and Y; Z stayed at 0
    EXPECT_FALSE(logHas("origin recovered"));
    EXPECT_EQ(second.coordinates.homedAxes, (std::array<bool, 4>{}));
    // A refused record gives back no tool either.
    EXPECT_EQ(second.tools.currentTool(), 0);
    EXPECT_FALSE(second.motion.allAxesHomed());
}

// The controller loses its power while the program runs: its counters start again from zero,
// which is also what they read at the next start. A record written from them would match and
// bring the old references back onto a machine whose positions are unknown.
TEST_F(OriginRecoveryTest, AControllerResetDuringTheSessionKeepsNoRecord) {
    // Runs once exiting straight after the reset, and once after re-enabling the controller first.
    for (const bool reenabled : {false, true}) {
        SCOPED_TRACE(reenabled ? "re-enabled, then exit" : "exit at once");
        configure();
        ControlProgram& first = started();
        moveAndDeclareHomed(first);
        machine().powerCycle();
        if (reenabled) {
            // Answers yes to the re-enable question that reportControllerError asks.
            op.answerMessageBox(MessageAnswer::Yes);  // "Re-enable the controller?"
            first.motion.reportControllerError();
        }
        closeProgram(first);
        EXPECT_EQ(test::readText(recoveryFile()), "");
        // After a re-enable the axes read as unhomed, so that reason is logged instead of the
        // reset.
        EXPECT_TRUE(logHas(reenabled ? "restore not saved (not homed)"
                                     : "restore not saved (controller was reset)"));

        // The log keeps both loop passes, so the count is compared with its value before this
        // start.
        const int recoveredBefore = logCount("origin recovered");
        ControlProgram& second = started();
        EXPECT_EQ(logCount("origin recovered"), recoveredBefore);
        EXPECT_FALSE(second.motion.allAxesHomed());
        EXPECT_EQ(second.tools.currentTool(), 0);
    }
}

TEST_F(OriginRecoveryTest, DemoModeReadsZeroPositionsSoOnlyARecordAtZeroIsTaken) {
    configure();
    // This file in the folder starts the program in demo mode, where every position reads 0.
    test::writeText(folder / "demo.demo", "");
    // The first pass must be refused because X is 1.5, the second taken because every position is
    // 0.
    for (const double x : {1.5, 0.0}) {
        RecoveryRecord r;
        r.positions = {x, 0, 0, 0};
        r.homed = {true, true, true, false};
        r.currentTool = 4;
        test::writeText(recoveryFile(), formatRecoveryFile(r, "", 0));
        ControlProgram& p = started();
        ASSERT_TRUE(p.board.demoMode());
        // Tool 4 comes back only from the record that was taken.
        EXPECT_EQ(p.tools.currentTool(), x == 0 ? 4 : 0) << x;
    }
    // Each message appears once over both passes, one from each start.
    EXPECT_EQ(logCount("origin recover out of range"), 1);
    EXPECT_EQ(logCount("origin recovered"), 1);
}

TEST_F(OriginRecoveryTest, AChipTooSlowToReadLeavesTheFileEmpty) {
    configure();
    ControlProgram& p = started();
    moveAndDeclareHomed(p);
    // Stale content shows that a failed save empties the file rather than leaving it as it was.
    test::writeText(recoveryFile(), "stale\r\n");
    // Chip 1 stops answering, so the exit cannot read the positions it would save.
    machine().chip(1).setAnswering(false);
    closeProgram(p);
    EXPECT_TRUE(logHas("save restore info failed"));
    EXPECT_FALSE(logHas("restore info saved"));
    EXPECT_EQ(test::readText(recoveryFile()), "");
}

TEST_F(OriginRecoveryTest, UnhomedAxesLeaveTheFileEmptyAndTheNextStartHomesNormally) {
    configure();
    ControlProgram& p = started();
    ASSERT_TRUE(p.motion.moveAxisAndWait(0, 10, 2, 1.5));
    // A record already in the file; the unhomed exit must empty it.
    test::writeText(recoveryFile(), formatRecoveryFile(RecoveryRecord{}, "", 0));
    closeProgram(p);
    EXPECT_TRUE(logHas("restore not saved (not homed)"));
    EXPECT_EQ(test::readText(recoveryFile()), "");

    started();
    EXPECT_TRUE(logHas("no origin recover"));
}

TEST_F(OriginRecoveryTest, WithTheOptionOffTheFileIsNeitherWrittenNorRead) {
    configure(false);
    // Left in the file to show that no exit or start touches it.
    const std::string earlier = formatRecoveryFile(RecoveryRecord{}, "", 0);
    test::writeText(recoveryFile(), earlier);
    ControlProgram& p = started();
    moveAndDeclareHomed(p);
    closeProgram(p);
    started();
    EXPECT_EQ(test::readText(recoveryFile()), earlier);
    // Neither saving nor recovery logs anything with the option off.
    for (const char* line : {"restore", "origin recover"})
        EXPECT_FALSE(logHas(line)) << line;
}

TEST_F(OriginRecoveryTest, AnExitBeforeTheControllerIsInitialisedKeepsThePreviousRecord) {
    configure();
    ControlProgram& first = started();
    moveAndDeclareHomed(first);
    closeProgram(first);
    // The record saved by the first run, to compare after the interrupted start.
    const std::string saved = test::readText(recoveryFile());

    // A signal while the splash is up: nothing of this run describes the machine yet.
    make();
    // Exits on the signal at time 0, before the controller is set up, so this run has nothing to
    // save.
    op.scheduleAt(0, [this] { program->shutdown.exitOnSignal(SIGTERM); });
    EXPECT_THROW(runStartup(*program, *window), ProgramEnded);
    EXPECT_EQ(test::readText(recoveryFile()), saved);
}

}  // namespace
}  // namespace vantor
