/*
 * Stages a file's bytes in a temporary created beside the target, buffering up to 1 << 18 bytes in
 * memory and writing them out with POSIX calls that retry partial and interrupted writes. The
 * expected order is construction, then writes and overwriteAt calls, then close (flush, fsync,
 * close) and finally commit, which renames the temporary over the target. The destructor unlinks
 * the temporary unless commit succeeded, and every failing system call throws FileError naming the
 * path and the system's error text.
 */
#include "preprocessor/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/temporary_files.h"
#include "preprocessor/preprocess_errors.h"

namespace vantor {

namespace {

constexpr std::size_t kBufferSize = 1 << 18;

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int error) {
    throw FileError(what + " " + path.string() + ": " + std::strerror(error));
}

}  // namespace

StagedFile::StagedFile(std::filesystem::path target) : target_(std::move(target)) {
    fd_ = createTemporaryBeside(target_, temporary_);
    if (fd_ < 0) fail("Cannot create a file beside", target_, errno);
    ::fchmod(fd_, 0644);
    buffer_.reserve(kBufferSize);
}

StagedFile::~StagedFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void StagedFile::write(const std::uint8_t* data, std::size_t size) {
    // With 200 KiB buffered, a 100 KiB write overflows the 256 KiB buffer, so the 200 KiB go out
    // first and the 100 KiB are kept; a write larger than the whole buffer is appended and flushed
    // at once.
    if (buffer_.size() + size > kBufferSize) flush();
    if (size > kBufferSize) {
        buffer_.insert(buffer_.end(), data, data + size);
        flush();
        return;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

void StagedFile::flush() {
    const std::uint8_t* data = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("Cannot write", temporary_, errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
        written_ += static_cast<std::uint64_t>(n);
    }
    buffer_.clear();
}

void StagedFile::overwriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
    // The flush must come first: otherwise later buffered bytes could land over the patched range,
    // and the offset might lie beyond what is on disk yet.
    flush();
    if (::pwrite(fd_, data, size, static_cast<off_t>(offset)) != static_cast<ssize_t>(size))
        fail("Cannot write", temporary_, errno);
}

void StagedFile::close() {
    flush();
    if (::fsync(fd_) != 0) fail("Cannot flush", temporary_, errno);
    const int fd = fd_;
    // fd_ is cleared before close so the destructor never closes the descriptor a second time,
    // even when close fails.
    fd_ = -1;
    if (::close(fd) != 0) fail("Cannot close", temporary_, errno);
}

void StagedFile::commit() {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail("Cannot replace", target_, errno);
    // Only a successful rename sets committed_, so a failed commit still lets the destructor
    // remove the temporary.
    committed_ = true;
}

}  // namespace vantor
