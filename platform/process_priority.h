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

// sched_setscheduler / setpriority on this process.
class LinuxProcessPriority final : public ProcessPriority {
  public:
    void raise(bool realTime) override;
    void restore() override;
};

}  // namespace vantor
