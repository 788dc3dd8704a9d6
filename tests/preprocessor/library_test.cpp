// The shipped forms of the preprocessor: libvantorcm1.so through its C entry points, loaded the
// way the program loads it, and the vantor-pp command.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config/config_record.h"
#include "platform/preprocessor_abi.h"
#include "program_files/ziridiv_config.h"
#include "tests/preprocessor/motion_checks.h"

// Passed to posix_spawn so the child runs with the test's own environment.
extern char** environ;

namespace vantor::test {
namespace {

// Resolves the test executable's folder through /proc/self/exe. The library, vantor-pp and any
// ziridiv.cfg are looked up beside it.
std::filesystem::path programFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// Loads the shared library anew for each test and resolves its two C symbols. TearDown closes it
// only when the load succeeded.
class PreprocessorLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here with the
        // dlerror text rather than at the first call.
        handle_ = ::dlopen((programFolder() / kPreprocessorLibraryFileName).c_str(), RTLD_NOW);
        ASSERT_NE(handle_, nullptr) << ::dlerror();
        // Each looked-up symbol is cast to the pointer type of its declared prototype, so the
        // calls below are checked against the ABI header.
        preprocess_ = reinterpret_cast<decltype(&::p)>(::dlsym(handle_, kPreprocessorEntryPoint));
        lastError_ = reinterpret_cast<decltype(&::vantorcm1_last_error)>(
            ::dlsym(handle_, kPreprocessorLastErrorSymbol));
        ASSERT_NE(preprocess_, nullptr);
        ASSERT_NE(lastError_, nullptr);
    }
    void TearDown() override {
        if (handle_ != nullptr) ::dlclose(handle_);
    }

    std::string lastError() {
        // This is a size-query call: a null buffer of size 0 returns the message length. The
        // buffer is made one longer for the terminating zero, and the second call fills it.
        std::vector<char> buffer(static_cast<std::size_t>(lastError_(nullptr, 0)) + 1);
        lastError_(buffer.data(), static_cast<std::int32_t>(buffer.size()));
        return buffer.data();
    }

    PreprocessBench bench{inchMachine()};
    void* handle_ = nullptr;
    decltype(&::p) preprocess_ = nullptr;
    decltype(&::vantorcm1_last_error) lastError_ = nullptr;
};

// The progress callback is a plain C function without a context argument.
std::vector<std::pair<int, int>> progressCalls;
// Appends each (phase, amount) pair to a global list, which a test must clear before it runs the
// preprocessor.
void recordProgress(std::int32_t phase, std::int32_t amount) {
    progressCalls.emplace_back(phase, amount);
}

TEST_F(PreprocessorLibrary, PreprocessesWithProgressAndReportsErrors) {
    writeText(bench.folder / "part.nc", "G0 X0 Y0 Z0\nG1 X1 F60\nM30\n");
    progressCalls.clear();
    // Return codes seen here: 0 on success, 1 for an error in the program, 4 for a null or
    // unusable program path, and 2 when the settings file is missing.
    EXPECT_EQ(preprocess_(bench.programPath().c_str(), recordProgress, bench.folder.path().c_str()),
              0);
    EXPECT_EQ(lastError(), "");
    // A successful run leaves three outputs named after the program, with the BRK, CM and EV
    // extensions.
    EXPECT_TRUE(std::filesystem::exists(bench.folder / "part.BRK"));
    EXPECT_TRUE(std::filesystem::exists(bench.folder / "part.CM"));
    EXPECT_TRUE(std::filesystem::exists(bench.folder / "part.EV"));
    ASSERT_FALSE(progressCalls.empty());
    // The last progress report is phase 5 at 100.
    EXPECT_EQ(progressCalls.back(), std::make_pair(5, 100));

    writeText(bench.folder / "part.nc", "G0 X0\nG1 X1\n");
    // A null callback is accepted. A failing run leaves no BRK output behind.
    EXPECT_EQ(preprocess_(bench.programPath().c_str(), nullptr, bench.folder.path().c_str()), 1);
    EXPECT_EQ(lastError(), bench.programPath() +
                               ": line 2: G1 needs a feed rate: no F word has "
                               "been given yet");
    EXPECT_FALSE(std::filesystem::exists(bench.folder / "part.BRK"));

    char small[10];
    // The return value is the full message length even when the buffer is too small. A 10-byte
    // buffer receives the first 9 characters and the terminator.
    EXPECT_EQ(lastError_(small, sizeof small), static_cast<std::int32_t>(lastError().size()));
    EXPECT_EQ(std::string(small), lastError().substr(0, 9));

    EXPECT_EQ(preprocess_(nullptr, nullptr, bench.folder.path().c_str()), 4);
    EXPECT_EQ(
        preprocess_((bench.folder / "part.txt").c_str(), nullptr, bench.folder.path().c_str()), 4);
    // With ziridiv.cfg gone from the folder, the same program returns 2 instead of 0.
    std::filesystem::remove(bench.folder / "ziridiv.cfg");
    EXPECT_EQ(preprocess_(bench.programPath().c_str(), nullptr, bench.folder.path().c_str()), 2);
}

