#pragma once

namespace vantor {

// The scheduling priority of the program while it drives the axes, so that polling and the point
// stream are not starved by other programs. Where the system does not permit a change, nothing
// happens.
class ProcessPriority {
  public:
    virtual ~ProcessPriority() = default;
    // realTime: the real-time class (lowest real-time priority); otherwise a raised nice level.
    virtual void raise(bool realTime) = 0;
    virtual void restore() = 0;
};

// sched_setscheduler / setpriority on the calling thread (the one that streams), as far as the
// user's limits allow: the real-time class needs RLIMIT_RTPRIO above 0 (or the right to change
// scheduling), a nice level below the current one needs RLIMIT_NICE. restore() goes back to the
// class and nice level the thread had before.
class LinuxProcessPriority final : public ProcessPriority {
  public:
    void raise(bool realTime) override;
    void restore() override;

  private:
    bool raised_ = false;
    int niceBefore_ = 0;
};

// The lowest nice level (the highest priority) an unprivileged thread may take, given its
// RLIMIT_NICE soft limit (the kernel's 1..40 scale, 20 - nice), never below `wanted`.
int lowestPermittedNice(unsigned long long niceLimit, int wanted);

}  // namespace vantor
