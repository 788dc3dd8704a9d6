/*
 * Implements the clock interface on the PC's steady clock and its local time zone.
 */
#include "platform/system_clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace vantor {

double SystemClock::monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

CalendarTime SystemClock::localTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // struct tm counts years from 1900 and months from 0, so both are shifted to give the calendar
    // year and a month from 1 to 12.
    return CalendarTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                        local.tm_hour,        local.tm_min,     local.tm_sec};
}

void SystemClock::yieldBetweenPolls() {
    std::this_thread::sleep_for(std::chrono::duration<double>(kPollYieldSeconds));
}

}  // namespace vantor
