#include "platform/atomic_file.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <gtest/gtest.h>

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

using test::TempFolder;

std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

std::size_t entriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

TEST(ReplaceFileContents, CreatesAndReplacesKeepingPermissions) {
    TempFolder folder;
    const auto path = folder / "data.bin";
    ASSERT_EQ(replaceFileContents(path, pattern(100, 1)), "");
    EXPECT_EQ(test::readBytes(path), pattern(100, 1));

    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(replaceFileContents(path, pattern(30, 9)), "");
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

    std::string error;
    {
        test::FileSizeLimit limit(8000);
        error = replaceFileContents(path, pattern(20000, 5));
    }
    EXPECT_NE(error, "");
    EXPECT_NE(error.find("Cannot write"), std::string::npos) << error;
    EXPECT_EQ(test::readBytes(path), old);
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(ReplaceFileContents, MissingFolderIsReportedNotThrown) {
    TempFolder folder;
    const std::string error = replaceFileContents(folder / "no/such/dir/data.bin", pattern(10, 0));
    EXPECT_NE(error.find("Cannot create a temporary file"), std::string::npos) << error;
}

}  // namespace
}  // namespace vantor
