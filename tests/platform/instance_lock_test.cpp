/*
 * Exercises LockFileInstanceRegistry, which claims a named lock file in the first usable folder
 * from a list of candidates so that a second program can find the first. One test runs claim and
 * isRunning across two registries sharing a folder. Another checks that a folder owned by another
 * user or writable by others, a link, a file or a relative path is skipped, and that such a folder
 * alone fails with a reason. Further tests check that a lock path already taken by a folder or
 * link fails closed, and which default candidates are offered.
 */
#include "platform/instance_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

using Result = InstanceClaim::Result;

// Each test gets its own temporary root. privateFolder names a subfolder that does not yet exist,
// with createPrivate set, so the registry makes it itself.
class InstanceLock : public ::testing::Test {
  protected:
    test::TempFolder root;
    const std::string name = "vantorZEPHRINAX_APPLICATION";

    std::string at(const std::string& sub) const { return (root / sub).string(); }
    LockFolderCandidate privateFolder() const { return {at("private"), true}; }
};

TEST_F(InstanceLock, ASecondProgramFindsTheFirstAndIsRefused) {
    // Both registries share one folder candidate and stand in for two programs.
    LockFileInstanceRegistry first({privateFolder()});
    LockFileInstanceRegistry second({privateFolder()});
    EXPECT_FALSE(second.isRunning(name));
    EXPECT_EQ(first.claim(name).result, Result::Claimed);
    // isRunning reports other holders only, so the registry holding the claim sees false.
    EXPECT_FALSE(first.isRunning(name)) << "that is this process";
    EXPECT_TRUE(second.isRunning(name));
    EXPECT_EQ(second.claim(name).result, Result::RunningElsewhere);

    struct stat folder {};
    ASSERT_EQ(::lstat(at("private").c_str(), &folder), 0);
    // lstat, not stat, so a link in the folder's place would show as a link; the folder the
    // registry created has mode 0700.
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "made private";
}

// Folders an attacker could have prepared; each is passed over for the private one, and alone
// it gives no lock at all.
TEST_F(InstanceLock, AFolderAnotherUserOwnsOrMayWriteIsNeverTrusted) {
    // what labels failures, folder and createPrivate form the candidate, and reason is a substring
    // the failed claim's text must contain.
    struct Case {
        const char* what;
        std::string folder;
        bool createPrivate;
        const char* reason;
    };
    std::vector<Case> cases;

    // Another user's folder at the program's own name: it existed before the program ran.
    std::string foreign = at("foreign");
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    // As root, chown to 65534 gives the folder another owner; other users cannot do that, so "/"
    // is used instead, since root owns it.
    if (::getuid() == 0) {
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    } else {
        foreign = "/";  // root's
    }
    cases.push_back({"another user's", foreign, true, "belongs to another user"});

    const std::string open = at("open");
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    // The same world-writable folder is tried twice, with createPrivate true and false; both are
    // refused.
    cases.push_back({"writable by all, pre-created", open, true, "others may write"});
    cases.push_back({"writable by all, the runtime folder", open, false, "others may write"});

    const std::string group = at("group");
    ASSERT_EQ(::mkdir(group.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(group.c_str(), 0770), 0);
    // Group write alone also counts as "others may write".
    cases.push_back({"writable by the group", group, false, "others may write"});

    const std::string target = at("target");
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    std::filesystem::create_symlink(target, at("link"));
    // The link's target is a private folder of the test user, yet the link itself is refused.
    cases.push_back({"a link to a private folder", at("link"), true, "is not a folder"});

    test::writeText(root / "file", "");
    cases.push_back({"a file", at("file"), true, "is not a folder"});
    cases.push_back({"a relative path", "vantor-lock", true, "is not a full path"});

    for (const Case& c : cases) {
        // With the private folder as a fallback, the bad candidate is skipped: folder() names the
        // private one and the claim succeeds.
        LockFileInstanceRegistry passedOver({{c.folder, c.createPrivate}, privateFolder()});
        EXPECT_EQ(passedOver.folder(), at("private")) << c.what;
        EXPECT_EQ(passedOver.claim(name).result, Result::Claimed) << c.what;

        LockFileInstanceRegistry alone({{c.folder, c.createPrivate}});
        // Without a fallback there is no folder, isRunning is false and claim fails with the
        // case's reason.
        EXPECT_EQ(alone.folder(), "") << c.what;
        EXPECT_FALSE(alone.isRunning(name)) << c.what;
        const InstanceClaim claim = alone.claim(name);
        EXPECT_EQ(claim.result, Result::Failed) << c.what;
        EXPECT_NE(claim.reason.find(c.reason), std::string::npos) << c.what << ": " << claim.reason;
    }
}

TEST_F(InstanceLock, ALockThatCannotBeTakenFailsClosed) {
    struct Case {
        const char* what;
        // prepare puts something at the lock file's path after the registry is built and before
        // claim runs.
        void (*prepare)(const std::string& lockPath);
        const char* reason;
    };
    const Case cases[] = {
        {"a folder in the lock's place",
         [](const std::string& lock) { ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0); }, "cannot open"},
        {"a link in the lock's place",
         [](const std::string& lock) { std::filesystem::create_symlink("/etc/passwd", lock); },
         "cannot open"},
    };
    for (const Case& c : cases) {
        test::TempFolder fresh;
        const std::string folder = (fresh / "locks").string();
        // Building the registry creates the locks folder, so prepare's mkdir inside it can
        // succeed.
        LockFileInstanceRegistry registry({{folder, true}});
        c.prepare(folder + "/" + name + ".lock");
        const InstanceClaim claim = registry.claim(name);
        EXPECT_EQ(claim.result, Result::Failed) << c.what;
        EXPECT_NE(claim.reason.find(c.reason), std::string::npos) << c.what << ": " << claim.reason;
    }
    // Root ignores permission bits, so the unwritable-folder case runs only for other users; the
    // mode is set back to 0700 afterwards.
    if (::getuid() != 0) {  // the super-user writes anywhere
        const std::string folder = at("readonly");
        LockFileInstanceRegistry registry({{folder, true}});
        // The folder is made read-only only after construction, so the registry accepts it and
        // then finds it unwritable at claim time.
        ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
        EXPECT_EQ(registry.claim(name).result, Result::Failed) << "an unwritable folder";
        ::chmod(folder.c_str(), 0700);
    }
}

TEST_F(InstanceLock, TheProgramTriesTheRuntimeFolderThenItsOwnPrivateOnes) {
    const auto candidates = LockFileInstanceRegistry::defaultCandidates();
    ASSERT_GE(candidates.size(), 1u);
    // Looks for /tmp/vantor-<uid>, e.g. /tmp/vantor-1000 for uid 1000, which must be marked
    // createPrivate.
    const auto tmp = std::find_if(candidates.begin(), candidates.end(), [](const auto& c) {
        return c.path == "/tmp/vantor-" + std::to_string(::getuid());
    });
    ASSERT_NE(tmp, candidates.end());
    EXPECT_TRUE(tmp->createPrivate);
    // The last candidate ends in /.cache/vantor exactly when HOME is set.
    EXPECT_EQ(candidates.back().path.ends_with("/.cache/vantor"), std::getenv("HOME") != nullptr);
}

}  // namespace
}  // namespace vantor
