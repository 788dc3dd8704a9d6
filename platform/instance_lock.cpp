#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace vantor {

LockFileInstanceRegistry::LockFileInstanceRegistry() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0') {
        folder_ = runtime;
    } else {
        folder_ = "/tmp/vantor-" + std::to_string(::getuid());
        ::mkdir(folder_.c_str(), 0700);
    }
}

LockFileInstanceRegistry::~LockFileInstanceRegistry() {
    for (const auto& [name, fd] : held_)
        ::close(fd);
}

std::string LockFileInstanceRegistry::lockPath(const std::string& name) const {
    return folder_ + "/" + name + ".lock";
}

bool LockFileInstanceRegistry::isRunning(const std::string& name) {
    if (held_.count(name) != 0) return false;  // that is this process
    const int fd = ::open(lockPath(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;  // nobody ever claimed it
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

bool LockFileInstanceRegistry::claim(const std::string& name) {
    if (held_.count(name) != 0) return true;
    const int fd = ::open(lockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // no lock possible here: do not keep the operator from working
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    held_[name] = fd;
    return true;
}

}  // namespace vantor
