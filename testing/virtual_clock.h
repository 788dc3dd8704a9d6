#pragma once

#include "platform/clock.h"

namespace vantor {

// A clock for tests. Time moves only when told (advance) and by a fixed quantum on every read,
// so a loop that polls the clock until a timeout always ends, and a ten-minute wait takes no
// wall time. The calendar time is the start time plus the elapsed virtual seconds.
class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(CalendarTime start = CalendarTime{2003, 3, 5, 14, 7, 9},
                          double quantumSeconds = 0.001);

    // Returns the current virtual time, then moves it on by the quantum.
    double monotonicSeconds() override;
    CalendarTime localTime() override;
    // Moves on by a millisecond, as a real wait between two polls would.
    void yieldBetweenPolls() override { elapsed_ += kPollYieldSeconds; }

    void advance(double seconds) { elapsed_ += seconds; }
    void setQuantum(double seconds) { quantum_ = seconds; }
    // The virtual time without the side effect of a read.
    double elapsed() const { return elapsed_; }

  private:
    CalendarTime start_;
    double quantum_;
    double elapsed_ = 0.0;
};

}  // namespace vantor
