/*
 * Tests how a file's contents are replaced through a temporary file beside it, and how small files
 * are read. A replace must keep the target's permissions, leave the old contents whole when the
 * write fails, report a missing folder as a failed Outcome, and leave no temporary behind.
 * Temporaries named with the id of an ended process, or in the older naming once two hours old,
 * are swept on the next replace. Names that do not fit either form, and temporaries of running
 * processes, stay. readSmallFile fills its output only for a regular file within the size limit.
 */
#include "platform/atomic_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <set>

#include "platform/small_file.h"
#include "platform/temporary_files.h"

#include <gtest/gtest.h>

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

using test::TempFolder;

// Each byte is seed + 7·i, wrapping past 255 (seed 1 gives 1, 8, 15, … and at i = 37, 260 wraps to
// 4), so different seeds or sizes give different contents.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

// Counts every entry in the folder; a count of 1 shows that no temporary outlived the replace.
std::size_t entriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

TEST(ReplaceFileContents, CreatesAndReplacesKeepingPermissions) {
    TempFolder folder;
    const auto path = folder / "data.bin";
    ASSERT_TRUE(replaceFileContents(path, pattern(100, 1)).succeeded());
    EXPECT_EQ(test::readBytes(path), pattern(100, 1));

    ::chmod(path.c_str(), 0640);
    // The file was set to 0640 first, so the check below shows the replace carried that mode over
    // to the new contents.
    ASSERT_TRUE(replaceFileContents(path, pattern(30, 9)).succeeded());
    EXPECT_EQ(test::readBytes(path), pattern(30, 9));
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entriesIn(folder.path()), 1u);  // no temporary file left behind
}

TEST(ReplaceFileContents, WriteFailingHalfWayLeavesTheOldFileWhole) {
    TempFolder folder;
    const auto path = folder / "data.bin";
    const auto old = pattern(5000, 3);
    test::writeBytes(path, old);

    // The file size limit lives only inside this lambda, so it is lifted before the old file is
    // read back below.
    const Outcome written = [&] {
        // 8000 bytes lets the 20000-byte write start and then fail part way through.
        test::FileSizeLimit limit(8000);
        return replaceFileContents(path, pattern(20000, 5));
    }();
    ASSERT_TRUE(written.failed());
    EXPECT_NE(written.reason().find("Cannot write"), std::string::npos) << written.reason();
    EXPECT_EQ(test::readBytes(path), old);
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(ReplaceFileContents, MissingFolderIsReportedNotThrown) {
    TempFolder folder;
    // Three missing folders: the failure must come back in the Outcome, not as an exception.
    const Outcome written = replaceFileContents(folder / "no/such/dir/data.bin", pattern(10, 0));
    ASSERT_TRUE(written.failed());
    EXPECT_NE(written.reason().find("Cannot create a temporary file"), std::string::npos)
        << written.reason();
}

// The id of a process that has ended.
long deadProcess() {
    // The child exits at once and is reaped, so its id belongs to no running process.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A save killed half way leaves its temporary; the next save of the same file (or a sweep at
// start) removes it, and leaves alone what a running writer is filling and what is not ours.
TEST(ReplaceFileContents, SweepsTheTemporariesOfKilledWriters) {
    TempFolder folder;
    const auto path = folder / "default.cfg";
    // Expected outcome: dead's temporary and the two-hour-old oldNaming one are removed; live (the
    // parent process), the young old-style name and the three notOurs names stay.
    const std::string dead = "default.cfg.tmp-" + std::to_string(deadProcess()) + "-a1B2c3";
    const std::string live = "default.cfg.tmp-" + std::to_string(::getppid()) + "-x9Y8z7";
    const std::string oldNaming = "default.cfg.tmp-Qw3rty";
    const std::string youngOldNaming = "default.cfg.tmp-Qw3rtz";
    const std::string notOurs[] = {"default.cfg.tmp-notes", "other.cfg.tmp-1-abcdef",
                                   "default.cfg.tmp-12-abc"};
    for (const std::string& name : {dead, live, oldNaming, youngOldNaming})
        test::writeText(folder / name, "half a file");
    for (const std::string& name : notOurs)
        test::writeText(folder / name, "someone's");
    std::filesystem::last_write_time(
        folder / oldNaming,
        std::filesystem::last_write_time(folder / oldNaming) - std::chrono::hours(2));

    ASSERT_TRUE(replaceFileContents(path, pattern(10, 0)).succeeded());
    const std::set<std::string> expected{"default.cfg", live,       youngOldNaming,
                                         notOurs[0],    notOurs[1], notOurs[2]};
    EXPECT_EQ(namesIn(folder.path()), expected);

    // A process ended by a signal removes its own, and only its own.
    std::filesystem::path mine;
    // Names the temporary with this process's id, as the rfind check below shows.
    const int fd = createTemporaryBeside(path, mine);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(
        mine.filename().string().rfind("default.cfg.tmp-" + std::to_string(::getpid()) + "-", 0),
        0u);
    // This process still runs, so none of its temporaries count as stale.
    EXPECT_EQ(removeStaleTemporaries(path), 0) << "this process still runs";
    // Removes exactly one file, the one made above, and nothing from the earlier set.
    EXPECT_EQ(removeTemporariesOf(path, ::getpid()), 1);
    EXPECT_EQ(namesIn(folder.path()), expected);
}

// Small files are read whole, but a name that leads to a device, a pipe or a huge file is
// refused without reading it all (or waiting for a writer).
TEST(ReadSmallFile, RefusesWhatIsNoSmallRegularFile) {
    TempFolder folder;
    test::writeText(folder / "small.txt", "twelve bytes");
    test::writeText(folder / "big.txt", std::string(101, 'x'));
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    struct Case {
        std::filesystem::path path;
        const char* failure;
    };
    // An empty failure means the read must succeed; on failure, contents must be cleared from
    // "old" to empty.
    const Case cases[] = {
        {folder / "small.txt", ""},
        {folder / "big.txt", "larger than 100 bytes"},
        {"/dev/zero", "not a regular file"},
        {folder / "pipe", "not a regular file"},
        {folder.path(), "not a regular file"},
        {folder / "missing.txt", "No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string contents = "old";
        // big.txt has 101 bytes, one over this limit of 100; /dev/zero and the pipe could not be
        // read to an end without blocking or running forever.
        const Outcome read = readSmallFile(c.path, 100, contents);
        EXPECT_EQ(read.failed(), !std::string(c.failure).empty()) << c.path;
        EXPECT_EQ(read.reason(), c.failure) << c.path;
        EXPECT_EQ(contents, std::string(c.failure).empty() ? "twelve bytes" : "") << c.path;
    }
}

}  // namespace
}  // namespace vantor
