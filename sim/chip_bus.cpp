/*
 * Performs chip operations on a simulated card, one register byte at a time. Chip n's
 * command/status register is at 2n and its data register at 2n + 1. Every byte is preceded by a
 * bounded ready wait. Words go high byte first, and longer operations such as filter loading,
 * trajectories and initialisation are fixed sequences of commands and data words.
 */
#include "sim/chip_bus.h"

#include <stdexcept>
#include <string>

#include "platform/lm629_codes.h"

namespace vantor::sim {

void ChipBus::waitReady() {
    // The wait is bounded by a count of status reads rather than by time. Each poll is one
    // register read of the card.
    for (int poll = 0; poll < kReadyPolls; ++poll)
        if ((status() & lm629::kBusy) == 0) return;
    throw std::runtime_error("chip " + std::to_string(chip_) + " stays busy");
}

void ChipBus::command(std::uint8_t code) {
    waitReady();
    card_.writeRegister(2 * chip_, code);
}

void ChipBus::dataByte(std::uint8_t byte) {
    waitReady();
    card_.writeRegister(2 * chip_ + 1, byte);
}

void ChipBus::word(std::uint16_t value) {
    dataByte(static_cast<std::uint8_t>(value >> 8));
    dataByte(static_cast<std::uint8_t>(value));
}

void ChipBus::longWord(std::int32_t value) {
    // Converting to unsigned makes the shifts work on the two's-complement pattern, so -1 is sent
    // as FFFF then FFFF.
    const auto bits = static_cast<std::uint32_t>(value);
    word(static_cast<std::uint16_t>(bits >> 16));
    word(static_cast<std::uint16_t>(bits));
}

std::uint8_t ChipBus::readByte() {
    waitReady();
    return card_.readRegister(2 * chip_ + 1);
}

std::int32_t ChipBus::readLong(std::uint8_t code) {
    command(code);
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = (bits << 8) | readByte();
    return static_cast<std::int32_t>(bits);
}

std::int32_t ChipBus::desired() {
    return readLong(lm629::kReadDesiredPosition);
}

std::int32_t ChipBus::actual() {
    return readLong(lm629::kReadRealPosition);
}

void ChipBus::resetInterrupts(std::uint16_t keep) {
    command(lm629::kResetInterrupts);
    word(keep);
}

void ChipBus::loadFilter(std::uint16_t kp, std::uint16_t ki, std::uint16_t kd, std::uint16_t il) {
    command(lm629::kLoadFilter);
    word(0x000F);
    word(kp);
    word(ki);
    word(kd);
    word(il);
    // The loaded gains take effect only with this update command, which follows all five words.
    command(lm629::kUpdateFilter);
}

void ChipBus::errorLimit(std::uint16_t counts) {
    command(lm629::kLoadErrorForStop);
    word(counts);
}

void ChipBus::moveTo(std::int32_t position, std::int32_t velocity, std::int32_t acceleration) {
    command(lm629::kLoadTrajectory);
    word(0x002A);
    // Acceleration, velocity and position must follow the control word in this order.
    longWord(acceleration);
    longWord(velocity);
    longWord(position);
    command(lm629::kStartTrajectory);
}

void ChipBus::trajectoryControl(std::uint16_t control) {
    command(lm629::kLoadTrajectory);
    word(control);
    command(lm629::kStartTrajectory);
}

void ChipBus::initialise(std::uint16_t kp, std::uint16_t ki, std::uint16_t kd, std::uint16_t il) {
    command(lm629::kReset);
    // This lets 0.1 s of simulated time pass, well beyond the reset, before the next command is
    // written.
    card_.runFor(0.1);
    command(lm629::kMaskInterrupts);
    word(0);
    resetInterrupts();
    // The error limit is set to 3000 counts before the gains are loaded.
    errorLimit(3000);
    loadFilter(kp, ki, kd, il);
}

bool ChipBus::waitFor(std::uint8_t bits, double seconds) {
    const SimTime end = card_.now() + fromSeconds(seconds);
    while (card_.now() < end)
        if ((status() & bits) == bits) return true;
    return false;
}

}  // namespace vantor::sim
