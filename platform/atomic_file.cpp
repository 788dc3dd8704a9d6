/*
 * Writes files so that a failure leaves them as they were. Replacing a file goes through a
 * temporary beside the target, which is filled, flushed and renamed over it. Appending, or
 * inserting before a trailer, records the old size and cuts or restores the file to it when a
 * write fails. Each call returns an Outcome whose failure text names the action, the path and the
 * system error. writeAll underlies every write, and replaceFile is the shared path for both kinds
 * of replacement.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/temporary_files.h"

namespace vantor {

namespace {

// Joins the action, the path and strerror's text as "what path: text".
Outcome describe(const std::string& what, const std::filesystem::path& path, int error) {
    return Outcome::failure(what + " " + path.string() + ": " + std::strerror(error));
}

// Loops over partial writes and retries after EINTR. On any other error it stores errno in error
// and returns false, leaving whatever was already written in place.
bool writeAll(int fd, std::span<const std::uint8_t> bytes, int& error) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes the temporary beside `path` with `fill`, flushes it and renames it over `path`.
template <typename Fill>
Outcome replaceFile(const std::filesystem::path& path, Fill fill) {
    // What an earlier writer of this file left when it was killed half way goes first.
    removeStaleTemporaries(path);
    std::filesystem::path temporary;
    // The temporary is created in the target's own folder, so the final rename stays on one file
    // system and replaces the target in one step.
    int fd = createTemporaryBeside(path, temporary);
    if (fd < 0) return describe("Cannot create a temporary file beside", path, errno);

    // Keep the permissions of the file being replaced (mkstemp creates it private).
    struct stat old {};
    // Copies the permission bits (07777) of the file being replaced; a new file gets 0644.
    mode_t mode = (::stat(path.c_str(), &old) == 0) ? (old.st_mode & 07777) : 0644;

    Outcome outcome = Outcome::success();
    if (::fchmod(fd, mode) != 0) {
        outcome = describe("Cannot set permissions of", temporary, errno);
    } else {
        // fill writes the contents, and the data is flushed to disk only after fill succeeds.
        outcome = fill(fd, temporary);
        if (outcome.succeeded() && ::fsync(fd) != 0)
            outcome = describe("Cannot flush", temporary, errno);
    }
    // A close failure counts only when nothing failed before, so the first error is the one
    // reported.
    if (::close(fd) != 0 && outcome.succeeded())
        outcome = describe("Cannot close", temporary, errno);
    if (outcome.succeeded() && ::rename(temporary.c_str(), path.c_str()) != 0)
        outcome = describe("Cannot replace", path, errno);
    // On any failure the temporary is removed. The rename is the last step, so the target keeps
    // its old contents.
    if (outcome.failed()) {
        ::unlink(temporary.c_str());
        return outcome;
    }
    // Make the rename itself durable; a folder that cannot be synced still holds the new file.
    std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    // Errors here are ignored, because the rename has already taken effect.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return outcome;
}

}  // namespace

Outcome replaceFileContents(const std::filesystem::path& path,
                            std::span<const std::uint8_t> bytes) {
    return replaceFile(path, [&](int fd, const std::filesystem::path& temporary) {
        int error = 0;
        if (!writeAll(fd, bytes, error)) return describe("Cannot write", temporary, error);
        return Outcome::success();
    });
}

// The source is opened before the temporary, so an unreadable source leaves no temporary behind
// and the target unchanged.
Outcome replaceFileWithCopy(const std::filesystem::path& path,
                            const std::filesystem::path& source) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return describe("Cannot read", source, errno);
    Outcome outcome = replaceFile(path, [&](int fd, const std::filesystem::path& temporary) {
        // Copies in 1 MiB chunks until read returns 0; an EINTR repeats the read.
        std::vector<std::uint8_t> buffer(1 << 20);
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return describe("Cannot read", source, errno);
            if (n == 0) return Outcome::success();
            int error = 0;
            if (!writeAll(fd, std::span(buffer.data(), static_cast<std::size_t>(n)), error))
                return describe("Cannot write", temporary, error);
        }
    });
    ::close(in);
    // The source is closed after the replacement, whatever its outcome.
    return outcome;
}

// O_APPEND puts the bytes at the end, and the size seen before writing is where a failed write is
// cut back to. A new file is created with mode 0644, less the umask.
Outcome appendWholeOrNothing(const std::filesystem::path& path,
                             std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return describe("Cannot open", path, errno);
    Outcome outcome = Outcome::success();
    struct stat before {};
    int error = 0;
    // If the size cannot be read, nothing is written.
    if (::fstat(fd, &before) != 0) {
        outcome = describe("Cannot write", path, errno);
    } else if (!writeAll(fd, bytes, error)) {
        // What did get written goes again; the file ends where it ended before.
        if (::ftruncate(fd, before.st_size) != 0)
            outcome = Outcome::failure(
                describe("Cannot write", path, error).reason() +
                " (and the part written could not be removed: " + std::strerror(errno) + ")");
        else
            outcome = describe("Cannot write", path, error);
    }
    if (::close(fd) != 0 && outcome.succeeded()) outcome = describe("Cannot write", path, errno);
    return outcome;
}

// Inserts bytes just before the last tailSize bytes: the tail is read, then bytes followed by the
// tail are written from where the tail began. A 100-byte file with tailSize 10 and 5 bytes gives
// at = 90; 15 bytes go in from 90, and the file ends at 105 with the same tail. With tailSize 0
// this appends.
Outcome writeBeforeTail(const std::filesystem::path& path, std::size_t tailSize,
                        std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return describe("Cannot open", path, errno);
    Outcome outcome = Outcome::success();
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        outcome = describe("Cannot write", path, errno);
    } else if (static_cast<std::size_t>(before.st_size) < tailSize) {
        outcome = Outcome::failure("Cannot write " + path.string() +
                                   ": it does not end with what it should");
    } else {
        const auto at = static_cast<off_t>(static_cast<std::size_t>(before.st_size) - tailSize);
        std::vector<std::uint8_t> tail(tailSize);
        std::vector<std::uint8_t> joined(bytes.begin(), bytes.end());
        int error = 0;
        if (::pread(fd, tail.data(), tailSize, at) != static_cast<ssize_t>(tailSize)) {
            outcome = describe("Cannot read", path, errno);
        } else {
            joined.insert(joined.end(), tail.begin(), tail.end());
            // On failure the tail is written back at its old offset and the file is cut to its old
            // size; if that fails too, the message says so.
            if (::lseek(fd, at, SEEK_SET) < 0 || !writeAll(fd, joined, error)) {
                std::string failure =
                    describe("Cannot write", path, error != 0 ? error : errno).reason();
                // Back to the file as it was: its own trailer in its own place.
                if (::lseek(fd, at, SEEK_SET) < 0 || !writeAll(fd, tail, error) ||
                    ::ftruncate(fd, before.st_size) != 0)
                    failure += " (and its end could not be put back: " +
                               std::string(std::strerror(errno)) + ")";
                outcome = Outcome::failure(std::move(failure));
            }
        }
    }
    // Close errors count only when everything else succeeded.
    if (::close(fd) != 0 && outcome.succeeded()) outcome = describe("Cannot write", path, errno);
    return outcome;
}

}  // namespace vantor
