// The card as the driver library opens and closes it: machine file, state kept between runs,
// the program's clock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/card_registers.h"
#include "sim/control_commands.h"
#include "sim/driver_session.h"
#include "sim_test_support.h"
#include "tests/support/temp_folder.h"

namespace vantor::sim {
namespace {

using test::ChipBus;

// Fixture giving each test a fresh temporary folder with the test machine file in it, so every
// DriverSession opened within one test reads the same machine and the state file the previous
// session left.
class Persistence : public ::testing::Test {
  protected:
    // `folder` is a member and so is constructed before this body runs; the machine file must be
    // there before any session's setup reads it.
    Persistence() { vantor::test::writeText(folder / kMachineFileName, test::kTestMachine); }

    DriverSession::Settings settings() const {
        return DriverSession::Settings{folder.path(), TimeMode::Virtual, false};
    }

    // A program run: opens the card, does `work`, closes it.
    template <typename Work>
    void run(Work&& work) {
        // A failed ASSERT here returns only from run(), skipping `work` and close(), and the
        // calling test goes on to its next step.
        DriverSession session(settings());
        ASSERT_EQ(session.setup(), 0) << session.lastError();
        work(*session.card());
        // close() is where the state file is written, as the check after the first run below
        // relies on.
        ASSERT_EQ(session.close(), 0) << session.lastError();
    }

