#include "platform/process_priority.h"

#include <sched.h>
#include <sys/resource.h>

namespace vantor {

namespace {
constexpr int kHighNice = -10;
}

void LinuxProcessPriority::raise(bool realTime) {
    if (realTime) {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        if (sched_setscheduler(0, SCHED_FIFO, &param) == 0) return;
    }
    setpriority(PRIO_PROCESS, 0, kHighNice);  // refused without the right: then nothing changes
}

void LinuxProcessPriority::restore() {
    sched_param param{};
    sched_setscheduler(0, SCHED_OTHER, &param);
    setpriority(PRIO_PROCESS, 0, 0);
}

}  // namespace vantor