struct CommandResult {
    // Stays -1 when the spawn failed or the child did not exit normally.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Starts `args` with its standard output and error going to files in `scratch`.
pid_t startCommand(const std::vector<std::string>& args, const TempFolder& scratch) {
    // The argv pointers point into the strings of args, so args must outlive the spawn.
    // posix_spawn does no PATH search, so args[0] must be a path.
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::string out = (scratch / "stdout.txt").string();
    const std::string err = (scratch / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are reopened on fresh, truncated files, so each run's output replaces
    // the previous one.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

CommandResult runCommand(const std::vector<std::string>& args, const TempFolder& scratch) {
    CommandResult result;
    const pid_t pid = startCommand(args, scratch);
    if (pid > 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // WEXITSTATUS is meaningful only after WIFEXITED, so a signalled child reads as -1.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    result.out = readText(scratch / "stdout.txt");
    result.err = readText(scratch / "stderr.txt");
    return result;
}

// A temporary is any entry whose name contains ".tmp-".
std::vector<std::string> temporariesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

// Blocks, without spinning, until `count` temporaries stand in `folder`; false when the process
// `pid` ended first (it never will write them). The process is not reaped.
bool waitForTemporaries(const std::filesystem::path& folder, std::size_t count, pid_t pid) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    // IN_MOVED_TO as well as IN_CREATE catches files renamed into the folder, not only files
    // created there.
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
        return false;
    bool written = false;
    for (;;) {
        // The count is checked before the process state, so files written just before the process
        // exits still count.
        if (temporariesIn(folder).size() >= count) {
            written = true;
            break;
        }
        siginfo_t info{};
        // WNOWAIT leaves the child unreaped, so the caller's waitpid still gets its status. With
        // WNOHANG, si_pid equals pid only once the child has ended.
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            break;
        // A file created wakes this at once; otherwise the process is looked at again.
        pollfd ready{watch, POLLIN, 0};
        // The 100 ms timeout bounds how long an exit goes unnoticed. The queued events are read
        // only to empty the queue, so the next poll blocks again.
        if (::poll(&ready, 1, 100) > 0) {
            char events[4096];
            [[maybe_unused]] const ssize_t got = ::read(watch, events, sizeof events);
        }
    }
    ::close(watch);
    return written;
}

TEST(VantorPp, ExitCodesAndMessages) {
    PreprocessBench bench(inchMachine());
    TempFolder scratch;
    const std::string command = (programFolder() / "vantor-pp").string();

    writeText(bench.folder / "part.nc", "G0 X0 Y0 Z0\nG1 X1 F60\nM62 P2\nG1 Y1\n");
    // The arguments are PROGRAM then FOLDER, and the run summary goes to standard output.
    CommandResult r = runCommand({command, bench.programPath(), bench.folder.path()}, scratch);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("4 lines"), std::string::npos) << r.out;
    // The one M62 P2 line is counted as a single event mark.
    EXPECT_NE(r.out.find("1 event marks"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(bench.folder / "part.CM"));

    writeText(bench.folder / "part.nc", "G0 X0\nG2 X1 Y1 I5 F10\n");
    r = runCommand({command, bench.programPath(), bench.folder.path()}, scratch);
    EXPECT_EQ(r.exitCode, 1);
    // rfind with position 0 tests for a prefix: errors begin with "vantor-pp: ", the program path
    // and the line number.
    EXPECT_EQ(r.err.rfind("vantor-pp: " + bench.programPath() + ": line 2: the arc's end point", 0),
              0u)
        << r.err;
    // A failed run writes no CM output.
    EXPECT_FALSE(std::filesystem::exists(bench.folder / "part.CM"));

    // Without arguments the command prints its usage to standard error and exits with 4. With
    // --help it prints to standard output and exits with 0.
    r = runCommand({command}, scratch);
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("Usage: vantor-pp PROGRAM [FOLDER]"), std::string::npos);
    r = runCommand({command, "--help"}, scratch);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("Exit status:"), std::string::npos);

    // A folder without settings: the reason and the way to get them.
    TempFolder fresh;
    r = runCommand({command, bench.programPath(), fresh.path()}, scratch);
    EXPECT_EQ(r.exitCode, 2);
    // The message gives the missing file, the system's reason and the --settings-from command that
    // would create it.
    EXPECT_NE(r.err.find("Cannot read " + (fresh / "ziridiv.cfg").string() +
                         ": No such file or directory\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("vantor-pp --settings-from FOLDER/default.cfg " + fresh.path().string()),
              std::string::npos)
        << r.err;

    // Without FOLDER the settings come from vantor-pp's own folder.
    if (!std::filesystem::exists(programFolder() / "ziridiv.cfg")) {
        r = runCommand({command, bench.programPath()}, scratch);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find((programFolder() / "ziridiv.cfg").string()), std::string::npos)
            << r.err;
    }
}

// vantor-pp --level writes a levelled program the preprocessor takes as it is, and refuses what
// it cannot level with the line, leaving the program alone and no output behind.
TEST(VantorPp, LevelsAProgramWithAScan) {
    PreprocessBench bench(inchMachine());
    TempFolder scratch;
    const std::string command = (programFolder() / "vantor-pp").string();
    std::string scan;
    // Builds a 5 by 5 grid at 0.5 spacing covering 0 to 2 in X and Y, with z = 0.01x - 0.005y.
    // Each line is "x,y,z" ended by CRLF, so x=4, y=0 gives "2.000000,0.000000,0.040000".
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 4; ++x)
            scan += std::to_string(x * 0.5) + "," + std::to_string(y * 0.5) + "," +
                    std::to_string(0.01 * x - 0.005 * y) + "\r\n";
    writeText(bench.folder / "PLATE.TXT", scan);
    const std::string part =
        "G20 G90\nG0 X0.1 Y0.1 Z0.1\nG1 Z-0.005 F20\nX1.9 Y1.2\n"
        "G3 X1.9 Y0.4 I0 J-0.4\nG0 Z0.1\nM30\n";
    writeText(bench.folder / "part.nc", part);
    const std::string levelled = (bench.folder / "part-L.nc").string();
    const std::string scanPath = (bench.folder / "PLATE.TXT").string();

