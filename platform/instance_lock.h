#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantor {

// What claiming a program name gave.
struct InstanceClaim {
    enum class Result {
        Claimed,           // this process holds the name now
        RunningElsewhere,  // another live process holds it
        Failed,            // it could not be found out: the program must not run (see `reason`)
    };
    Result result = Result::Failed;
    std::string reason;  // for Failed, in words for the operator

    static InstanceClaim claimed() { return {Result::Claimed, {}}; }
    static InstanceClaim runningElsewhere() { return {Result::RunningElsewhere, {}}; }
    static InstanceClaim failed(std::string why) { return {Result::Failed, std::move(why)}; }
};

// Finds out whether a program of a given name is already running for this user, and claims a
// name for this process for as long as it lives. Stands in for a window property that a second
// start looks for. Two programs must never drive one card, so a claim that cannot be settled
// fails: the program does not start.
class InstanceRegistry {
  public:
    virtual ~InstanceRegistry() = default;
    // True when another live process holds `name`.
    virtual bool isRunning(const std::string& name) = 0;
    // Holds `name` until this process ends.
    [[nodiscard]] virtual InstanceClaim claim(const std::string& name) = 0;
};

// A folder that may hold the lock files; the program's own folders are created private.
struct LockFolderCandidate {
    std::string path;
    bool createPrivate = false;
};

// A per-user lock file per name, held with flock: the kernel drops the lock when the process
// ends, so a crashed program never blocks a start. The lock folder is trusted only when it is a
// real folder (no link) that this user owns and nobody else may write to: anyone can create
// "/tmp/vantor-<uid>" first and hold the lock there. Candidates in order: $XDG_RUNTIME_DIR,
// "/tmp/vantor-<uid>" (created private), "$HOME/.cache/vantor" (created private); the first
// trusted one is used. With none, every claim fails with the reason.
class LockFileInstanceRegistry final : public InstanceRegistry {
  public:
    LockFileInstanceRegistry();
    // The candidate folders given (tests).
    explicit LockFileInstanceRegistry(const std::vector<LockFolderCandidate>& candidates);
    ~LockFileInstanceRegistry() override;
    LockFileInstanceRegistry(const LockFileInstanceRegistry&) = delete;
    LockFileInstanceRegistry& operator=(const LockFileInstanceRegistry&) = delete;

    bool isRunning(const std::string& name) override;
    InstanceClaim claim(const std::string& name) override;

    // The folder in use; empty when none could be trusted.
    const std::string& folder() const { return folder_; }

    // The folders tried by the program, in order.
    static std::vector<LockFolderCandidate> defaultCandidates();

  private:
    std::string lockPath(const std::string& name) const;

    std::string folder_;
    std::string whyNoFolder_;
    std::map<std::string, int> held_;  // name -> open descriptor carrying the lock
};

// Why `folder` may not hold the lock files (it is missing, a link, not a folder, another
// user's, or writable by others), or nothing when it may; `create` makes it private first when
// it does not exist.
std::optional<std::string> untrustedLockFolder(const std::string& folder, bool create);

}  // namespace vantor
