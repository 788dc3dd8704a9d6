/*
 * Implements the driver library's calls on an in-process SimulatedCard running on a
 * VirtualTimebase. The open flag set by setupZIZEROVI gates every register, chip and point call.
 * CardClock turns the card's monotonic seconds into the program's clock.
 */
#include "sim/simulated_driver_library.h"

#include "sim/timebase.h"

namespace vantor::sim {

// card_ is declared before clock_, so it is built first and CardClock can bind to *card_; swapping
// the declarations would dereference an empty pointer.
SimulatedDriverLibrary::SimulatedDriverLibrary(MachineDescription machine, CalendarTime start)
    : card_(
          std::make_unique<SimulatedCard>(std::move(machine), std::make_shared<VirtualTimebase>())),
      clock_(*card_, start) {}

CalendarTime SimulatedDriverLibrary::CardClock::localTime() {
    return addSeconds(start_, card_.monotonicSeconds());
}

void SimulatedDriverLibrary::CardClock::yieldBetweenPolls() {
    card_.runFor(kPollYieldSeconds);
}

std::int16_t SimulatedDriverLibrary::setupZIZEROVI() {
    open_ = true;
    return 0;
}

std::int16_t SimulatedDriverLibrary::closeZIZEROVI() {
    // Closing twice fails with 1 and leaves the reason for geterrstr, while opening twice simply
    // succeeds.
    if (!open_) {
        lastError_ = "the card is not open";
        return 1;
    }
    open_ = false;
    return 0;
}

std::int32_t SimulatedDriverLibrary::inportpci(std::int16_t reg) {
    return open_ ? card_->readRegister(reg) : 0;
}

void SimulatedDriverLibrary::outportpci(std::int16_t reg, std::int16_t value) {
    // The cast to uint8_t keeps only the low byte of value.
    if (open_) card_->writeRegister(reg, static_cast<std::uint8_t>(value));
}

std::int32_t SimulatedDriverLibrary::inportisa(std::int16_t port) {
    // The ISA port becomes a register offset by subtracting the card's isaBase(), then takes the
    // same open check as the PCI path; a port 4 above the base reaches register 4.
    return inportpci(static_cast<std::int16_t>(port - card_->isaBase()));
}

void SimulatedDriverLibrary::outportisa(std::int16_t port, std::int16_t value) {
    outportpci(static_cast<std::int16_t>(port - card_->isaBase()), value);
}

void SimulatedDriverLibrary::setupchips(std::int16_t axisMask, std::int16_t chip0,
                                        std::int16_t chip1, std::int16_t chip2, std::int16_t chip3,
                                        std::int16_t timer) {
    if (open_) card_->setupChips(axisMask, {chip0, chip1, chip2, chip3}, timer);
}

std::int32_t SimulatedDriverLibrary::dopts(std::int32_t x, std::int32_t y, std::int32_t z,
                                           std::int32_t a) {
    return open_ ? card_->doPoints({x, y, z, a}) : 0;
}

}  // namespace vantor::sim
