#pragma once

#include <array>

namespace vantor {

// Where the machine's axes stand in relation to the world: which axes were homed, the home
// references and work origin (machine units) and the soft travel limits learned by homing and
// jogging. Work coordinates are machine coordinates minus workOrigin.
struct MachineCoordinates {
    std::array<bool, 4> homedAxes{};
    std::array<double, 4> homeReference{};
    std::array<double, 4> workOrigin{};
    std::array<float, 4> travelLimitLow{};
    std::array<float, 4> travelLimitHigh{};
};

}  // namespace vantor
