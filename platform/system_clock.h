#pragma once

#include "platform/clock.h"

namespace vantor {

// The PC's clocks: a steady clock for durations and the local time zone for dates.
class SystemClock final : public Clock {
  public:
    double monotonicSeconds() override;
    CalendarTime localTime() override;
    // Sleeps about a millisecond.
    void yieldBetweenPolls() override;
};

}  // namespace vantor
