#pragma once

#include "sim/machine_description.h"
#include "sim/sim_time.h"

namespace vantor::sim {

// The spindle motor and its inverter: the speed ramps towards the commanded speed while the
// spindle is switched on and powered, and back to a standstill otherwise, at max_rpm per
// ramp_time. Evaluated from the last change, so nothing needs stepping in between.
class SpindleModel {
  public:
    explicit SpindleModel(const SpindleDescription& description) : description_(description) {}

    void setRunning(bool running, SimTime now) {
        change(now, [&] { running_ = running; });
    }
    void setPowered(bool powered, SimTime now) {
        change(now, [&] { powered_ = powered; });
    }
    // The speed the inverter is told (clamped to its range while running).
    void setCommandedRpm(double rpm, SimTime now) {
        change(now, [&] { commandedRpm_ = rpm; });
    }

    double rpm(SimTime now) const;
    bool stopped(SimTime now) const { return rpm(now) < 1.0; }
    bool running() const { return running_; }
    double commandedRpm() const { return commandedRpm_; }

  private:
    template <typename Change>
    void change(SimTime now, Change&& apply) {
        rpmAtChange_ = rpm(now);
        changedAt_ = now;
        apply();
    }
    double targetRpm() const;

    SpindleDescription description_;
    bool running_ = false;
    bool powered_ = true;
    double commandedRpm_ = 0;
    double rpmAtChange_ = 0;
    SimTime changedAt_ = 0;
};

}  // namespace vantor::sim
