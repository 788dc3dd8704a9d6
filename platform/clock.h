#pragma once

namespace vantor {

// A date and time of day on the PC's clock, as the operator reads it (local time).
struct CalendarTime {
    int year = 2000;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
    int second = 0;

    friend bool operator==(const CalendarTime&, const CalendarTime&) = default;
};

// The one source of time. Waits and timeouts use monotonicSeconds, which never jumps (a wait
// that spans midnight or a clock change neither ends early nor hangs); localTime is only for
// what is shown or logged (log lines, file dates). Nothing outside platform/ reads the system
// clocks directly, so tests can run the whole machine on a virtual clock.
class Clock {
  public:
    virtual ~Clock() = default;

    // Seconds since an arbitrary start; only differences carry meaning.
    virtual double monotonicSeconds() = 0;

    // The calendar date and time of day now.
    virtual CalendarTime localTime() = 0;
};

}  // namespace vantor
