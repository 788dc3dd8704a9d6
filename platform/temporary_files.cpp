/*
 * Creates and cleans up the temporary files written beside a target before a rename. The writer's
 * pid in each name lets the stale sweep tell a dead writer's leftovers from a running writer's,
 * and names without a pid are judged by their age instead. Both removals share one scan that
 * matches the name prefix, parses the rest and unlinks what a condition selects.
 */
#include "platform/temporary_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <optional>
#include <vector>

namespace vantor {

namespace {

constexpr std::string_view kMarker = ".tmp-";
constexpr std::size_t kRandomPart = 6;  // mkstemp's XXXXXX

// Accepts exactly six ASCII letters or digits.
bool isRandomPart(std::string_view text) {
    if (text.size() != kRandomPart) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

// What follows "<target>.tmp-" in a temporary's name: the writer's process id, or nothing for
// the older naming. Not a temporary of ours: no value at all.
struct Writer {
    std::optional<long> pid;
};

// Examples: "1234-aB3xYz" gives pid 1234, and "aB3xYz" gives a writer with no pid. "12a-aB3xYz"
// (the parse stops before the dash) and "0-aB3xYz" give nothing.
std::optional<Writer> writerOf(std::string_view rest) {
    if (isRandomPart(rest)) return Writer{};
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || !isRandomPart(rest.substr(dash + 1)))
        return std::nullopt;
    long pid = 0;
    const auto [end, status] = std::from_chars(rest.data(), rest.data() + dash, pid);
    if (status != std::errc() || end != rest.data() + dash || pid <= 0) return std::nullopt;
    return Writer{pid};
}

bool processRuns(long pid) {
    // Signal 0 only checks that the process exists. EPERM means it exists under another user, so
    // it counts as running.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

template <typename Condition>
int removeTemporaries(const std::filesystem::path& target, Condition remove) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::string prefix = target.filename().string() + std::string(kMarker);
    std::error_code error;
    // Paths are collected first and unlinked after the scan, so the folder is not changed while it
    // is being iterated.
    std::vector<std::filesystem::path> doomed;
    // If the folder cannot be opened or reading it fails, the scan ends quietly, and only the
    // names found so far can be removed.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::optional<Writer> writer = writerOf(std::string_view(name).substr(prefix.size()));
        if (writer && remove(*writer, it->path())) doomed.push_back(it->path());
    }
    int removed = 0;
    for (const std::filesystem::path& path : doomed)
        if (::unlink(path.c_str()) == 0) ++removed;
    return removed;
}

}  // namespace

int createTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary) {
    std::string pattern = target.string() + std::string(kMarker) +
                          std::to_string(static_cast<long>(::getpid())) + "-XXXXXX";
    // mkostemp fills in the XXXXXX in place and creates the file exclusively, so pattern then
    // holds the file's real name.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) temporary = pattern;
    return fd;
}

int removeStaleTemporaries(const std::filesystem::path& target) {
    const auto anHourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    return removeTemporaries(target,
                             [&anHourAgo](const Writer& writer, const std::filesystem::path& path) {
                                 if (writer.pid)
                                     return *writer.pid != ::getpid() && !processRuns(*writer.pid);
                                 std::error_code error;
                                 const auto written = std::filesystem::last_write_time(path, error);
                                 return !error && written < anHourAgo;
                             });
}

int removeTemporariesOf(const std::filesystem::path& target, long pid) {
    return removeTemporaries(target, [pid](const Writer& writer, const std::filesystem::path&) {
        // Temporaries of the older naming have no pid and never match.
        return writer.pid == pid;
    });
}

}  // namespace vantor
