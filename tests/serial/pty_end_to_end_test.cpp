// The whole road over a real pseudo-terminal: the program starts on the driver library's
// session, which serves the serial devices' firmware on COM<n> in the program folder, and the
// program's link opens that port through termios, all in the card's virtual time.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "shell/startup.h"
#include "sim/control_commands.h"
#include "sim/driver_session.h"
#include "sim/machine_file_reader.h"
#include "testing/fake_instance_registry.h"
#include "testing/recording_process_priority.h"
#include "testing/scripted_input_state.h"
#include "testing/scripted_operator.h"
#include "testing/throwing_program_end.h"
#include "testing/virtual_clock.h"
#include "tests/support/temp_folder.h"

namespace vantor::test {
namespace {

// Looks first in the folder named by VANTOR_SOURCE_DIR and otherwise in the compile-time fallback,
// so the test can run from any build directory and still read the machine file kept with the
// sources.
std::string shippedMachineFile() {
    const char* source = std::getenv("VANTOR_SOURCE_DIR");
    const std::filesystem::path folder = source != nullptr ? source : VANTOR_SOURCE_DIR_FALLBACK;
    return readText(folder / "sim" / sim::kMachineFileName);
}

// The driver library's session behind the program's seam, as the loaded library is.
class SessionDriver final : public DriverLibrary {
  public:
    // Each driver call goes straight to the session. The clock is built on the same session, so
    // the program's time is the session's virtual card time.
    explicit SessionDriver(sim::DriverSession& session) : session_(session), clock_(session) {}

    std::int16_t setupZIZEROVI() override { return session_.setup(); }
    std::int16_t closeZIZEROVI() override { return session_.close(); }
    std::string geterrstr() override { return session_.lastError(); }
    std::int32_t inportpci(std::int16_t reg) override { return session_.readPci(reg); }
    void outportpci(std::int16_t reg, std::int16_t value) override {
        session_.writePci(reg, value);
    }
    std::int32_t inportisa(std::int16_t port) override { return session_.readIsa(port); }
    void outportisa(std::int16_t port, std::int16_t value) override {
        session_.writeIsa(port, value);
    }
    void setupchips(std::int16_t mask, std::int16_t c0, std::int16_t c1, std::int16_t c2,
                    std::int16_t c3, std::int16_t timer) override {
        // The four chip arguments are passed as one braced list, as dopts does with its four
        // coordinates.
        session_.setupChips(mask, {c0, c1, c2, c3}, timer);
    }
    std::int32_t dopts(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t a) override {
        return session_.doPoints({x, y, z, a});
    }
    Clock* clock() override { return &clock_; }

  private:
    class SessionClock final : public Clock {
      public:
        explicit SessionClock(sim::DriverSession& session) : session_(session) {}
        double monotonicSeconds() override { return session_.monotonicSeconds(); }
        CalendarTime localTime() override {
            // A fixed calendar start plus the session's seconds, so the time of day moves forward
            // only as virtual time passes.
            return addSeconds(CalendarTime{2003, 3, 5, 14, 7, 9}, session_.monotonicSeconds());
        }
        void yieldBetweenPolls() override { session_.yieldFor(kPollYieldSeconds); }

      private:
        sim::DriverSession& session_;
    };

    sim::DriverSession& session_;
    SessionClock clock_;
};

// A program folder with the shipped machine, its chuck on the serial toolchanger controller
// (COM3) with a carousel and tool 5 in pocket 3, the serial I/O controller on COM4, and a
// configuration that names both devices.
bool prepareProgramFolder(const TempFolder& folder) {
    std::string machine = shippedMachineFile();
    // The 12 characters replaced are exactly "drive = card". If the shipped file lacks that text,
    // find yields npos and replace throws std::out_of_range, so the fixture fails while it is
    // being built.
    machine.replace(machine.find("drive = card"), 12, "drive = serial\ncom_port = 3");
    // Appended sections: a twelve-pocket carousel, tool 5 in pocket 3, and the I/O controller on
    // COM4 with output 1 as the coolant.
    machine +=
        "\n[carousel]\npockets = 12\nsteps_per_turn = 16000\nstation = 20 17.5 3\n"
        "start = 4000\n[tool 5]\nlength = 2.25\npocket = 3\n"
        "[io_controller]\ncom_port = 4\ncoolant_output = 1\n";
    writeText(folder / sim::kMachineFileName, machine);

    // The configuration is saved by an operator on its own clock, so any dialog the store raises
    // never shows up in the test's own operator records.
    VirtualClock clock;
    ScriptedOperator quiet(clock);
    ConfigStore store(folder.path(), quiet);
    store.applyMachinePreset(2);
    store.config.serialToolchanger = true;
    store.config.toolchangerComPort = 3;
    store.config.serialIoController = true;
    store.config.ioControllerComPort = 4;
    store.saveConfig();
    // Returns a value only so this can initialise a data member. Declaration order puts that
    // member before the session, so the folder is written before the session is built.
    return true;
}

class PtyEndToEnd : public ::testing::Test {
  protected:
    // The program on the session, with the PC's own COM ports (openComPort).
    ControlProgram& start() {
        program = std::make_unique<ControlProgram>(PlatformServices{*driver.clock(),
                                                                    op,
                                                                    driver,
                                                                    instances,
                                                                    input,
                                                                    priority,
                                                                    programEnd,
                                                                    folder.path(),
                                                                    {}});
        window = std::make_unique<MainWindowLogic>(program->mainWindowParts());
        // Start-up runs the handshakes that the first test later finds in the serial trace.
        runStartup(*program, *window);
        return *program;
    }

