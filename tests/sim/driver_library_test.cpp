// The built libvantorpnp.so as the program loads it: by file name and entry-point names.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/card_registers.h"
#include "platform/driver_abi.h"
#include "platform/lm629_codes.h"
#include "platform/loaded_driver_library.h"
#include "sim/driver_session.h"
#include "sim/machine_file_reader.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace vantor::sim {
namespace {

template <typename Function>
Function entry(void* library, const char* name) {
    void* symbol = dlsym(library, name);
    EXPECT_NE(symbol, nullptr) << name << ": " << dlerror();
    return reinterpret_cast<Function>(symbol);
}

// The entry points, looked up as the program's loader does.
struct EntryPoints {
    explicit EntryPoints(void* library)
        : setup(entry<decltype(&::setupZIZEROVI)>(library, "setupZIZEROVI")),
          close(entry<decltype(&::closeZIZEROVI)>(library, "closeZIZEROVI")),
          errorText(entry<decltype(&::geterrstr)>(library, "geterrstr")),
          in(entry<decltype(&::inportpci)>(library, "inportpci")),
          out(entry<decltype(&::outportpci)>(library, "outportpci")),
          inIsa(entry<decltype(&::inportisa)>(library, "inportisa")),
          outIsa(entry<decltype(&::outportisa)>(library, "outportisa")),
          setupChips(entry<decltype(&::setupchips)>(library, "setupchips")),
          points(entry<decltype(&::dopts)>(library, "dopts")),
          clock(entry<decltype(&::vantorpnp_monotonic_seconds)>(library, kDriverClockSymbol)) {}

