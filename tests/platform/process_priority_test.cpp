#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <thread>

#include "platform/process_priority.h"

namespace vantor {
namespace {

// RLIMIT_NICE counts 20 - nice: the default 0 permits no raise at all, 30 permits nice -10.
TEST(ProcessPriority, AnUnprivilegedRaiseGoesAsFarAsTheNiceLimitAllows) {
    struct Case {
        unsigned long long limit;
        int permitted;
    };
    const Case cases[] = {
        {0, 20}, {20, 0}, {25, -5}, {30, -10}, {40, -10}, {RLIM_INFINITY, -10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lowestPermittedNice(c.limit, -10), c.permitted) << c.limit;
}

// A program started at a lower priority (nice 5, say from a shop's launcher) returns to it after
// the stream, not to 0; the thread itself is what the stream runs on.
TEST(ProcessPriority, RestoreReturnsToTheLevelTheThreadHadBefore) {
    std::thread([] {
        ASSERT_EQ(setpriority(PRIO_PROCESS, 0, 5), 0);
        LinuxProcessPriority priority;
        priority.raise(false);
        errno = 0;
        const int raised = getpriority(PRIO_PROCESS, 0);
        EXPECT_LE(raised, 5);
        priority.restore();
        errno = 0;
        EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 5);
        EXPECT_EQ(errno, 0);
    }).join();
}

}  // namespace
}  // namespace vantor
