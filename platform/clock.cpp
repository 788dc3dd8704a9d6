/*
 * Waits by polling the injected Clock rather than the system clocks, and does calendar arithmetic
 * on a CalendarTime through std::chrono's civil-day types.
 */
#include "platform/clock.h"

#include <chrono>
#include <cmath>

namespace vantor {

void pauseFor(Clock& clock, double seconds) {
    // The deadline is fixed once, so a wait of zero or negative seconds returns without yielding
    // at all.
    const double until = clock.monotonicSeconds() + seconds;
    while (clock.monotonicSeconds() < until)
        clock.yieldBetweenPolls();
}

CalendarTime addSeconds(const CalendarTime& start, double seconds) {
    using namespace std::chrono;
    const sys_days startDay =
        year_month_day{year{start.year}, month{static_cast<unsigned>(start.month)},
                       day{static_cast<unsigned>(start.day)}};
    // The fraction is floored, so 2.7 adds 2 seconds; for example 23:59:30 plus 45 seconds lands
    // on 00:00:15 of the next day.
    const sys_seconds at = startDay + hours{start.hour} + minutes{start.minute} +
                           std::chrono::seconds{start.second} +
                           std::chrono::seconds{static_cast<long long>(std::floor(seconds))};
    // Flooring to whole days splits the date from the time of day, which then lies in 0..86399
    // seconds.
    const sys_days atDay = floor<days>(at);
    const year_month_day date{atDay};
    const hh_mm_ss<std::chrono::seconds> time{at - atDay};
    return CalendarTime{static_cast<int>(date.year()),
                        static_cast<int>(unsigned(date.month())),
                        static_cast<int>(unsigned(date.day())),
                        static_cast<int>(time.hours().count()),
                        static_cast<int>(time.minutes().count()),
                        static_cast<int>(time.seconds().count())};
}

}  // namespace vantor
