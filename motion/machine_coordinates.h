#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>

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

    // The travel limits of axes that have not been homed: as far as the chip counts either way,
    // 2^29 counts at the axis' scale (counts per unit; an absent axis, scale 0, keeps 0).
    void openTravelLimits(std::span<const float> axisScale) {
        constexpr double kOpenCounts = 536870912.0;  // 2^29
        for (std::size_t axis = 0; axis < travelLimitLow.size() && axis < axisScale.size();
             ++axis) {
            const double scale = std::fabs(axisScale[axis]);
            const auto reach = scale == 0 ? 0.0f : static_cast<float>(kOpenCounts / scale);
            travelLimitLow[axis] = -reach;
            travelLimitHigh[axis] = reach;
        }
    }
};

}  // namespace vantor
