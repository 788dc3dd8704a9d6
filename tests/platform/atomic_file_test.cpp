#include "platform/atomic_file.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <gtest/gtest.h>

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

// Lets a test make every file write beyond `bytes` fail, as a full disk would.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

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
        FileSizeLimit limit(8000);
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
