#pragma once

#include <cstdint>

#include "sim/simulated_card.h"

namespace vantor::sim {

// Talks to one chip of a simulated card the way a host does: a ready wait before every byte,
// 16-bit words high byte first, 32-bit values as two words. For the tests and benchmarks that
// drive a card directly, without the program's own chip layer.
//
// Every wait is bounded: a chip that stays busy (one that stopped answering reads busy forever)
// makes the bus throw std::runtime_error naming the chip instead of hanging its caller.
class ChipBus {
  public:
    // Status polls before a ready wait gives up: far more than the 1.5 ms of a RESET takes.
    static constexpr int kReadyPolls = 100000;

    ChipBus(SimulatedCard& card, int chip) : card_(card), chip_(chip) {}

    std::uint8_t status() { return card_.readRegister(2 * chip_); }
    void waitReady();
    void command(std::uint8_t code);
    void dataByte(std::uint8_t byte);
    void word(std::uint16_t value);
    void longWord(std::int32_t value);
    std::uint8_t readByte();
    std::int32_t readLong(std::uint8_t code);
    std::int32_t desired();
    std::int32_t actual();

    void resetInterrupts(std::uint16_t keep = 0);
    void loadFilter(std::uint16_t kp, std::uint16_t ki, std::uint16_t kd, std::uint16_t il);
    void errorLimit(std::uint16_t counts);
    // LTRJ with acceleration, velocity and an absolute position (control word 0x002A), then STT.
    void moveTo(std::int32_t position, std::int32_t velocity, std::int32_t acceleration);
    void trajectoryControl(std::uint16_t control);
    // The cold initialisation the program runs at start-up: reset, clear events, gains, limit.
    void initialise(std::uint16_t kp = 125, std::uint16_t ki = 15, std::uint16_t kd = 600,
                    std::uint16_t il = 15);
    // Polls the status until all of `bits` are set; false after `seconds` of simulated time.
    bool waitFor(std::uint8_t bits, double seconds);

  private:
    SimulatedCard& card_;
    int chip_;
};

}  // namespace vantor::sim
