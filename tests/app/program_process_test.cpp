// The program as built, started as a process in a program folder of its own with the simulated
// card (libvantorpnp.so) beside it, on Qt's offscreen platform: SIGTERM, SIGINT and SIGHUP end
// it in order, and after a SIGKILL the card's next start finds its outputs off.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/config_store.h"
#include "platform/loaded_driver_library.h"
#include "sim/control_channel.h"
#include "sim/driver_session.h"
#include "testing/scripted_operator.h"
#include "testing/virtual_clock.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace vantor {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

std::string sourceFolder() {
    const char* source = std::getenv("VANTOR_SOURCE_DIR");
    return source != nullptr ? source : VANTOR_SOURCE_DIR_FALLBACK;
}

// "key = value" of the card's state file or its status reply.
std::optional<std::string> valueOf(const std::string& text, const std::string& key) {
    const std::string prefix = key + " = ";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return std::nullopt;
}

class ProgramProcess : public ::testing::Test {
  protected:
    test::TempFolder folder;
    test::TempFolder runtime;  // the lock folder, private to this test
    pid_t child = 0;

    void SetUp() override {
        fs::copy_file(VANTOR_PROGRAM_FILE, folder / "vantor");
        fs::copy_file(VANTOR_DRIVER_LIBRARY_FILE, folder / "libvantorpnp.so");
        fs::copy_file(fs::path(sourceFolder()) / "sim" / "vantorpnp-machine.ini",
                      folder / "vantorpnp-machine.ini");
        VirtualClock clock;
        ScriptedOperator quiet(clock);
        ConfigStore store(folder.path(), quiet);
        store.applyMachinePreset(2);  // the "KR Series" the machine file describes
        ::chmod(runtime.path().c_str(), 0700);
    }

    void TearDown() override {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }

    // Starts the program with `arguments`; the card in virtual time when `virtualTime`.
    void start(std::vector<std::string> arguments = {}, bool virtualTime = false) {
        // This test's own settings, nothing inherited that would point the program elsewhere.
        auto replaced = [](const std::string& entry) {
            for (const char* name :
                 {"VANTORPNP_", "QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=", "DISPLAY="})
                if (entry.rfind(name, 0) == 0) return true;
            return false;
        };
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e)
            if (!replaced(*e)) environment.emplace_back(*e);
        environment.push_back("QT_QPA_PLATFORM=offscreen");
        environment.push_back("XDG_RUNTIME_DIR=" + runtime.path().string());
        if (virtualTime) environment.push_back("VANTORPNP_TIME=virtual");
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = (folder / "vantor").string();
        std::vector<char*> argv{program.data()};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ASSERT_EQ(::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
    }

    // The card's status from the running program, once it answers.
    std::string status() {
        try {
            return sim::sendControlCommand(folder / sim::kControlSocketName, "status", 1.0);
        } catch (const std::exception&) {
            return {};
        }
    }

