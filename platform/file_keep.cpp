/*
 * Moves a file aside under a name that never overwrites an existing file. It tries the preferred
 * name first, then one stamped with the file's modification time, then numbered variants of that.
 * An EEXIST result moves the loop on to the next name, and any other error ends it.
 */
#include "platform/file_keep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace vantor {

namespace {

// Renames without ever replacing a file already at `to`: true on success; false with errno
// EEXIST when the name is taken.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    // RENAME_NOREPLACE makes the kernel refuse the rename atomically when `to` exists, so no other
    // file can take the name between a check and the move.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS means the flag or the call is not supported here; any other errno, EEXIST
    // included, goes back to the caller.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename: a second link fails as well when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

std::string modificationStamp(const std::filesystem::path& file) {
    struct stat status {};
    std::tm local{};
    // When the file cannot be stat'ed or its time cannot be converted, the stamp is "undated".
    if (::stat(file.c_str(), &status) != 0 || ::localtime_r(&status.st_mtime, &local) == nullptr)
        return "undated";
    char text[32];
    // For example 2003-03-05 14:07:09 gives "20030305-140709".
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace

Outcome keepFileAside(const std::filesystem::path& file, const std::string& preferredName,
                      std::filesystem::path& keptAs) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const std::string dated = preferredName + "-" + modificationStamp(file);
    // Attempt 0 uses the preferred name, 1 the dated one, and 2..99 the dated name plus "-2" ..
    // "-99".
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = preferredName;
        if (attempt == 1) name = dated;
        if (attempt > 1) name = dated + "-" + std::to_string(attempt);
        const std::filesystem::path target = folder / name;
        if (renameWithoutReplacing(file, target)) {
            keptAs = target;
            return Outcome::success();
        }
        // errno is the one left by renameWithoutReplacing.
        if (errno != EEXIST)
            return Outcome::failure("Cannot move " + file.string() + " to " + target.string() +
                                    ": " + std::strerror(errno));
    }
    return Outcome::failure("Cannot find a free name beside " + file.string() +
                            " to keep it under");
}

}  // namespace vantor
