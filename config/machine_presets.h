#pragma once

#include <array>
#include <string_view>

#include "config/machine_config.h"

namespace vantor {

inline constexpr int kFirstMachinePreset = 1;
inline constexpr int kLastMachinePreset = 5;

// Fills `config` with the defaults of one machine family (preset 1..5) and leaves every field
// the preset does not name as it was. `programFolder` becomes the last program folder. Returns
// false, changing nothing, for a preset outside 1..5. Saving is the caller's step.
bool fillMachinePreset(MachineConfig& config, int preset, std::string_view programFolder);

// The machine models of the first-time setup window and the preset each one selects.
struct MachineModel {
    std::string_view caption;
    int preset;
};
inline constexpr std::array<MachineModel, 6> kMachineModels{{
    {"Halden Class", 1},
    {"KR Series", 2},
    {"KR Plus / KRX", 3},
    {"Servo RVT / KR Tabletop", 4},
    {"High Power Servo Marlow", 3},
    {"Low Power Servo Marlow", 5},
}};

// The servo page's gain presets: they fill the sixteen gain boxes of motors M1..M4.
struct ServoGainPreset {
    std::string_view caption;
    std::array<float, 4> kp;
    float ki;
    float kd;
    float il;
};
inline constexpr std::array<ServoGainPreset, 3> kServoGainPresets{{
    {"Defaults for Servo Gantry", {300, 300, 200, 300}, 15, 1000, 15},
    {"Defaults for KR controller", {125, 125, 125, 125}, 15, 600, 15},
    {"Defaults for Halden Class controller", {600, 600, 600, 600}, 15, 2000, 15},
}};

// The gains of motors M1..M4 that a servo gain preset puts into the boxes.
std::array<ServoGains, 4> servoGainsOf(const ServoGainPreset& preset);

}  // namespace vantor
