#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/driver_library.h"
#include "sim/machine_description.h"
#include "sim/simulated_card.h"

namespace vantor::sim {

// The simulated card behind the program's DriverLibrary seam, in the test's own process and in
// virtual time: the program's machine-level tests build one from a machine description, hand it
// to the program as its driver library and its clock, and reach into the card (faults, the
// physical state) through card(). Like the loaded library, the registers answer only between
// setupZIZEROVI and closeZIZEROVI.
class SimulatedDriverLibrary final : public DriverLibrary {
  public:
    explicit SimulatedDriverLibrary(MachineDescription machine,
                                    CalendarTime start = CalendarTime{2003, 3, 5, 14, 7, 9});

    std::int16_t setupZIZEROVI() override;
    std::int16_t closeZIZEROVI() override;
    std::string geterrstr() override { return lastError_; }
    std::int32_t inportpci(std::int16_t reg) override;
    void outportpci(std::int16_t reg, std::int16_t value) override;
    std::int32_t inportisa(std::int16_t port) override;
    void outportisa(std::int16_t port, std::int16_t value) override;
    void setupchips(std::int16_t axisMask, std::int16_t chip0, std::int16_t chip1,
                    std::int16_t chip2, std::int16_t chip3, std::int16_t timer) override;
    std::int32_t dopts(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t a) override;
    // The card's time: monotonic seconds from the card, the calendar from `start` on.
    Clock* clock() override { return &clock_; }

    SimulatedCard& card() { return *card_; }
    bool open() const { return open_; }

  private:
    class CardClock final : public Clock {
      public:
        CardClock(SimulatedCard& card, CalendarTime start) : card_(card), start_(start) {}
        double monotonicSeconds() override { return card_.monotonicSeconds(); }
        CalendarTime localTime() override;
        // A millisecond of the card's time passes at once.
        void yieldBetweenPolls() override;

      private:
        SimulatedCard& card_;
        CalendarTime start_;
    };

    std::unique_ptr<SimulatedCard> card_;
    CardClock clock_;
    bool open_ = false;
    std::string lastError_;
};

}  // namespace vantor::sim