    // Asks `question` again and again while the answer is `whileAnswer`, as the chuck's waits
    // do (with a bound here, so a broken device fails the test instead of hanging it).
    int askWhile(const std::string& question, char whileAnswer) {
        // Counts the first question as 1. The result is 1 when the first answer already differs
        // from whileAnswer, so a result above 1 means the device kept answering whileAnswer for a
        // while.
        int asked = 1;
        while (program->serialLinks.queryToolchanger(question, whileAnswer) && asked < 10000)
            ++asked;
        return asked;
    }

    std::vector<std::string> operatorMessages() const {
        return op.textsOf(ScriptedOperator::DialogKind::MessageBox);
    }

    TempFolder folder;
    const bool folderPrepared = prepareProgramFolder(folder);  // before the session reads it
    sim::DriverSession session{
        sim::DriverSession::Settings{folder.path(), sim::TimeMode::Virtual, false}};
    SessionDriver driver{session};
    ScriptedOperator op{*driver.clock()};
    FakeInstanceRegistry instances;
    ScriptedInputState input;
    RecordingProcessPriority priority;
    ThrowingProgramEnd programEnd;
    std::unique_ptr<ControlProgram> program;
    std::unique_ptr<MainWindowLogic> window;
};

TEST_F(PtyEndToEnd, StartUpHandshakesOverTheTerminalAndTheChuckAndCarouselAnswer) {
    ControlProgram& p = start();
    const std::string caption = p.mainWindow.caption;
    const std::size_t messagesAtStart = operatorMessages().size();
    // The session publishes each port as a COM<n> link in the program folder. If it is missing,
    // the session's last error explains why.
    ASSERT_TRUE(std::filesystem::is_symlink(folder / "COM3")) << session.lastError();
    ASSERT_TRUE(p.serialLinks.toolchangerLinkUp());
    ASSERT_TRUE(p.serialLinks.ioControllerLinkUp());
    // Recent serial traffic from the card. Each expected handshake line must appear in it with its
    // port and the "<-" direction.
    const std::string trace = sim::runControlCommand(*session.card(), "serial-trace 100");
    for (const char* sent : {"COM3 <- hello;", "COM3 <- velload,200000;", "COM3 <- accload,75;",
                             "COM3 <- homeparams,75,200000,50000;", "COM4 <- hello;"})
        EXPECT_NE(trace.find(sent), std::string::npos) << sent << " in\n" << trace;

    SerialLinks& links = p.serialLinks;
    const sim::VirtualMachine& machine = session.card()->machine();
    // A hand holding nothing (0) takes the chuck's tool once the drawbar opens. Later a hand
    // holding tool 2 gives that tool to the closing chuck.
    session.card()->machine().chuck().putOperatorHandAtChuck(0);
    links.sendToToolchanger("safetyretract;");
    links.sendToToolchanger("chuckopen;");
    links.sendToToolchanger("cleanon;");
    // More than one query means the drawbar was still not down on the first question.
    EXPECT_GT(askWhile("drawbarnotdown;", 'y'), 1) << "the drawbar takes its time";
    EXPECT_TRUE(machine.chuck().drawbarDown());
    EXPECT_EQ(machine.chuck().toolInChuck(), 0) << "tool 1 went into the operator's hand";
    EXPECT_FALSE(links.queryToolchanger("toolpresent;", 'y'));

    session.card()->machine().chuck().withdrawOperatorHand();
    session.card()->machine().chuck().putOperatorHandAtChuck(2);
    links.sendToToolchanger("cleanoff;");
    links.sendToToolchanger("chuckclose;");
    EXPECT_GT(askWhile("drawbarnotup;", 'y'), 1);
    EXPECT_TRUE(machine.chuck().drawbarUp());
    EXPECT_TRUE(links.queryToolchanger("toolpresent;", 'y')) << "tool 2 clamped from the hand";

    // Homing puts the carousel at a known pocket before gettool,3 turns pocket 3 to the station.
    // The 20-second wait must end Completed, not by timeout.
    links.sendToToolchanger("home;", 30);
    links.sendToToolchanger("gettool,3;");
    EXPECT_EQ(links.waitToolchangerDone(20), DeviceWaitEnd::Completed);
    EXPECT_EQ(machine.carousel().pocketAtStation(session.card()->now()), 3);

    links.sendToIoController("outon,1;");
    EXPECT_TRUE(machine.coolantOn());
    // Closing the links at exit sends "outoff" to the I/O controller, which turns the coolant off
    // again.
    p.serialLinks.closeAtExit();
    EXPECT_FALSE(machine.coolantOn()) << "\"outoff\" and a carriage return went over COM4";

    // The count of operator messages is taken after start-up, so any new message here means a
    // serial exchange failed, and the newest one is printed.
    EXPECT_EQ(operatorMessages().size(), messagesAtStart) << operatorMessages().back();
    EXPECT_EQ(p.mainWindow.caption, caption) << "no question had to be asked again";
}

}  // namespace
}  // namespace vantor::test
