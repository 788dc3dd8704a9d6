// The serial devices served on pseudo-terminals, which the program opens as COM<n> in its
// folder through its own termios port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/serial_port.h"
#include "sim/driver_session.h"
#include "sim/pty_serial_server.h"
#include "sim_test_support.h"
#include "tests/support/temp_folder.h"

namespace vantor::sim {
namespace {

namespace fs = std::filesystem;

// Serves `server` once with a device that records what it got and answers `reply`.
std::string serveOnce(PtySerialServer& server, const std::string& reply) {
    std::string heard;
    server.serve([&](std::string_view fromProgram) {
        heard += fromProgram;
        return reply;
    });
    return heard;
}

TEST(PtySerialServer, ComNIsALinkToATerminalThatCarriesEveryByteUnchanged) {
    vantor::test::TempFolder folder;
    PtySerialServer server(folder.path(), 3);
    ASSERT_TRUE(fs::is_symlink(folder / "COM3"));
    EXPECT_EQ(fs::read_symlink(folder / "COM3").string(), server.linkTarget());
    EXPECT_EQ(fs::canonical(folder / "COM3").string(), server.terminalName());
    EXPECT_EQ(comPortPath(folder.path(), 3), folder / "COM3");

    std::unique_ptr<SerialPort> port = openComPort(folder.path(), 3);
    ASSERT_TRUE(port);
    const std::string everyByte = [] {
        std::string bytes;
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>(b);
        return bytes;
    }();
    port->write(everyByte);
    EXPECT_EQ(serveOnce(server, everyByte), everyByte) << "no echo, no translation";
    EXPECT_EQ(port->bytesWaiting(), 256u);
    EXPECT_EQ(port->read(1000), everyByte);

    port.reset();  // the program closes its port; the line stays usable
    EXPECT_EQ(serveOnce(server, "lost"), "");
    port = openComPort(folder.path(), 3);
    ASSERT_TRUE(port);
    port->discardInput();
    port->write("again;");
    EXPECT_EQ(serveOnce(server, "ok"), "again;");
    EXPECT_EQ(port->read(10), "ok");
}

TEST(PtySerialServer, ReplacesALinkLeftByAnEarlierRunAndNothingElse) {
    vantor::test::TempFolder folder;
    fs::create_symlink("/dev/pts/9999", folder / "COM1");
    fs::create_symlink("/proc/999999/fd/7", folder / "COM6");  // a killed program's
    std::ofstream(folder / "COM2") << "not a link";
    fs::create_symlink("/dev/ttyUSB0", folder / "COM4");

    {
        PtySerialServer server(folder.path(), 1);
        EXPECT_EQ(fs::read_symlink(folder / "COM1").string(), server.linkTarget());
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "COM1"))) << "removed when done";
    EXPECT_NO_THROW(PtySerialServer(folder.path(), 6));
    EXPECT_THROW(PtySerialServer(folder.path(), 2), std::runtime_error);
    EXPECT_TRUE(fs::is_regular_file(folder / "COM2"));
    EXPECT_THROW(PtySerialServer(folder.path(), 4), std::runtime_error);
    EXPECT_EQ(fs::read_symlink(folder / "COM4").string(), "/dev/ttyUSB0");
}

// A second card in the same folder (a second program started there) finds the first one's line
// live: it refuses the port instead of taking it over, and the first keeps its link. Once the
// first is gone, the name is free again.
TEST(PtySerialServer, ASecondCardLeavesALiveLineToTheFirst) {
    vantor::test::TempFolder folder;
    auto first = std::make_unique<PtySerialServer>(folder.path(), 5);
    const std::string firstTarget = first->linkTarget();
    try {
        PtySerialServer second(folder.path(), 5);
        ADD_FAILURE() << "the second card took COM5";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("served by another simulated card"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(fs::read_symlink(folder / "COM5").string(), firstTarget);
    std::unique_ptr<SerialPort> port = openComPort(folder.path(), 5);
    ASSERT_TRUE(port);
    port->write("hello;");
    EXPECT_EQ(serveOnce(*first, "ok"), "hello;") << "the first card still hears its program";

    // A link of this very process to a descriptor that is no terminal any more is stale.
    port.reset();
    first.reset();
    fs::create_symlink("/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(1 << 20),
                       folder / "COM5");
    EXPECT_NO_THROW(PtySerialServer(folder.path(), 5));
}

TEST(PtySerialServer, APortThatIsMissingOrNoTerminalDoesNotOpen) {
    vantor::test::TempFolder folder;
    std::ofstream(folder / "COM2") << "not a terminal";
    fs::create_symlink(folder / "nowhere", folder / "COM3");
    EXPECT_EQ(openComPort(folder.path(), 2), nullptr);
    EXPECT_EQ(openComPort(folder.path(), 3), nullptr) << "a link to nothing";
    EXPECT_EQ(openComPort(folder.path(), 0), nullptr);
    EXPECT_EQ(comPortPath(folder.path(), 9), "/dev/ttyS8");
}

TEST(DriverSessionSerial, EachSerialDeviceGetsItsTerminalWhileTheCardIsOpen) {
    vantor::test::TempFolder folder;
    std::string machine = test::kTestMachine;
    machine.replace(machine.find("drive = card"), 12, "drive = serial\ncom_port = 3");
    vantor::test::writeText(folder / kMachineFileName, machine + "[io_controller]\ncom_port = 4\n");
    std::ofstream(folder / "COM4") << "the operator's own file";

    DriverSession session(DriverSession::Settings{folder.path(), TimeMode::Virtual, false});
    ASSERT_EQ(session.setup(), 0) << session.lastError();
    EXPECT_TRUE(fs::is_symlink(folder / "COM3"));
    ASSERT_EQ(session.notes().size(), 1u);
    EXPECT_NE(session.notes()[0].find("serial device on COM4 not served"), std::string::npos)
        << session.notes()[0];

    std::unique_ptr<SerialPort> port = openComPort(folder.path(), 3);
    ASSERT_TRUE(port);
    port->write("spindleon;");
    const double start = session.monotonicSeconds();
    while (port->bytesWaiting() < 2 && session.monotonicSeconds() - start < 0.01) {
    }
    EXPECT_EQ(port->read(2), "\xEA\xBF");
    EXPECT_TRUE(session.card()->machine().spindleRunning());

    ASSERT_EQ(session.close(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "COM3")));
    EXPECT_TRUE(fs::is_regular_file(folder / "COM4"));
}

}  // namespace
}  // namespace vantor::sim
