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
// clocks directly or sleeps, so tests can run the whole machine on a virtual clock.
class Clock {
  public:
    virtual ~Clock() = default;

    // Seconds since an arbitrary start; only differences carry meaning.
    virtual double monotonicSeconds() = 0;

    // The calendar date and time of day now.
    virtual CalendarTime localTime() = 0;

    // Gives the processor away between two polls of a wait, for about a millisecond: the PC's
    // clock sleeps, a virtual clock moves on, the card's clock lets the card run (and serve its
    // serial terminals and control socket) meanwhile. A polling loop calls this on every pass
    // once its condition did not hold at once, so no wait keeps a core busy.
    virtual void yieldBetweenPolls() = 0;
};

// How long yieldBetweenPolls gives away.
inline constexpr double kPollYieldSeconds = 0.001;

// Lets `seconds` pass, yielding between polls of the clock; no events are handled meanwhile.
void pauseFor(Clock& clock, double seconds);

// Polls `condition` until it holds or `limitSeconds` have passed; true when it held. The first
// polls follow each other at once (a chip's busy bit clears within microseconds); after
// `spinSeconds` every further poll yields first.
template <typename Condition>
bool pollUntil(Clock& clock, double limitSeconds, Condition condition,
               double spinSeconds = 0.0005) {
    const double start = clock.monotonicSeconds();
    for (;;) {
        if (condition()) return true;
        const double elapsed = clock.monotonicSeconds() - start;
        if (elapsed >= limitSeconds) return false;
        if (elapsed >= spinSeconds) clock.yieldBetweenPolls();
    }
}

// The calendar time `seconds` after `start` (whole seconds; fractions are dropped).
CalendarTime addSeconds(const CalendarTime& start, double seconds);

}  // namespace vantor
