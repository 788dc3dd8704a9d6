#include "platform/process_priority.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>

namespace vantor {

namespace {
constexpr int kHighNice = -10;
}

int lowestPermittedNice(unsigned long long niceLimit, int wanted) {
    if (niceLimit == RLIM_INFINITY) return wanted;
    const int floor = 20 - static_cast<int>(std::min<unsigned long long>(niceLimit, 40));
    return std::max(wanted, floor);
}

void LinuxProcessPriority::raise(bool realTime) {
    if (!raised_) {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, 0);
        niceBefore_ = errno == 0 ? nice : 0;
        raised_ = true;
    }
    if (realTime) {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        if (sched_setscheduler(0, SCHED_FIFO, &param) == 0) return;
    }
    if (niceBefore_ <= kHighNice || setpriority(PRIO_PROCESS, 0, kHighNice) == 0) return;
    // Refused (no right to raise): as high as the user's nice limit allows. An unprivileged user
    // keeps the level it has unless the shop granted one (limits.conf).
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0) return;
    const int permitted = lowestPermittedNice(limit.rlim_cur, kHighNice);
    if (permitted < niceBefore_) setpriority(PRIO_PROCESS, 0, permitted);
}

void LinuxProcessPriority::restore() {
    if (!raised_) return;
    sched_param param{};
    sched_setscheduler(0, SCHED_OTHER, &param);
    setpriority(PRIO_PROCESS, 0, niceBefore_);
    raised_ = false;
}

}  // namespace vantor