    // Waits until the program has started and enabled the controller.
    void waitEnabled() {
        const auto giveUp = Steady::now() + std::chrono::seconds(60);
        while (Steady::now() < giveUp) {
            const std::string reply = status();
            if (valueOf(reply, "control_outputs").value_or("0x00") != "0x00") return;
            int exitStatus = 0;
            ASSERT_EQ(::waitpid(child, &exitStatus, WNOHANG), 0) << "the program ended early";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        FAIL() << "the program did not enable the controller";
    }

    // Waits for the program to end; its wait status.
    int waitEnded() {
        const auto giveUp = Steady::now() + std::chrono::seconds(60);
        int exitStatus = 0;
        while (Steady::now() < giveUp) {
            const pid_t done = ::waitpid(child, &exitStatus, WNOHANG);
            if (done == child) {
                child = 0;
                return exitStatus;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    // The preprocessor beside the program, and a configuration that runs programs unattended.
    void prepareForRuns() {
        fs::copy_file(VANTOR_PREPROCESSOR_LIBRARY_FILE, folder / "libvantorcm1.so");
        VirtualClock clock;
        ScriptedOperator quiet(clock);
        ConfigStore store(folder.path(), quiet);
        store.loadConfig();
        // Plots stay off: with them on the start-up warns in a box nobody here could close.
        store.config.plotsEnabled = false;
        store.config.returnToStartAfterRun = false;
        store.config.spindle.delay = 0;
        store.saveConfig();
    }

    std::string state() const { return test::readText(folder / sim::kStateFileName); }
    std::string log() const { return test::readText(folder / "log.dat"); }
};

class OnSignal : public ProgramProcess, public ::testing::WithParamInterface<int> {};

TEST_P(OnSignal, TheProgramEndsInOrderWithTheMachineSafe) {
    start();
    waitEnabled();
    ASSERT_EQ(::kill(child, GetParam()), 0);
    const int exitStatus = waitEnded();
    ASSERT_TRUE(WIFEXITED(exitStatus)) << "ended by a signal: " << WTERMSIG(exitStatus);
    EXPECT_EQ(WEXITSTATUS(exitStatus), 0);

    // The card was closed by the exit (the state file is written when it is closed) with the
    // brake engaged and every output off.
    const std::string card = state();
    EXPECT_EQ(valueOf(card, "outputs.control"), "0") << card;
    EXPECT_EQ(valueOf(card, "outputs.tool"), "0") << card;
    EXPECT_FALSE(fs::exists(folder / sim::kControlSocketName)) << "the card is closed";

    const std::string text = log();
    const std::string name = GetParam() == SIGTERM  ? "SIGTERM"
                             : GetParam() == SIGINT ? "SIGINT"
                                                    : "SIGHUP";
    EXPECT_NE(text.find(name + " received\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("interface exit\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 6), "exit\r\n") << text;
}

INSTANTIATE_TEST_SUITE_P(Signals, OnSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& instance) {
                             return instance.param == SIGTERM  ? std::string("SIGTERM")
                                    : instance.param == SIGINT ? std::string("SIGINT")
                                                               : std::string("SIGHUP");
                         });

// A killed program has no chance to switch anything off. The card must then do it, as one with
// a watchdog does when its host stops talking to it: its next start finds the outputs off.
TEST_F(ProgramProcess, AfterAKillTheCardsNextStartFindsItsOutputsOff) {
    // A card whose outputs were left latched on: what a killed program leaves behind.
    start();
    waitEnabled();
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    waitEnded();
    std::string latched = state();
    for (const auto& [key, on] : {std::pair{"outputs.control = 0", "outputs.control = 46"},
                                  std::pair{"outputs.tool = 0", "outputs.tool = 1"}}) {
        const auto at = latched.find(key);
        ASSERT_NE(at, std::string::npos) << latched;
        latched.replace(at, std::string(key).size(), on);
    }
    test::writeText(folder / sim::kStateFileName, latched);

    start();
    waitEnabled();
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    const int exitStatus = waitEnded();
    ASSERT_TRUE(WIFSIGNALED(exitStatus));
    // The card marked itself in use when it was opened: the next start sees that its host died.
    EXPECT_NE(state(), latched);

    // The next start: the card opened and closed again by the driver library, as a program does.
    ::setenv("VANTORPNP_FOLDER", folder.path().c_str(), 1);
    {
        LoadedDriverLibrary driver(folder / "libvantorpnp.so");
        ASSERT_TRUE(driver.loaded()) << driver.loadOutcome().reason();
        ASSERT_EQ(driver.setupZIZEROVI(), 0) << driver.geterrstr();
        ASSERT_EQ(driver.closeZIZEROVI(), 0) << driver.geterrstr();
    }
    const std::string next = state();
    EXPECT_EQ(valueOf(next, "outputs.control"), "0") << next;
    EXPECT_EQ(valueOf(next, "outputs.tool"), "0") << next;
}

// A short program through the real program, preprocessor library and simulated card in real
// time, as the batch "part.nc /preprocess /run /exit" drives it. (The plot file is checked on
// the same libraries in virtual time: execution_tests.)
TEST_F(ProgramProcess, PreprocessesAndRunsAProgramFromTheCommandLine) {
    prepareForRuns();
    const fs::path part = folder / "part.nc";
    test::writeText(part,
                    "G20 G90\nG0 X0 Y0 Z0\nM3\nG1 X0.3 F60\nG2 X0.5 Y0.2 I0 J0.2\nG1 Y0\n"
                    "G4 P0.2\nM5\nM30\n");
    start({part.string(), "/preprocess", "/run", "/exit"});
    const int exitStatus = waitEnded();
    ASSERT_TRUE(WIFEXITED(exitStatus));
    EXPECT_EQ(WEXITSTATUS(exitStatus), 0);
    const std::string text = log();
    // The program is shown and logged by its name, as one chosen in the file dialog.
    for (const std::string& line :
         {std::string("preprocess complete"), std::string("START part.nc"),
          "CMRUN " + part.string(), std::string("CMRUN: CM move"), std::string("CMRUN: dwell"),
          std::string("END   part.nc"), std::string("interface exit")})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("ABORT"), std::string::npos) << text;
}

// The usage text's example, unattended, on the simulated card in virtual time: every step in
// its order, the goto in one move, the machine home at the end, and the program ends by itself.
TEST_F(ProgramProcess, TheUsageExampleRunsUnattendedAndEndsTheProgram) {
    prepareForRuns();
    const fs::path part = folder / "bracket.nc";
    test::writeText(part, "G20 G90\nG1 X0.5 F60\nG1 Y-0.5\nG0 Z0.2\nG0 X0 Y0\nG0 Z0\nM30\n");
    const auto began = Steady::now();
    start({part.string(), "/home", "/zero", "/x", "2", "/y", "-4", "/z", "-1", "/zero",
           "/preprocess", "/run", "/home", "/exit"},
          true);
    const int exitStatus = waitEnded();
    const double wallSeconds = std::chrono::duration<double>(Steady::now() - began).count();
    RecordProperty("wall_seconds", std::to_string(wallSeconds));
    ASSERT_TRUE(WIFEXITED(exitStatus));
    EXPECT_EQ(WEXITSTATUS(exitStatus), 0);

    const std::string text = log();
    std::size_t at = 0;
    for (const std::string& line :
         {std::string("commandline: ") + part.string() + " /home", std::string("home all"),
          std::string("zero all"), std::string("goto 2,-4,-1,"), std::string("zero all"),
          std::string("preprocess complete"), std::string("START bracket.nc"),
          std::string("END   bracket.nc"), std::string("home all"),
          std::string("interface exit")}) {
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "\"" << line << "\" missing after\n"
                                            << text.substr(0, at) << "\n---\n"
                                            << text;
        at = found + line.size();
    }
    EXPECT_EQ(text.find("goto ", text.find("goto ") + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("ABORT"), std::string::npos) << text;

    // The card as the exit left it: every axis back at its home switch's release point (X and
    // Y just above 0.25 in on their travel, Z just below 5.75), outputs off.
    const std::string card = state();
    const double countsPerInch = -20320;  // the machine file's encoders count down the travel
    for (const auto& [key, inches] :
         {std::pair{"axis0.counts", 0.25}, std::pair{"axis1.counts", 0.25},
          std::pair{"axis2.counts", 5.75}}) {
        const std::optional<std::string> counts = valueOf(card, key);
        ASSERT_TRUE(counts) << key << "\n" << card;
        EXPECT_NEAR(std::stod(*counts) / countsPerInch, inches, 0.01) << key;
    }
    EXPECT_EQ(valueOf(card, "outputs.control"), "0") << card;
}

}  // namespace
}  // namespace vantor
