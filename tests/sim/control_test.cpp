// Faults and operator actions from outside the process: the control language and its socket.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "platform/card_registers.h"
#include "sim/control_channel.h"
#include "sim/control_commands.h"
#include "sim/driver_session.h"
#include "sim_test_support.h"
#include "tests/support/temp_folder.h"

namespace vantor::sim {
namespace {

// Each command and what it must have done to the machine.
struct CommandCase {
    // The line given to runControlCommand, written as it would arrive on the socket but without
    // the trailing newline.
    const char* command;
    // A plain function pointer, so each captureless lambda in the instantiation converts to it; it
    // must be false on a fresh running card and true once the command has run.
    bool (*done)(SimulatedCard&);
};

class ControlCommand : public ::testing::TestWithParam<CommandCase> {};

// Each case starts from its own freshly made running card, so no command sees what an earlier case
// did to the machine.
TEST_P(ControlCommand, ActsOnTheMachine) {
    auto card = test::makeRunningCard();
    // Checking the predicate before the command keeps a case from passing when the state it checks
    // already held on a fresh running card.
    ASSERT_FALSE(GetParam().done(*card)) << "already so before " << GetParam().command;
    // A command that succeeds answers exactly "ok\n"; any error text, even with a success, fails
    // here.
    EXPECT_EQ(runControlCommand(*card, GetParam().command), "ok\n");
    EXPECT_TRUE(GetParam().done(*card)) << GetParam().command;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ControlCommand,
    ::testing::Values(
        CommandCase{"power off", [](SimulatedCard& c) { return !c.machine().controllerPowered(); }},
        CommandCase{"amplifier-fault 2 on",
                    [](SimulatedCard& c) { return !c.machine().axisHasTorque(2); }},
        CommandCase{"chip 1 dead", [](SimulatedCard& c) { return c.readRegister(2) == 0xFF; }},
        CommandCase{"home-switch 0 stuck-active",
                    [](SimulatedCard& c) { return (c.readRegister(reg::kHomeInputs) & 1) == 0; }},
        CommandCase{"jam 1 on", [](SimulatedCard& c) { return c.machine().axisJammed(1); }},
        CommandCase{"cable-pull 0 on", [](SimulatedCard& c) { return c.machine().cablePulled(0); }},
        CommandCase{
            "probe stuck",
            [](SimulatedCard& c) { return (c.readRegister(reg::kMachineInputs) & 1) == 0; }},
        CommandCase{"probe-touch on", [](SimulatedCard& c) { return c.machine().probeTouching(); }},
        CommandCase{"touchpad-touch on",
                    [](SimulatedCard& c) { return c.machine().touchpadTouching(); }},
        CommandCase{"remote-start on",
                    [](SimulatedCard& c) { return c.machine().remoteStartPressed(); }},
        CommandCase{"door open", [](SimulatedCard& c) { return !c.machine().doorClosed(); }},
        CommandCase{"tool-stick on",
                    [](SimulatedCard& c) {
                        // The stuck tool must show in two places: in the chuck's own flag and in
                        // the text describe() makes of a snapshot, where the line for tool 1 gains
                        // " sticks".
                        return c.machine().chuck().toolSticks() &&
                               describe(c.snapshot()).find("tool_in_chuck = 1 sticks\n") !=
                                   std::string::npos;
                    }},
        CommandCase{"hand empty",
                    [](SimulatedCard& c) { return c.machine().chuck().operatorHandAtChuck(); }},
        CommandCase{"power-cycle", [](SimulatedCard& c) { return c.readRegister(0) == 0x84; }}),
    [](const ::testing::TestParamInfo<CommandCase>& param) {
        // Test names may hold only letters, digits and '_', so every other character becomes '_';
        // "amplifier-fault 2 on" becomes "amplifier_fault_2_on". Two commands that differ only in
        // punctuation would get the same name.
        std::string name = param.param.command;
        // The cast to unsigned char keeps std::isalnum defined for bytes above 127.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Every refusal is one line that starts with "error: " and names the word it could not use; these
// cases need only a card that was made, not one that is running.
TEST(ControlCommands, RefusesWhatItDoesNotUnderstand) {
    auto card = test::makeCard();
    // A chip number is 0 to 3, so 7 is refused before anything is jammed.
    EXPECT_EQ(runControlCommand(*card, "jam 7 on"), "error: a chip is 0, 1, 2 or 3, not '7'\n");
    // The argument count is checked per command; "jam" needs a chip and on/off.
    EXPECT_EQ(runControlCommand(*card, "jam 1"), "error: 'jam' takes 2 arguments (see help)\n");
    EXPECT_EQ(runControlCommand(*card, "power maybe"),
              "error: expected on or off, found 'maybe'\n");
    // A first word that is not a command is refused by name, and nothing else on the line is read.
    EXPECT_EQ(runControlCommand(*card, "rm -rf /"), "error: unknown command 'rm' (see help)\n");
    // The tool number is checked against the tools the machine file lists.
    EXPECT_EQ(runControlCommand(*card, "hand 9"), "error: the machine file has no tool 9\n");
    EXPECT_EQ(runControlCommand(*card, ""), "error: empty command\n");
    // Writing the lock solenoid bit and then running the card for 1 locks the shield before the
    // door command is tried.
    card->writeRegister(reg::kControl, reg::kLockSolenoid);
    card->runFor(1);
    EXPECT_EQ(runControlCommand(*card, "door open"), "error: the shield is locked\n");
}

TEST(ControlCommands, TheCarouselJamsAndTheSerialLinesShowTheirTrace) {
    std::string text = test::kTestMachine;
    // 12 is the length of "drive = card", so that whole setting becomes "drive = serial"; if the
    // text were missing, find would return npos and replace would throw.
    text.replace(text.find("drive = card"), 12, "drive = serial");
    // The extra [carousel] section gives this machine a carousel of 4 pockets, which the plain
    // test machine lacks.
    auto card = test::makeCard(text + "[carousel]\npockets = 4\nsteps_per_turn = 400\n");
    EXPECT_EQ(runControlCommand(*card, "carousel-jam on"), "ok\n");
    EXPECT_TRUE(card->machine().carousel().jammed());
    card->serialExchange(1, "hello;");
    card->serialExchange(1, "relmov,5;");
    // Asking for 2 lines gives the "ok" line plus two trace lines, hence the count of 3 newlines
    // checked below; the second exchange must be one of them.
    const std::string trace = runControlCommand(*card, "serial-trace 2");
    // rfind with position 0 only matches at the start, so this checks that the reply begins with
    // "ok\n".
    EXPECT_EQ(trace.rfind("ok\n", 0), 0u);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 3) << trace;
    EXPECT_NE(trace.find("COM1 <- relmov,5;\n"), std::string::npos) << trace;
    const std::string status = runControlCommand(*card, "status");
    // Status reports the jam it was given, with the carousel still at step 0 and pocket 1.
    EXPECT_NE(status.find("carousel = steps 0 pocket 1 jammed\n"), std::string::npos) << status;
    EXPECT_NE(status.find("serial = COM1 toolchanger\n"), std::string::npos) << status;

    auto plain = test::makeCard();
    EXPECT_EQ(runControlCommand(*plain, "carousel-jam on"),
              "error: this machine has no carousel\n");
    EXPECT_EQ(runControlCommand(*plain, "serial-trace"),
              "error: this machine has no serial devices\n");
    // This uses the serial card, not the plain one, so the count itself is refused: it must be a
    // number from 1 to 9999.
    EXPECT_EQ(runControlCommand(*card, "serial-trace lots"),
              "error: a line count is 1 to 9999, not 'lots'\n");
}

TEST(ControlCommands, StatusReportsTheMachine) {
    auto card = test::makeRunningCard();
    // The reply is not checked here; the jam shows up further down as " jammed" on the axis1 line.
    runControlCommand(*card, "jam 1 on");
    const std::string status = runControlCommand(*card, "status");
    EXPECT_EQ(status.rfind("ok\n", 0), 0u);
    for (const char* line : {"power = yes\n", "amplifiers_enabled = yes\n", "tool_in_chuck = 1\n",
                             "spindle_nose = 12.0000 9.0000 5.0000\n", "drawbar = up\n"})
        EXPECT_NE(status.find(line), std::string::npos) << line << " in\n" << status;
    // Only the start of the axis1 line is fixed here; " jammed" is looked for separately at its
    // end.
    EXPECT_NE(status.find("axis1 = motor position 12.00000"), std::string::npos) << status;
    EXPECT_NE(status.find(" jammed\n"), std::string::npos) << status;
    EXPECT_NE(status.find("axis3 = none"), std::string::npos) << status;
}

// The server answers from the thread that owns the card, when that thread polls it; the
// client waits for the answer meanwhile.
TEST(ControlSocket, CommandFromAnotherProcessReachesTheCard) {
    vantor::test::TempFolder folder;
    auto card = test::makeRunningCard();
    // The handler runs on whichever thread calls poll, here the test's own thread, which also owns
    // the card.
    ControlServer server(folder / kControlSocketName, [&card](const std::string& line) {
        return runControlCommand(*card, line);
    });
    struct stat info {};
    ASSERT_EQ(::stat((folder / kControlSocketName).c_str(), &info), 0);
    // Mode 0600 leaves the socket file open only to its owner, which is what the failure message
    // below claims.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "only the program's user may reach in";

    // The client blocks in another thread for up to 5 seconds while this thread does the polling;
    // calling both on one thread would wait until the timeout.
    auto reply = std::async(std::launch::async, [&folder] {
        return sendControlCommand(folder / kControlSocketName, "amplifier-fault 1 on", 5.0);
    });
    // Polling every millisecond, with the card's time, until the reply arrives; without poll the
    // client would time out, as the next test shows.
    while (reply.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        server.poll(card->now());
    EXPECT_EQ(reply.get(), "ok\n");
    EXPECT_TRUE(card->machine().amplifierFault(1));
    // An amplifier fault also sets the power-disabled bit in the control register, not just the
    // machine's flag.
    EXPECT_TRUE(card->readRegister(reg::kControl) & reg::kPowerDisabled);
}

TEST(ControlSocket, NoAnswerIsAClearFailure) {
    vantor::test::TempFolder folder;
    // With no socket file at all, the call throws instead of returning an error string.
    EXPECT_THROW(sendControlCommand(folder / kControlSocketName, "status", 0.1),
                 std::runtime_error);
    auto card = test::makeCard();
    ControlServer server(folder / kControlSocketName, [&card](const std::string& line) {
        return runControlCommand(*card, line);
    });
    try {
        // The socket exists, but since poll is never called, the client gives up after 0.05
        // seconds.
        sendControlCommand(folder / kControlSocketName, "status", 0.05);  // nobody polls
        // Reached only if sendControlCommand returned instead of throwing.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("did not answer"), std::string::npos) << e.what();
    }
}

TEST(ControlSocket, ASecondCardCannotTakeALiveSocketButReplacesAStaleOne) {
    vantor::test::TempFolder folder;
    auto card = test::makeCard();
    const auto handler = [&card](const std::string& line) {
        return runControlCommand(*card, line);
    };
    {
        ControlServer first(folder / kControlSocketName, handler);
        // While the first server holds the path, a second one made at the same path throws; the
        // temporary is destroyed inside the check.
        EXPECT_THROW(ControlServer(folder / kControlSocketName, handler), std::runtime_error);
    }
    // An ordinary empty file at the socket path, with no server behind it, must not stop the next
    // server.
    vantor::test::writeText(folder / kControlSocketName, "");  // left behind by a crash
    EXPECT_NO_THROW(ControlServer(folder / kControlSocketName, handler));
}

// A client of the control socket, connected and left to the test.
class Client {
  public:
    // A failed socket or connect is not reported by throwing; it is recorded in connected_ for the
    // test to assert on.
    explicit Client(const std::filesystem::path& socket) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying at most size - 1 bytes into the zeroed address always leaves sun_path
        // terminated; a longer path is cut short.
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        // SOCK_CLOEXEC keeps the descriptor from passing into programs started with exec.
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        connected_ =
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return connected_; }
    // MSG_NOSIGNAL turns a write to a socket the card has closed into an error instead of a
    // SIGPIPE that would end the test run; a short write fails the current test.
    void send(std::string_view bytes) {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // What has arrived, without waiting; `closed` tells whether the card has hung up.
    std::string received(bool* closed = nullptr) {
        std::string text;
        char buffer[4096];
        bool ended = false;
        while (true) {
            // MSG_DONTWAIT drains whatever is queued and stops as soon as nothing more is waiting,
            // so a caller is never held up.
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                text.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            // A return of 0 is an orderly hangup; any error other than EAGAIN/EWOULDBLOCK is also
            // taken as closed, while those two only mean "nothing yet".
            ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        if (closed != nullptr) *closed = ended;
        return text;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

// The times this thread gave the processor away by blocking (sleeping, waiting in a call).
long voluntarySwitches() {
    // RUSAGE_THREAD counts only this thread, so other threads blocking do not change the total.
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    // ru_nvcsw counts voluntary context switches, the ones this thread made by blocking, as the
    // comment above says.
    return usage.ru_nvcsw;
}

// The program's register accesses serve the socket. A client that sends its command a byte at
// a time, clients that connect and say nothing, and more clients than the card serves must
// never make an access wait: no batch of accesses ever sleeps (blocks in the kernel). How long
// an access takes is held by the benchmarks (sim_bench), not here. The slow client still gets its
// answer, the surplus ones are turned away, and the idle ones are dropped after the idle limit.
TEST(ControlSocket, SlowIdleAndSurplusClientsNeverHoldUpTheProgramsCalls) {
    vantor::test::TempFolder folder;
    vantor::test::writeText(folder / kMachineFileName, test::kTestMachine);
    DriverSession session(DriverSession::Settings{folder.path(), TimeMode::Virtual, true});
    ASSERT_EQ(session.setup(), 0) << session.lastError();

    // One slow client and six idle ones make seven connections against a limit of four: the slow
    // one and three idle ones are taken, and the other three are turned away.
    Client slow(session.socketPath());
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 6; ++i)
        idle.push_back(std::make_unique<Client>(session.socketPath()));
    ASSERT_TRUE(slow.connected());
    for (const auto& client : idle)
        ASSERT_TRUE(client->connected());

    long sleeps = 0;
    int batches = 0;
    // Reads are made in batches of 100 until simulated time has gone past the end; with virtual
    // time the clock moves as the card is read, so the loop ends. Each batch's change in voluntary
    // switches is added to sleeps.
    const auto talkToTheCard = [&](double simulatedSeconds) {
        const double end = session.monotonicSeconds() + simulatedSeconds;
        while (session.monotonicSeconds() < end) {
            const long voluntaryBefore = voluntarySwitches();
            for (int i = 0; i < 100; ++i)
                session.readPci(reg::kMachineInputs);
            sleeps += voluntarySwitches() - voluntaryBefore;
            ++batches;
        }
    };

    // "status\n" arrives one byte per 0.05 simulated seconds, so the server has to keep a partial
    // line across many polls before it can answer.
    for (const char byte : std::string("status\n")) {
        slow.send(std::string(1, byte));
        talkToTheCard(0.05);
    }
    EXPECT_EQ(slow.received().rfind("ok\n", 0), 0u) << "the slow client got its answer";
    int turnedAway = 0;
    for (const auto& client : idle)
        if (client->received() == "error: the card serves too many connections\n") ++turnedAway;
    EXPECT_EQ(turnedAway, 3) << "four connections at most, the slow one among them";

    // Running past the idle limit plus 0.1 s lets the server drop the three idle connections it
    // accepted; the turned-away ones are expected to be closed by then too.
    talkToTheCard(toSeconds(ControlServer::kIdleLimit) + 0.1);
    for (const auto& client : idle) {
        bool closed = false;
        client->received(&closed);
        EXPECT_TRUE(closed) << "an idle connection is dropped";
    }

    // Over 1000 batches, at 100 reads each, means the zero-sleep check below covers more than
    // 100000 reads.
    EXPECT_GT(batches, 1000);
    EXPECT_EQ(sleeps, 0) << "serving the socket never waited";
}

TEST(ControlSocket, ALineTooLongIsRefusedAndTheNextClientIsServed) {
    vantor::test::TempFolder folder;
    auto card = test::makeCard();
    ControlServer server(folder / kControlSocketName, [&card](const std::string& line) {
        return runControlCommand(*card, line);
    });
    Client greedy(server.path());
    // kLongestCommand + 10 bytes with no newline: one poll is enough to refuse the line before any
    // newline comes.
    greedy.send(std::string(ControlServer::kLongestCommand + 10, 'x'));
    server.poll(0);
    EXPECT_EQ(greedy.received(), "error: command too long\n");

    Client next(server.path());
    next.send("power off\n");
    // poll takes the current time; 0 and 1 here stand in for the card's now().
    server.poll(1);
    bool closed = false;
    EXPECT_EQ(next.received(&closed), "ok\n");
    // After its answer the server hangs up, so even a client that was served gets closed.
    EXPECT_TRUE(closed);
    EXPECT_FALSE(card->machine().controllerPowered());
    // The count of 0 shows that the refused greedy connection was also closed, not just answered.
    EXPECT_EQ(server.connections(), 0u);
}

}  // namespace
}  // namespace vantor::sim
