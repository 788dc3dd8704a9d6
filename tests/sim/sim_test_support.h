#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/lm629_codes.h"
#include "sim/file_error.h"
#include "sim/machine_file_reader.h"
#include "sim/simulated_card.h"
#include "sim/timebase.h"

namespace vantor::sim::test {

// A small three-axis router in inches, as a first-time setup with "KR Series" expects it:
// 20320 counts per inch with the encoders counting down, home switches at the low ends of X and
// Y and at the top of Z, a sphere and a box on the table, a touchpad on encoder 4, two tools.
inline const char* const kTestMachine = R"(
[machine]
units = inch
time = virtual

[axis 0]
counts_per_unit = -20320
moves = +y
travel = 0 18
start = 9
home_switch = below 0.25
overtravel = above 17.9

[axis 1]
counts_per_unit = -20320
moves = +x
travel = 0 24
start = 12
home_switch = below 0.25
overtravel = above 23.9

[axis 2]
counts_per_unit = -20320
moves = +z
travel = 0 6
start = 5
home_switch = above 5.75
brake = yes

[spindle]
speed_control = none
min_rpm = 6000
max_rpm = 18000

[door]
closed = yes
lock_time = 0.15

[inputs]
touchpad = encoder4

[probe]
offset = 0 0 -3
ball_diameter = 0.125

[touchpad]
centre = 20 2
size = 2 2
thickness = 0.375

[toolchanger]
drive = card
chuck_open_time = 0.3
chuck_close_time = 0.4
tool_in_chuck = 1

[tool 1]
length = 2.0
stand = 2 17 2.5

[tool 2]
length = 3.0
stand = 4 17 2.5

[plane]
point = 0 0 0
normal = 0 0 1

[sphere]
centre = 12 9 0
radius = 1.5
)";

inline MachineDescription parseText(const std::string& text) {
    return parseMachineFile(text, "test.ini", [](const std::string& file) -> std::vector<Triangle> {
        throw SimFileError(file + ": no files in this test");
    });
}

inline std::unique_ptr<SimulatedCard> makeCard(const std::string& text = kTestMachine) {
    return std::make_unique<SimulatedCard>(parseText(text), std::make_unique<VirtualTimebase>());
}

// The enable pulse with the brake released, as the program does after initialising the chips.
inline void enableAmplifiers(SimulatedCard& card) {
    card.writeRegister(14, 0x07);  // enable momentary + enable constant + brake release
    card.runFor(0.07);
    card.writeRegister(14, 0x06);
    card.runFor(0.1);
}

// Talks to one chip the way the program does: a ready wait before every byte, 16-bit words high
// byte first, 32-bit values as two words (the bytes of splitLong, most significant first).
class ChipBus {
  public:
    ChipBus(SimulatedCard& card, int chip) : card_(card), chip_(chip) {}

    std::uint8_t status() { return card_.readRegister(2 * chip_); }
    void waitReady() {
        for (int poll = 0; poll < 100000; ++poll)
            if ((status() & lm629::kBusy) == 0) return;
        ADD_FAILURE() << "chip " << chip_ << " stays busy";
    }
    void command(std::uint8_t code) {
        waitReady();
        card_.writeRegister(2 * chip_, code);
    }
    void dataByte(std::uint8_t byte) {
        waitReady();
        card_.writeRegister(2 * chip_ + 1, byte);
    }
    void word(std::uint16_t value) {
        dataByte(static_cast<std::uint8_t>(value >> 8));
        dataByte(static_cast<std::uint8_t>(value));
    }
    void longWord(std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        word(static_cast<std::uint16_t>(bits >> 16));
        word(static_cast<std::uint16_t>(bits));
    }
    std::uint8_t readByte() {
        waitReady();
        return card_.readRegister(2 * chip_ + 1);
    }
    std::int32_t readLong(std::uint8_t code) {
        command(code);
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = (bits << 8) | readByte();
        return static_cast<std::int32_t>(bits);
    }
    std::int32_t desired() { return readLong(lm629::kReadDesiredPosition); }
    std::int32_t actual() { return readLong(lm629::kReadRealPosition); }

    void resetInterrupts(std::uint16_t keep = 0) {
        command(lm629::kResetInterrupts);
        word(keep);
    }
    void loadFilter(std::uint16_t kp, std::uint16_t ki, std::uint16_t kd, std::uint16_t il) {
        command(lm629::kLoadFilter);
        word(0x000F);
        word(kp);
        word(ki);
        word(kd);
        word(il);
        command(lm629::kUpdateFilter);
    }
    void errorLimit(std::uint16_t counts) {
        command(lm629::kLoadErrorForStop);
        word(counts);
    }
    // LTRJ with acceleration, velocity and an absolute position (control word 0x002A), then STT.
    void moveTo(std::int32_t position, std::int32_t velocity, std::int32_t acceleration) {
        command(lm629::kLoadTrajectory);
        word(0x002A);
        longWord(acceleration);
        longWord(velocity);
        longWord(position);
        command(lm629::kStartTrajectory);
    }
    void trajectoryControl(std::uint16_t control) {
        command(lm629::kLoadTrajectory);
        word(control);
        command(lm629::kStartTrajectory);
    }
    // The cold initialisation the program runs at start-up: reset, clear events, gains, limit.
    void initialise(std::uint16_t kp = 125, std::uint16_t ki = 15, std::uint16_t kd = 600,
                    std::uint16_t il = 15) {
        command(lm629::kReset);
        card_.runFor(0.1);
        command(lm629::kMaskInterrupts);
        word(0);
        resetInterrupts();
        errorLimit(3000);
        loadFilter(kp, ki, kd, il);
    }
    // Polls the status until all of `bits` are set; false after `seconds` of simulated time.
    bool waitFor(std::uint8_t bits, double seconds) {
        const SimTime end = card_.now() + fromSeconds(seconds);
        while (card_.now() < end)
            if ((status() & bits) == bits) return true;
        return false;
    }

  private:
    SimulatedCard& card_;
    int chip_;
};

// Moves axis `chip` of a card whose chip was initialised to `position` along its travel (in the
// machine file's unit) at `speed` units per second, and waits until the move is done.
inline void moveAxisTo(SimulatedCard& card, int chip, double position, double speed = 3.0,
                       double acceleration = 20.0) {
    const auto& axis = card.machine().description().axes[static_cast<std::size_t>(chip)];
    ASSERT_TRUE(axis);
    const double scale = std::abs(axis->countsPerUnit);
    ChipBus bus(card, chip);
    const std::int64_t counts =
        card.chip(chip).actualPosition() +
        std::llround((position - card.machine().axisPosition(chip)) * axis->countsPerUnit);
    bus.resetInterrupts();
    bus.moveTo(static_cast<std::int32_t>(counts),
               static_cast<std::int32_t>(std::ceil(speed * scale * 22.347776)),
               static_cast<std::int32_t>(std::ceil(acceleration * scale * 0.007620591616)));
    ASSERT_TRUE(bus.waitFor(lm629::kTrajectoryComplete, 60.0)) << "chip " << chip;
    card.runFor(0.3);
}

// A card with amplifiers enabled and chips 0..2 initialised with the KR gains.
inline std::unique_ptr<SimulatedCard> makeRunningCard(const std::string& text = kTestMachine) {
    auto card = makeCard(text);
    for (int chip = 0; chip < 3; ++chip)
        ChipBus(*card, chip).initialise();
    enableAmplifiers(*card);
    return card;
}

}  // namespace vantor::sim::test
