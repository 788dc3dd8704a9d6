#pragma once

#include <functional>

#include "platform/clock.h"

namespace vantor {

// Another clock (a simulated card's) with a watch on the time it shows: called with the time of
// every reading and, after every yield, with the time the yield let pass (a wait without a time
// limit may poll only the inputs between its yields). A long test run uses it to act at a
// moment and to bound a session; the watch may throw to end one.
class WatchedClock final : public Clock {
  public:
    explicit WatchedClock(Clock& inner) : inner_(inner) {}
    std::function<void(double)> watch;
    // The inner clock's time without the cost of a reading (a card's clock moves on at each).
    std::function<double()> quietSeconds;

    double monotonicSeconds() override {
        const double t = inner_.monotonicSeconds();
        if (watch) watch(t);
        return t;
    }
    CalendarTime localTime() override { return inner_.localTime(); }
    void yieldBetweenPolls() override {
        inner_.yieldBetweenPolls();
        if (watch && quietSeconds) watch(quietSeconds());
    }

  private:
    Clock& inner_;
};

}  // namespace vantor
