/*
 * Reads a whole regular file into a string under a size cap. It refuses anything that is not a
 * regular file, and it never reads more than one byte past the cap.
 */
#include "platform/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vantor {

Outcome readSmallFile(const std::filesystem::path& path, std::size_t limit, std::string& contents) {
    contents.clear();
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Outcome::failure(std::strerror(errno));
    Outcome outcome = Outcome::success();
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        outcome = Outcome::failure(std::strerror(errno));
    } else if (!S_ISREG(info.st_mode)) {
        outcome = Outcome::failure("not a regular file");
    } else {
        char buffer[65536];
        while (contents.size() <= limit) {
            // The reads ask for at most limit + 1 bytes in all. With limit 100 and nothing read
            // yet, want is 101, and getting that 101st byte is how a file that is too large is
            // told apart from one exactly at the limit.
            const std::size_t want = std::min(sizeof buffer, limit + 1 - contents.size());
            const ssize_t n = ::read(fd, buffer, want);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                outcome = Outcome::failure(std::strerror(errno));
                break;
            }
            if (n == 0) break;
            contents.append(buffer, static_cast<std::size_t>(n));
        }
        if (outcome.succeeded() && contents.size() > limit)
            outcome = Outcome::failure("larger than " + std::to_string(limit) + " bytes");
    }
    ::close(fd);
    // Clearing on every failure keeps the promise that contents is empty on failure.
    if (outcome.failed()) contents.clear();
    return outcome;
}

}  // namespace vantor