    // The argument order is --level SCAN PROGRAM OUTPUT FOLDER.
    CommandResult r = runCommand(
        {command, "--level", scanPath, bench.programPath(), levelled, bench.folder.path()},
        scratch);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("wrote " + levelled), std::string::npos) << r.out;
    // The levelled program begins with a comment naming the scan file.
    EXPECT_EQ(readText(levelled).rfind("; levelled with scan PLATE.TXT, ", 0), 0u);
    r = runCommand({command, levelled, bench.folder.path()}, scratch);
    EXPECT_EQ(r.exitCode, 0) << "the levelled program preprocesses: " << r.err;

    struct Case {
        std::vector<std::string> arguments;  // after the command
        std::string program;
        int exitCode;
        std::string says;
    };
    const std::string outside = "G0 X0.1 Y0.1 Z0.1\nG1 Z0\nX1\nX2.3\nX3\n";
    const std::string other = (bench.folder / "other.nc").string();
    // An output path equal to the program gives 4, and a program given as the scan gives 6 at its
    // first non-point line. Too few arguments give 4.
    const Case refused[] = {
        {{"--level", scanPath, bench.programPath(), other, bench.folder.path()},
         outside,
         1,
         ": line 4: X2.3000 Y0.1000 lies outside the scanned area"},
        {{"--level", scanPath, bench.programPath(), bench.programPath(), bench.folder.path()},
         part,
         4,
         "not the program itself"},
        {{"--level", bench.programPath(), bench.programPath(), other, bench.folder.path()},
         part,
         6,
         "part.nc: line 1 (\"G20 G90\") is not a point"},
        {{"--level", scanPath, bench.programPath()}, part, 4, "Usage:"},
    };
    for (const Case& c : refused) {
        writeText(bench.folder / "part.nc", c.program);
        std::vector<std::string> arguments{command};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        r = runCommand(arguments, scratch);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // After every refusal, part.nc keeps its text and no other.nc exists.
        EXPECT_EQ(readText(bench.folder / "part.nc"), c.program);
        EXPECT_FALSE(std::filesystem::exists(other));
    }
}

