/*
 * Both reads return the current virtual time and then advance it by one quantum.
 */
#include "testing/virtual_clock.h"

namespace vantor {

VirtualClock::VirtualClock(CalendarTime start, double quantumSeconds)
    : start_(start), quantum_(quantumSeconds) {}

// With the default 0.001 quantum, three reads give 0, 0.001 and 0.002.
double VirtualClock::monotonicSeconds() {
    double now = elapsed_;
    elapsed_ += quantum_;
    return now;
}

CalendarTime VirtualClock::localTime() {
    CalendarTime now = addSeconds(start_, elapsed_);
    elapsed_ += quantum_;
    return now;
}

}  // namespace vantor
