#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/lm629_codes.h"
#include "sim/chip_bus.h"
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

// The host's side of one chip's bus (sim/chip_bus.h); a chip that stays busy throws, which fails
// the test with its name.
using ChipBus = sim::ChipBus;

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
