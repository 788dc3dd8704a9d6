/*
 * Keeps one instance per program name per user with flock on lock files, in a folder chosen once
 * at construction. The first candidate that passes untrustedLockFolder becomes folder_, and the
 * reasons for rejected candidates are gathered for later claims to report. claim opens
 * "<folder>/<name>.lock" and takes an exclusive non-blocking lock, whose descriptor stays in held_
 * until destruction. isRunning probes the same file with a shared non-blocking lock and lets go of
 * it at once.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantor {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string systemError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

}  // namespace

std::optional<std::string> untrustedLockFolder(const std::string& folder, bool create) {
    if (folder.empty() || folder.front() != '/') return "\"" + folder + "\" is not a full path";
    // EEXIST is tolerated, so an existing folder goes through the same checks as a new one.
    if (create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return systemError("cannot create " + folder, errno);
    struct stat status {};
    // lstat looks at a link itself, so a link fails the folder test below instead of being
    // followed.
    if (::lstat(folder.c_str(), &status) != 0)
        return systemError("cannot look at " + folder, errno);
    if (!S_ISDIR(status.st_mode)) return folder + " is not a folder";
    if (status.st_uid != ::getuid()) return folder + " belongs to another user";
    // For example mode 0755 passes, while 0775 is refused for its group write bit.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "others may write to " + folder;
    return std::nullopt;
}

std::vector<LockFolderCandidate> LockFileInstanceRegistry::defaultCandidates() {
    std::vector<LockFolderCandidate> folders;
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.empty()) folders.push_back({runtime, false});
    // For uid 1000 this is "/tmp/vantor-1000".
    folders.push_back({"/tmp/vantor-" + std::to_string(::getuid()), true});
    const std::string home = environment("HOME");
    if (!home.empty()) folders.push_back({home + "/.cache/vantor", true});
    return folders;
}

LockFileInstanceRegistry::LockFileInstanceRegistry()
    : LockFileInstanceRegistry(defaultCandidates()) {}

LockFileInstanceRegistry::LockFileInstanceRegistry(
    const std::vector<LockFolderCandidate>& candidates) {
    for (const LockFolderCandidate& candidate : candidates) {
        if (candidate.createPrivate) {
            // Its parent ("~/.cache") may not be there yet in a fresh home folder.
            const std::string parent = candidate.path.substr(0, candidate.path.rfind('/'));
            if (!parent.empty()) ::mkdir(parent.c_str(), 0700);
        }
        const std::optional<std::string> why =
            untrustedLockFolder(candidate.path, candidate.createPrivate);
        if (!why) {
            folder_ = candidate.path;
            return;
        }
        // Reasons are joined with "; ", in candidate order.
        whyNoFolder_ += (whyNoFolder_.empty() ? "" : "; ") + *why;
    }
    // This happens only when the candidate list was empty.
    if (whyNoFolder_.empty()) whyNoFolder_ = "no folder to keep the lock in";
}

LockFileInstanceRegistry::~LockFileInstanceRegistry() {
    // Closing each descriptor drops its lock.
    for (const auto& [name, fd] : held_)
        ::close(fd);
}

std::string LockFileInstanceRegistry::lockPath(const std::string& name) const {
    return folder_ + "/" + name + ".lock";
}

bool LockFileInstanceRegistry::isRunning(const std::string& name) {
    if (folder_.empty()) return false;         // the claim fails and says why
    if (held_.count(name) != 0) return false;  // that is this process
    const int fd = ::open(lockPath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;  // nobody ever claimed it
    // The shared lock fails while another process holds the exclusive one, and any failure counts
    // as running. Closing the descriptor releases a shared lock that was granted.
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

InstanceClaim LockFileInstanceRegistry::claim(const std::string& name) {
    // A name this process already holds is not opened again.
    if (held_.count(name) != 0) return InstanceClaim::claimed();
    if (folder_.empty()) return InstanceClaim::failed(whyNoFolder_);
    const std::string path = lockPath(name);
    // O_NOFOLLOW refuses a link at the lock path. A file created here gets mode 0600.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return InstanceClaim::failed(systemError("cannot open " + path, errno));
    struct stat status {};
    // fstat checks the file actually opened, not whatever the path names afterwards.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid()) {
        ::close(fd);
        return InstanceClaim::failed(path + " is not a lock file of this user");
    }
    // LOCK_NB makes the call fail at once instead of waiting for a live holder.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return InstanceClaim::runningElsewhere();
        return InstanceClaim::failed(systemError("cannot lock " + path, error));
    }
    // The descriptor stays open because closing it would release the lock.
    held_[name] = fd;
    return InstanceClaim::claimed();
}

}  // namespace vantor