// vantor-pp --settings-from writes the ziridiv.cfg the program would write from its
// configuration file, so the tool works in a folder the program never preprocessed in.
TEST(VantorPp, WritesTheSettingsFromAConfigurationFile) {
    PreprocessBench bench(inchMachine());
    TempFolder programFolder_, scratch;
    const std::string command = (programFolder() / "vantor-pp").string();
    const ConfigRecordBytes record = encodeConfigRecord(bench.config);
    std::vector<std::uint8_t> file(record.begin(), record.end());
    // The configuration file holds the encoded record twice in a row.
    file.insert(file.end(), record.begin(), record.end());
    writeBytes(programFolder_ / "default.cfg", file);

    // Without FOLDER, ziridiv.cfg is written beside the configuration file. Its text must equal
    // ziridivConfigText of the same configuration.
    CommandResult r = runCommand(
        {command, "--settings-from", (programFolder_ / "default.cfg").string()}, scratch);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readText(programFolder_ / "ziridiv.cfg"), ziridivConfigText(bench.config));

    writeText(bench.folder / "part.nc", "G0 X1\nG1 X2 F10\n");
    std::filesystem::remove(bench.folder / "ziridiv.cfg");
    r = runCommand({command, "--settings-from", (programFolder_ / "default.cfg").string(),
                    bench.folder.path()},
                   scratch);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = runCommand({command, bench.programPath(), bench.folder.path()}, scratch);
    EXPECT_EQ(r.exitCode, 0) << r.err;

    // What cannot be a configuration says why, and writes nothing.
    writeText(programFolder_ / "short.cfg", "not a configuration");
    const struct {
        std::string config;
        std::string says;
    } bad[] = {
        {(programFolder_ / "missing.cfg").string(), "No such file or directory"},
        {(programFolder_ / "short.cfg").string(), "holds no configuration (19 bytes)"},
        {"/dev/zero", "not a regular file"},
    };
    for (const auto& c : bad) {
        // Each bad source exits with 2 and leaves no ziridiv.cfg in the target folder.
        r = runCommand({command, "--settings-from", c.config, scratch.path()}, scratch);
        EXPECT_EQ(r.exitCode, 2) << c.config;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(scratch / "ziridiv.cfg"));
    }
    // --settings-from without a file is a usage error with code 4.
    r = runCommand({command, "--settings-from"}, scratch);
    EXPECT_EQ(r.exitCode, 4);
}

// A preprocess ended by SIGTERM or SIGHUP (a time-out, a closed terminal) removes the files it
// was writing; one ended by SIGKILL leaves them, and the next preprocess of the program sweeps
// them.
TEST(VantorPp, ASignalLeavesNoTemporaryFilesBehind) {
    PreprocessBench bench(inchMachine());
    TempFolder scratch;
    const std::string command = (programFolder() / "vantor-pp").string();
    // Hours of motion at a slow feed: far more than the test waits for.
    std::string program = "G0 X0 Y0\nG1 F20\n";
    // 200000 moves at F20 alternate X between 0 and 1, with Y stepping by 0.01 from 0 to 9.96, so
    // the run outlasts the wait.
    for (int i = 0; i < 200000; ++i)
        program += "X" + std::to_string(i % 2) + " Y" + std::to_string(i % 997 / 100.0) + "\n";
    writeText(bench.folder / "part.nc", program);

    for (const int signal : {SIGTERM, SIGHUP, SIGKILL}) {
        const pid_t pid =
            startCommand({command, bench.programPath(), bench.folder.path()}, scratch);
        ASSERT_GT(pid, 0);
        // Wait until it writes (the files appear after the checking pass), then end it.
        ASSERT_TRUE(waitForTemporaries(bench.folder.path(), 3, pid)) << "never started writing";
        ASSERT_EQ(temporariesIn(bench.folder.path()).size(), 3u);
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The process must still report death by the sent signal, not a normal exit after removing
        // its files.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        if (signal == SIGKILL) {
            // SIGKILL cannot be caught, so all three temporaries remain.
            EXPECT_EQ(temporariesIn(bench.folder.path()).size(), 3u);
        } else {
            EXPECT_TRUE(temporariesIn(bench.folder.path()).empty()) << "signal " << signal;
        }
        EXPECT_FALSE(std::filesystem::exists(bench.folder / "part.BRK"));
    }
    // A short program under the same name is enough for the next run to sweep the killed run's
    // leftovers.
    writeText(bench.folder / "part.nc", "G0 X1\n");
    const CommandResult r =
        runCommand({command, bench.programPath(), bench.folder.path()}, scratch);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(temporariesIn(bench.folder.path()).empty()) << "the killed run's files are swept";
}

}  // namespace
}  // namespace vantor::test