    vantor::test::TempFolder folder;
};

TEST_F(Persistence, ChipPositionsAndTheToolInTheChuckSurviveClosingAndOpening) {
    double positionBefore = 0;
    run([&](SimulatedCard& card) {
        for (int chip = 0; chip < 3; ++chip)
            ChipBus(card, chip).initialise();
        test::enableAmplifiers(card);
        test::moveAxisTo(card, 1, 14.0);
        card.writeRegister(15, 0x04);  // open the chuck where it stands: tool 1 drops
        // A second of simulated time lets the chuck open and the tool fall before the chuck is
        // commanded shut again.
        card.runFor(1.0);
        card.writeRegister(15, 0);
        card.runFor(1.0);
        card.writeRegister(14, 0);  // outputs off, as the program leaves them
        // Taken inside the first run, so the second run can compare against exactly what the card
        // held when it was closed.
        positionBefore = card.machine().axisPosition(1);
    });
    EXPECT_TRUE(std::filesystem::exists(folder / kStateFileName));

    // No initialise() and no moves in this run: every value checked below can only have come from
    // the state file read at setup.
    run([&](SimulatedCard& card) {
        ChipBus y(card, 1);
        EXPECT_NEAR(y.actual(), -2 * 20320, 5) << "the counter kept its count";
        EXPECT_EQ(y.actual(), card.chip(1).actualPosition());
        EXPECT_EQ(card.machine().axisPosition(1), positionBefore);
        // The chuck is empty and stand 1 is empty because tool 1 was dropped, while stand 2 still
        // holds tool 2; the chuck contents are restored, not reset to the machine file's.
        EXPECT_EQ(card.machine().chuck().toolInChuck(), 0);
        EXPECT_EQ(card.machine().chuck().toolInStand(1), 0) << "tool 1 lies where it fell";
        EXPECT_EQ(card.machine().chuck().toolInStand(2), 2);
        // The gain that initialise() set in the first run comes back with the rest of the chip
        // state.
        EXPECT_EQ(card.chip(1).gains().kp, 125) << "the filter too";
    });
}

TEST_F(Persistence, APowerCycleClearsTheCountersButNotWhereTheMachineStands) {
    double positionBefore = 0;
    run([&](SimulatedCard& card) {
        ChipBus(card, 1).initialise();
        test::enableAmplifiers(card);
        test::moveAxisTo(card, 1, 13.0);
        positionBefore = card.machine().axisPosition(1);
        // The power cycle happens inside the first run, so the state file written at its close
        // already has the cleared counters.
        EXPECT_EQ(runControlCommand(card, "power-cycle"), "ok\n");
    });
    run([&](SimulatedCard& card) {
        ChipBus y(card, 1);
        // This is the same status value that the fresh card reads back in the unreadable-file
        // test.
        EXPECT_EQ(y.status(), 0x84) << "as after RESET";
        EXPECT_EQ(y.actual(), 0);
        EXPECT_EQ(card.machine().axisPosition(1), positionBefore);
    });
}

TEST_F(Persistence, AnUnreadableStateFileStartsTheCardFreshAndSaysSo) {
    // "many" is no number, so the whole file is rejected rather than the one bad key being
    // skipped.
    vantor::test::writeText(folder / kStateFileName, "version = 1\nchip0.zero = many\n");
    DriverSession session(settings());
    // A state file that cannot be used is no setup error: setup still returns 0 and the problem
    // appears as a single note.
    ASSERT_EQ(session.setup(), 0);
    ASSERT_EQ(session.notes().size(), 1u);
    EXPECT_NE(session.notes()[0].find("was not used"), std::string::npos) << session.notes()[0];
    EXPECT_EQ(session.readPci(0), 0x84);
    // With the state file refused, the axis starts where the machine file puts it.
    EXPECT_EQ(session.card()->machine().axisPosition(1), 12.0) << "the machine file's start";
}

// A state file with a value the card could never have held is not used: the card starts as after
// a power cycle, and "status" names the file, the line and the key.
TEST_F(Persistence, ImpossibleValuesInTheStateFileAreRefusedWithFileLineAndKey) {
    // A real session writes a complete state file; each case below changes one line of this text.
    run([](SimulatedCard& card) { ChipBus(card, 1).initialise(); });
    const std::string saved = vantor::test::readText(folder / kStateFileName);
    // Returns the 1-based line of `key`, or 0 if no line starting with it follows a newline.
    // Example: a key on the third line has two newlines before it; `at` points at the second, the
    // count over [begin, at+1) is 2, so the result is 3.
    const auto lineOf = [&saved](const std::string& key) {
        const std::size_t at = saved.find("\n" + key + " = ");
        return at == std::string::npos
                   ? 0
                   : 1 + std::count(saved.begin(), saved.begin() + at + 1, '\n');
    };
    // Replaces the whole line holding `key`: from just past its leading newline up to the next
    // newline.
    const auto withValue = [&saved](const std::string& key, const std::string& value) {
        std::string text = saved;
        const std::size_t start = text.find("\n" + key + " = ") + 1;
        const std::size_t end = text.find('\n', start);
        return text.replace(start, end - start, key + " = " + value);
    };
    struct Case {
        std::string key;
        std::string value;
        std::string says;
    };
    // Each case pairs a value the card could never hold with the start of the message expected
    // after "key = value: ". 2147483648 is 2^31, one past the largest signed 32-bit count.
    const Case cases[] = {
        {"chip0.zero", "9223372036854775807", "outside"},
        {"chip0.zero", "2147483648", "the actual position would lie beyond the chip's 32 bits"},
        {"chip1.position", "1e3", "not a whole number"},
        {"chip2.kp", "70000", "outside 0 .. 65535"},
        {"chip3.velocity", "-1", "outside 0 .. 1073741823"},
        {"axis0.counts", "1e300", "outside"},
        {"axis1.counts", "nan", "not a number"},
        {"machine.power", "7", "outside 0 .. 1"},
        {"outputs.control", "256", "outside 0 .. 255"},
        {"stand2.tool", "1", "tool 1 is also at chuck.tool"},
        {"chuck.tool", "9", "the machine file has no tool 9"},
    };
    for (const Case& c : cases) {
        // Guards against a key that is missing or on the first line, where lineOf returns 0 and
        // the expected prefix could not be built.
        ASSERT_NE(lineOf(c.key), 0) << c.key;
        vantor::test::writeText(folder / kStateFileName, withValue(c.key, c.value));
        DriverSession session(settings());
        ASSERT_EQ(session.setup(), 0) << session.lastError();
        // Exactly one note per file: the first impossible value refuses the file, and nothing more
        // is reported.
        ASSERT_EQ(session.notes().size(), 1u) << c.key;
        const std::string expected = (folder / kStateFileName).string() + ":" +
                                     std::to_string(lineOf(c.key)) + ": " + c.key + " = " +
                                     c.value + ": " + c.says;
        // rfind(expected, 0) == 0 checks that the note begins with "path:line: key = value:
        // message"; text after that prefix is allowed.
        EXPECT_EQ(session.notes()[0].rfind(expected, 0), 0u) << session.notes()[0];
        EXPECT_EQ(session.card()->machine().axisPosition(1), 12.0) << "the machine file's start";
        // Refusal restores the state after a power cycle, so the gain that initialise() gave chip
        // 1 in the saving run is back at 0.
        EXPECT_EQ(session.card()->chip(1).gains().kp, 0) << "chips as after RESET";
    }

    // The duplicate is appended at the end. The note must name the line of the first occurrence,
    // which lineOf finds in the unchanged text.
    vantor::test::writeText(folder / kStateFileName, saved + "chip1.kp = 5\n");
    DriverSession twice(settings());
    ASSERT_EQ(twice.setup(), 0);
    ASSERT_EQ(twice.notes().size(), 1u);
    EXPECT_NE(twice.notes()[0].find("chip1.kp given twice (also on line " +
                                    std::to_string(lineOf("chip1.kp")) + ")"),
              std::string::npos)
        << twice.notes()[0];
}

// A program that dies with the card open (killed, a segmentation fault, or ended without
// closing it) leaves no chance to switch anything off. The card's watchdog does: at the next
// setup every output is off, the enable has dropped and the brake holds. A program that closed
// the card finds what it left.
TEST_F(Persistence, AHostThatDiedWithTheCardOpenLeavesItsOutputsOff) {
    // Each ending runs in a forked child, so killing it or faulting it does not take the test
    // process down.
    enum class End { Killed, SegmentationFault, ExitWithoutClosing, Closed };
    for (const End end :
         {End::Killed, End::SegmentationFault, End::ExitWithoutClosing, End::Closed}) {
        // Removing the state file makes every iteration start from the machine file, not from what
        // the previous child left.
        std::filesystem::remove(folder / kStateFileName);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // An earlier run closed the card with its outputs on; this one opens it, runs the
            // machine, then ends somehow.
            {
                // The first session opens and closes normally, so the state file records the
                // outputs switched on.
                DriverSession earlier(settings());
                if (earlier.setup() != 0) ::_exit(10);
                SimulatedCard& card = *earlier.card();
                ChipBus(card, 1).initialise();
                test::enableAmplifiers(card);  // enable and brake release
                card.writeRegister(reg::kControl, reg::kEnableConstant | reg::kBrakeRelease |
                                                      reg::kSpindle | reg::kKrCoolant);
                card.writeRegister(reg::kTool, reg::kCoolant | reg::kSafetySlide);
                if (earlier.close() != 0) ::_exit(10);
            }
            // Held through a pointer so that ExitWithoutClosing can destroy the session without
            // calling close().
            auto session = std::make_unique<DriverSession>(settings());
            if (session->setup() != 0) ::_exit(10);
            SimulatedCard& card = *session->card();
            card.runFor(0.5);
            // Exit codes 10 and up mark a failed setup or a machine that was not running; the
            // parent rejects these.
            if (!card.machine().amplifiersEnabled() || !card.machine().spindleRunning())
                ::_exit(11);
            switch (end) {
                case End::Killed:
                    ::raise(SIGKILL);
                    break;
                case End::SegmentationFault:
                    ::signal(SIGSEGV, SIG_DFL);
                    ::raise(SIGSEGV);
                    break;
                case End::ExitWithoutClosing:
                    session.reset();  // what the end of the process does with the card open
                    break;
                case End::Closed:
                    session->close();
                    break;
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by a signal did not exit, so WIFEXITED is false and the check passes; only
        // an exit with code 10 or more fails.
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) >= 10) << WEXITSTATUS(status);

        DriverSession session(settings());
        ASSERT_EQ(session.setup(), 0) << session.lastError();
        SimulatedCard& card = *session.card();
        const CardSnapshot s = card.snapshot();
        EXPECT_EQ(card.chip(1).gains().kp, 125) << "the filter is kept";
        // A session closed in order keeps its outputs; `continue` skips the watchdog checks that
        // apply to the other three endings.
        if (end == End::Closed) {
            EXPECT_TRUE(s.amplifiersEnabled) << "closed: as the program left it";
            EXPECT_EQ(s.controlOutputs, 0x2E);
            continue;
        }
        // The enum's index is attached to each failure message to show which ending broke.
        const std::string how = std::to_string(static_cast<int>(end));
        EXPECT_EQ(s.controlOutputs, 0) << how;
        EXPECT_EQ(s.toolOutputs, 0) << how;
        EXPECT_FALSE(s.amplifiersEnabled) << how;
        EXPECT_TRUE(s.brakeEngaged) << how;
        EXPECT_FALSE(s.spindleRunning) << how;
        EXPECT_FALSE(s.coolant) << how;
        EXPECT_EQ(card.readRegister(reg::kControl) & reg::kPowerDisabled, reg::kPowerDisabled)
            << how;
        // The watchdog's action must be reported, and it is expected as the last note.
        ASSERT_FALSE(session.notes().empty());
        EXPECT_NE(session.notes().back().find("watchdog"), std::string::npos)
            << session.notes().back();
    }
}

TEST_F(Persistence, ABadMachineFileFailsTheSetupWithFileAndLine) {
    // "speed" sits on the third line, hence ":3:" in the expected error.
    vantor::test::writeText(folder / kMachineFileName, "[machine]\nunits = inch\nspeed = 3\n");
    DriverSession session(settings());
    EXPECT_NE(session.setup(), 0);
    EXPECT_EQ(session.lastError(),
              (folder / kMachineFileName).string() + ":3: unknown key 'speed' in [machine]");
    // A failed setup leaves no card; register reads return 0 and a later close() reports failure.
    EXPECT_EQ(session.readPci(14), 0) << "nothing behind the registers";
    EXPECT_NE(session.close(), 0);
}

TEST_F(Persistence, TheClockRunsInVirtualTimeBeforeAndAfterTheCardIsOpen) {
    DriverSession session(settings());
    // The clock is readable before setup, and in virtual time it already advances.
    const double first = session.monotonicSeconds();
    EXPECT_GT(session.monotonicSeconds(), first) << "every read moves virtual time on";
    ASSERT_EQ(session.setup(), 0);
    const double opened = session.monotonicSeconds();
    for (int i = 0; i < 1000; ++i)
        session.readPci(13);
    // The interval holds the 1000 register reads at one microsecond each plus the cost of one
    // clock read, ten microseconds.
    EXPECT_NEAR(session.monotonicSeconds() - opened, 1000e-6 + 10e-6, 1e-9)
        << "a microsecond per register access, ten per clock read";
}

TEST_F(Persistence, TheEnvironmentChoosesFolderAndTimeMode) {
    ::setenv(kFolderVariable, folder.path().c_str(), 1);
    ::setenv(kTimeVariable, "virtual", 1);
    // The folder variable overrides the argument, and the time variable sets timeOverride.
    const DriverSession::Settings s = DriverSession::settingsFromEnvironment("/elsewhere");
    ::unsetenv(kFolderVariable);
    ::unsetenv(kTimeVariable);
    EXPECT_EQ(s.folder, folder.path());
    EXPECT_EQ(s.timeOverride, TimeMode::Virtual);
    // With both variables removed again, the argument is used as the folder.
    EXPECT_EQ(DriverSession::settingsFromEnvironment("/elsewhere").folder, "/elsewhere");
}

}  // namespace
}  // namespace vantor::sim
