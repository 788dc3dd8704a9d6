#pragma once

#include <array>

#include "config/machine_config.h"

namespace vantor {

// Axis letters for captions and messages, and the orientation of the planar jog buttons.
// With swapXY the first two letters are exchanged ("Y", "X", "Z", "A", ...) and the first
// sign is -1.
struct AxisTables {
    std::array<char, kAxisEntries> axisLetters{'X', 'Y', 'Z', 'A', 'B', 'C', 'D', 'E'};
    std::array<int, kAxisEntries> axisSigns{1, 1, 1, 1, 1, 1, 1, 1};
};

AxisTables axisTablesFor(bool swapXY);

}  // namespace vantor
