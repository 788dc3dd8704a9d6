#include "platform/program_runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

using test::TempFolder;

TEST(PosixProgramRunner, PassesEveryArgumentAsItIsAndWaitsForTheEnd) {
    TempFolder folder;
    // Blanks, quotes and shell characters reach the program untouched: no shell is involved.
    const std::string name = "a b;$(touch x)'\"*.nc";
    PosixProgramRunner runner;
    int waits = 0;
    EXPECT_TRUE(runner.runAndWait({"touch", (folder / name).string()}, [&] { ++waits; }));
    EXPECT_TRUE(std::filesystem::exists(folder / name));
    EXPECT_FALSE(std::filesystem::exists("x"));

    // The callback runs while the program runs; the call returns only after it has ended.
    EXPECT_TRUE(runner.runAndWait(
        {"/bin/sh", "-c", "sleep 0.2; touch \"$1\"", "sh", (folder / "done").string()},
        [&] { ++waits; }));
    EXPECT_TRUE(std::filesystem::exists(folder / "done"));
    EXPECT_GE(waits, 3);
}

TEST(PosixProgramRunner, AProgramThatCannotStartReturnsFalseAndCallsNothing) {
    PosixProgramRunner runner;
    int waits = 0;
    EXPECT_FALSE(runner.runAndWait({"/no/such/preview", "x.nc"}, [&] { ++waits; }));
    EXPECT_FALSE(runner.runAndWait({"no-such-program-anywhere"}, [&] { ++waits; }));
    EXPECT_FALSE(runner.runAndWait({}, [&] { ++waits; }));
    TempFolder folder;
    test::writeText(folder / "not-executable", "#!/bin/sh\n");
    EXPECT_FALSE(runner.runAndWait({(folder / "not-executable").string()}, [&] { ++waits; }));
    EXPECT_EQ(waits, 0);
}

TEST(PosixProgramRunner, TheProgramInheritsNoneOfOurDescriptors) {
    TempFolder folder;
    // A descriptor as the lock file or a serial terminal would be, opened without close-on-exec.
    const int fd = ::open((folder / "lock").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(fd, 3);
    const std::string probe = "[ -e /proc/self/fd/" + std::to_string(fd) + " ] && touch \"$1\"";
    PosixProgramRunner runner;
    EXPECT_TRUE(
        runner.runAndWait({"/bin/sh", "-c", probe, "sh", (folder / "leaked").string()}, {}));
    EXPECT_FALSE(std::filesystem::exists(folder / "leaked"));
    ::close(fd);
}

}  // namespace
}  // namespace vantor
