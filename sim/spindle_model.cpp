/*
 * Derives the spindle speed at any time from the speed at the last change, ramping linearly toward
 * the target.
 */
#include "sim/spindle_model.h"

#include <algorithm>

namespace vantor::sim {

double SpindleModel::targetRpm() const {
    if (!running_ || !powered_) return 0;
    return std::clamp(commandedRpm_, description_.minRpm, description_.maxRpm);
}

double SpindleModel::rpm(SimTime now) const {
    const double target = targetRpm();
    if (description_.rampTime <= 0) return target;
    const double rate = description_.maxRpm / description_.rampTime;  // rpm per second
    // With maxRpm 24000 and rampTime 6 s the rate is 4000 rpm/s, so from 0 toward 12000 it reads
    // 8000 after 2 s; a time before the change counts as none.
    const double reach = rate * toSeconds(std::max<SimTime>(now - changedAt_, 0));
    return rpmAtChange_ < target ? std::min(rpmAtChange_ + reach, target)
                                 : std::max(rpmAtChange_ - reach, target);
}

}  // namespace vantor::sim
