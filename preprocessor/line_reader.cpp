/*
 * Splits a file into lines through one fixed buffer. next looks for a line feed in the bytes
 * already read. When there is none, fill moves the unread tail to the front and reads more behind
 * it, which is why a returned view lasts only until the next call.
 */
#include "preprocessor/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "preprocessor/preprocess_errors.h"

namespace vantor {

namespace {

constexpr std::size_t kChunk = 1 << 20;

}  // namespace

LineReader::LineReader(const std::filesystem::path& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw FileError("Cannot open " + path.string() + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd_, &info) == 0) fileSize_ = static_cast<std::uint64_t>(info.st_size);
    if (S_ISDIR(info.st_mode)) {
        ::close(fd_);
        throw FileError("Cannot read " + path.string() + ": it is a folder");
    }
    // A tail is at most kMaxLineLength + 1 bytes when fill runs, or next throws first, so each
    // read still has at least kChunk bytes of room.
    buffer_.resize(kChunk + kMaxLineLength + 1);
}

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool LineReader::fill() {
    // Move the unread tail to the front, then read behind it.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FileError("Cannot read " + path_.string() + ": " + std::strerror(errno));
        if (n == 0) eof_ = true;
        end_ += static_cast<std::size_t>(n);
        return n > 0;
    }
}

bool LineReader::next(std::string_view& line) {
    std::size_t scanFrom = begin_;
    for (;;) {
        const char* base = buffer_.data();
        const void* found = std::memchr(base + scanFrom, '\n', end_ - scanFrom);
        // At end of file, trailing bytes without a line feed still come out once as a last line.
        if (found != nullptr || (eof_ && begin_ < end_)) {
            const char* start = base + begin_;
            const char* stop = found != nullptr ? static_cast<const char*>(found) : base + end_;
            std::size_t length = static_cast<std::size_t>(stop - start);
            const std::size_t taken = length + (found != nullptr ? 1 : 0);
            // taken keeps the CR and LF, so consumed_ counts every byte, while the view drops the
            // CR.
            if (length > 0 && start[length - 1] == '\r') --length;
            ++lineNumber_;
            if (length > kMaxLineLength)
                throw ProgramError(lineNumber_, "the line is longer than 65536 characters");
            line = std::string_view(start, length);
            begin_ += taken;
            consumed_ += taken;
            return true;
        }
        if (eof_) return false;
        const std::size_t pending = end_ - begin_;
        // The line is not counted yet, hence lineNumber_ + 1.
        if (pending > kMaxLineLength + 1)
            throw ProgramError(lineNumber_ + 1, "the line is longer than 65536 characters");
        fill();
        // The pending bytes were already searched without finding a line feed, and fill moved them
        // to offset 0, so the search resumes just past them.
        scanFrom = pending;
    }
}

}  // namespace vantor
