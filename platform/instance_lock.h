#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

namespace vantor {

// Finds out whether a program of a given name is already running for this user, and claims a
// name for this process for as long as it lives. Stands in for a window property that a second
// start looks for.
class InstanceRegistry {
  public:
    virtual ~InstanceRegistry() = default;
    // True when another live process holds `name`.
    virtual bool isRunning(const std::string& name) = 0;
    // Holds `name` until this process ends; false when another process already holds it.
    virtual bool claim(const std::string& name) = 0;
};

// A per-user lock file per name (in $XDG_RUNTIME_DIR, else /tmp/vantor-<uid>), held with flock:
// the kernel drops the lock when the process ends, so a crashed program never blocks a start.
class LockFileInstanceRegistry final : public InstanceRegistry {
  public:
    LockFileInstanceRegistry();
    ~LockFileInstanceRegistry() override;
    LockFileInstanceRegistry(const LockFileInstanceRegistry&) = delete;
    LockFileInstanceRegistry& operator=(const LockFileInstanceRegistry&) = delete;

    bool isRunning(const std::string& name) override;
    bool claim(const std::string& name) override;

  private:
    std::string lockPath(const std::string& name) const;

    std::string folder_;
    std::map<std::string, int> held_;  // name -> open descriptor carrying the lock
};

}  // namespace vantor
