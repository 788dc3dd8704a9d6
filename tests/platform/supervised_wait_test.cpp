#include "platform/supervised_wait.h"

#include <limits>

#include <gtest/gtest.h>

#include "testing/scripted_operator.h"
#include "testing/virtual_clock.h"

namespace vantor {
namespace {

// A clock whose reads do not move it: time passes only by the yields, so a test can count them.
struct Rig {
    VirtualClock clock{CalendarTime{}, 0.0};
    ScriptedOperator ui{clock};
};

// Which watch ends the wait when several hold at the same pass, and that a limit ends it only
// when nothing else does.
TEST(SupervisedWait, EndsOnTheFirstWatchThatHoldsInTheirOrder) {
    struct Case {
        const char* name;
        bool stop, fault, reached;
        double limit;
        WaitEnd end;
    };
    const Case cases[] = {
        {"StopBeforeAll", true, true, true, kNoTimeLimit, WaitEnd::Stopped},
        {"FaultBeforeReached", false, true, true, kNoTimeLimit, WaitEnd::Faulted},
        {"Reached", false, false, true, kNoTimeLimit, WaitEnd::Reached},
        {"ReachedAtTheLimit", false, false, true, 0.0, WaitEnd::Reached},
        {"TimedOut", false, false, false, 0.5, WaitEnd::TimedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const WaitEnd end = superviseUntil(rig.clock, rig.ui,
                                           {.stop = [&] { return c.stop; },
                                            .fault = [&] { return c.fault; },
                                            .limitSeconds = c.limit},
                                           [&] { return c.reached; });
        EXPECT_EQ(end, c.end);
    }
}

// Each pass that ends nothing handles the events (or paints only, or nothing) and then yields a
// millisecond; a watch that becomes true is seen at the next pass.
TEST(SupervisedWait, EachPassHandlesEventsAsAskedThenYields) {
    struct Case {
        WaitEvents events;
        int eventPasses;
        int paints;
    };
    for (const Case& c : {Case{WaitEvents::All, 10, 0}, Case{WaitEvents::PaintOnly, 0, 10},
                          Case{WaitEvents::None, 0, 0}}) {
        Rig rig;
        int passes = 0;
        const WaitEnd end =
            superviseUntil(rig.clock, rig.ui, {.events = c.events}, [&] { return passes++ == 10; });
        EXPECT_EQ(end, WaitEnd::Reached);
        EXPECT_EQ(rig.ui.pendingEventCalls(), c.eventPasses);
        EXPECT_EQ(rig.ui.repaints(), c.paints);
        EXPECT_NEAR(rig.clock.elapsed(), 10 * kPollYieldSeconds, 1e-9);
    }
}

// A wait for the operator may take the events less often than it polls: every 50 ms here, the
// first pass at once. The stop a click brings ends it at the next poll.
TEST(SupervisedWait, ASlowerEventCadenceHandlesEventsOnlyThatOften) {
    Rig rig;
    bool stopClicked = false;
    rig.ui.scheduleAt(1.0, [&] { stopClicked = true; });
    const WaitEnd end = superviseUntil(
        rig.clock, rig.ui, {.stop = [&] { return stopClicked; }, .eventIntervalSeconds = 0.05},
        [] { return false; });
    EXPECT_EQ(end, WaitEnd::Stopped);
    EXPECT_GE(rig.clock.elapsed(), 1.0);
    EXPECT_LE(rig.clock.elapsed(), 1.06);
    // Event passes at about 0, 0.05, ..., 1.0: some twenty for about a thousand polls.
    EXPECT_NEAR(rig.ui.pendingEventCalls(), 21, 1);
}

// Short waits that share one cadence (the legs of a run's moves) take the events every 50 ms
// between them, not on the first pass of each; a clock that went back (a new card session)
// counts as the interval passed.
TEST(SupervisedWait, WaitsSharingACadenceTakeEventsAtItsPaceAcrossThemAll) {
    Rig rig;
    double lastEventPass = -std::numeric_limits<double>::infinity();
    for (int wait = 0; wait < 100; ++wait) {
        int passes = 0;
        EXPECT_EQ(superviseUntil(rig.clock, rig.ui,
                                 {.eventIntervalSeconds = 0.05, .lastEventPass = &lastEventPass},
                                 [&] { return passes++ == 5; }),
                  WaitEnd::Reached);
    }
    // 100 waits of five polls: 0.5 s, event passes at 0, 0.05, ..., 0.45.
    EXPECT_NEAR(rig.clock.elapsed(), 0.5, 1e-9);
    EXPECT_EQ(rig.ui.pendingEventCalls(), 10);
    lastEventPass = 1000;
    int passes = 0;
    (void)superviseUntil(rig.clock, rig.ui,
                         {.eventIntervalSeconds = 0.05, .lastEventPass = &lastEventPass},
                         [&] { return passes++ == 1; });
    EXPECT_EQ(rig.ui.pendingEventCalls(), 11);
    EXPECT_LT(lastEventPass, 1.0);
}

// A wait without a limit or an event cadence never reads the clock: on a card whose clock
// advances with each read, the wait costs what its polls and yields cost, nothing more.
TEST(SupervisedWait, AnUnlimitedWaitDoesNotReadTheClock) {
    VirtualClock clock(CalendarTime{}, 1.0);  // each read would add a whole second
    ScriptedOperator ui(clock);
    int passes = 0;
    EXPECT_EQ(
        superviseUntil(clock, ui, {.events = WaitEvents::None}, [&] { return passes++ == 3; }),
        WaitEnd::Reached);
    EXPECT_NEAR(clock.elapsed(), 3 * kPollYieldSeconds, 1e-9);
}

}  // namespace
}  // namespace vantor