    decltype(&::setupZIZEROVI) setup;
    decltype(&::closeZIZEROVI) close;
    decltype(&::geterrstr) errorText;
    decltype(&::inportpci) in;
    decltype(&::outportpci) out;
    decltype(&::inportisa) inIsa;
    decltype(&::outportisa) outIsa;
    decltype(&::setupchips) setupChips;
    decltype(&::dopts) points;
    decltype(&::vantorpnp_monotonic_seconds) clock;
};

// Runs vantor-simctl with `arguments` while this thread keeps talking to the card (which is when
// the card answers its control socket); returns the tool's exit status.
int runSimctl(const std::vector<std::string>& arguments, const EntryPoints& card) {
    std::vector<std::string> words{VANTOR_SIMCTL_FILE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(child, &status, WNOHANG) == 0) {
        for (int i = 0; i < 1000; ++i)
            card.in(reg::kMachineInputs);
        if (std::chrono::steady_clock::now() > giveUp) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::yield();
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DriverLibrary : public ::testing::Test {
  protected:
    // The library reads its settings once, at its first call after it was loaded. The suite
    // holds the library loaded for its tests and unloads it at the end, so that a repeated run
    // loads it afresh with a fresh folder.
    static void SetUpTestSuite() {
        folder_ = new vantor::test::TempFolder;
        std::filesystem::copy_file(
            std::filesystem::path(VANTOR_SOURCE_DIR_FALLBACK) / "sim" / kMachineFileName,
            *folder_ / kMachineFileName);
        ::setenv(kFolderVariable, folder_->path().c_str(), 1);
        ::setenv(kTimeVariable, "virtual", 1);
        library_ = dlopen(VANTOR_DRIVER_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    }
    static void TearDownTestSuite() {
        if (library_ != nullptr) dlclose(library_);
        library_ = nullptr;
        ::unsetenv(kFolderVariable);
        ::unsetenv(kTimeVariable);
        delete folder_;
        folder_ = nullptr;
    }

    static vantor::test::TempFolder* folder_;
    static void* library_;
};

vantor::test::TempFolder* DriverLibrary::folder_ = nullptr;
void* DriverLibrary::library_ = nullptr;

TEST_F(DriverLibrary, OpensTalksToAChipTakesFaultsFromOutsideAndKeepsItsState) {
    ASSERT_NE(library_, nullptr) << dlerror();
    ASSERT_TRUE(std::filesystem::path(VANTOR_DRIVER_LIBRARY_FILE).filename() ==
                kDriverLibraryFileName);
    const EntryPoints card(library_);
    ASSERT_EQ(card.setup(), 0);

    // RESET of chip 2, with the ready waits the program makes.
    const auto waitReady = [&card](int chip) {
        for (int poll = 0; poll < 100000 && (card.in(static_cast<std::int16_t>(2 * chip)) & 1);
             ++poll) {
        }
    };
    waitReady(2);
    card.out(4, lm629::kReset);
    waitReady(2);
    EXPECT_EQ(card.in(4), 0x84);
    const double before = card.clock();
    EXPECT_GT(card.clock(), before) << "virtual time: the clock moves as it is read";

    // The enable pulse, then a fault from another process through vantor-simctl.
    card.out(reg::kControl, reg::kEnableMomentary | reg::kEnableConstant);
    card.out(reg::kControl, reg::kEnableConstant);
    ASSERT_EQ(card.in(reg::kControl)&reg::kPowerDisabled, 0);
    EXPECT_EQ(runSimctl({"--folder", folder_->path().string(), "amplifier-fault", "1", "on"}, card),
              0);
    EXPECT_EQ(card.in(reg::kControl)&reg::kPowerDisabled, reg::kPowerDisabled);
    EXPECT_EQ(runSimctl({"--folder", folder_->path().string(), "jam", "9", "on"}, card), 1);

    ASSERT_EQ(card.close(), 0);
    EXPECT_TRUE(std::filesystem::exists(*folder_ / kStateFileName));
    EXPECT_FALSE(std::filesystem::exists(*folder_ / kControlSocketName));
    EXPECT_EQ(card.in(4), 0) << "a closed card answers nothing";

    // A failed call leaves its reason, cut to the caller's buffer.
    EXPECT_NE(card.close(), 0);
    char buffer[12];
    std::memset(buffer, '#', sizeof buffer);
    card.errorText(buffer, 8);
    EXPECT_STREQ(buffer, "the car");
    EXPECT_EQ(buffer[8], '#') << "nothing written past the size given";

    ASSERT_EQ(card.setup(), 0);
    EXPECT_EQ(card.in(4) & 0x84, 0x84) << "chip 2 still as it was left";
    EXPECT_EQ(card.close(), 0);
}

// The program's own loader: the card opens, so the program leaves demo mode, and the card's
// clock is offered.
TEST_F(DriverLibrary, TheProgramsLoaderOpensTheCard) {
    LoadedDriverLibrary driver(VANTOR_DRIVER_LIBRARY_FILE);
    ASSERT_TRUE(driver.loaded()) << driver.loadOutcome().reason();
    ASSERT_NE(driver.clock(), nullptr);
    ASSERT_EQ(driver.setupZIZEROVI(), 0) << driver.geterrstr();
    EXPECT_EQ(driver.inportpci(reg::kTool) & reg::kNoTool, 0) << "tool 1 is in the chuck";
    EXPECT_EQ(driver.closeZIZEROVI(), 0);
}

// A library that lacks an entry point, or no library at all: setupZIZEROVI fails with the
// loader's text, which the program shows before it runs in demo mode.
TEST(BrokenDriverLibrary, TheProgramsLoaderFailsTheSetupWithTheLoadersText) {
    for (const char* file : {VANTOR_BROKEN_DRIVER_FILE, "/nonexistent/libvantorpnp.so"}) {
        LoadedDriverLibrary driver(file);
        EXPECT_FALSE(driver.loaded());
        EXPECT_NE(driver.setupZIZEROVI(), 0);
        EXPECT_EQ(driver.geterrstr(), driver.loadOutcome().reason());
        EXPECT_NE(driver.geterrstr().find(
                      file == std::string(VANTOR_BROKEN_DRIVER_FILE) ? "dopts" : "libvantorpnp.so"),
                  std::string::npos)
            << driver.geterrstr();
    }
}

// vantor-simctl's exit codes tell a wrong call, a card that is not there and a refusal apart;
// --help is an answer, not a mistake.
TEST(Simctl, ExitCodesTellTheCasesApart) {
    vantor::test::TempFolder folder;
    const auto run = [&folder](std::vector<std::string> words) {
        words.insert(words.begin(), VANTOR_SIMCTL_FILE);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = (folder / "out.txt").string();
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        int status = -1;
        if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0)
            waitpid(child, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    const Case cases[] = {
        {{"--help"}, 0},
        {{"-h"}, 0},
        {{"--folder", folder.path().string(), "status"}, 2},  // no card in that folder
        {{"--folder", folder.path().string(), "--timeout", "0.1", "jam", "1", "on"}, 2},
        {{}, 3},
        {{"--folder", folder.path().string()}, 3},  // no command
        {{"--timeout", "soon", "status"}, 3},
        {{"--verbose", "status"}, 3},
        {{"--folder"}, 3},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& word : c.arguments)
            shown += word + " ";
        EXPECT_EQ(run(c.arguments), c.exitCode) << shown;
    }
    run({"--help"});
    EXPECT_EQ(vantor::test::readText(folder / "out.txt").rfind("Usage: vantor-simctl", 0), 0u);
}

}  // namespace
}  // namespace vantor::sim
