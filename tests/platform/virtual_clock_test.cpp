/*
 * Checks the clock used by tests: each monotonicSeconds read returns the current time and then
 * advances it by the quantum, elapsed only looks, advance adds time directly, and addSeconds moves
 * a calendar time forward across days, months and years.
 */
#include "testing/virtual_clock.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

TEST(VirtualClock, MovesOnlyWhenToldAndByTheQuantumPerRead) {
    VirtualClock clock(CalendarTime{2003, 3, 5, 14, 7, 9}, 0.5);
    EXPECT_DOUBLE_EQ(clock.monotonicSeconds(), 0.0);
    // The first read returned 0 and moved the clock to 0.5; this one returns 0.5 and moves it to
    // 1, so advance(10) leaves 11.
    EXPECT_DOUBLE_EQ(clock.monotonicSeconds(), 0.5);
    clock.advance(10);
    EXPECT_DOUBLE_EQ(clock.elapsed(), 11.0);
    EXPECT_DOUBLE_EQ(clock.elapsed(), 11.0);  // peeking does not move it
    clock.setQuantum(0);
    EXPECT_DOUBLE_EQ(clock.monotonicSeconds(), 11.0);
    EXPECT_DOUBLE_EQ(clock.monotonicSeconds(), 11.0);
}

TEST(VirtualClock, PollingLoopWithTimeoutEnds) {
    VirtualClock clock;
    const double start = clock.monotonicSeconds();
    int polls = 0;
    // The body changes nothing, so the loop ends only if reads of the default clock move it.
    while (clock.monotonicSeconds() - start < 3.0)
        ++polls;
    EXPECT_GT(polls, 100);
}

TEST(VirtualClock, CalendarFollowsElapsedTimeAcrossDayMonthAndLeapYear) {
    struct Case {
        CalendarTime start;
        double seconds;
        CalendarTime expected;
    };
    const Case cases[] = {
        {{2003, 3, 5, 14, 7, 9}, 0, {2003, 3, 5, 14, 7, 9}},
        {{2003, 3, 5, 23, 59, 59}, 1, {2003, 3, 6, 0, 0, 0}},
        {{2004, 2, 28, 23, 0, 0}, 3600 * 25, {2004, 3, 1, 0, 0, 0}},  // leap day in between
        {{2003, 12, 31, 23, 59, 30}, 30.9, {2004, 1, 1, 0, 0, 0}},
    };
    // 30.9 s after 23:59:30 gives exactly midnight: the fraction is dropped, not rounded up.
    for (const Case& c : cases) {
        EXPECT_EQ(addSeconds(c.start, c.seconds), c.expected) << c.seconds;
    }
}

}  // namespace
}  // namespace vantor
