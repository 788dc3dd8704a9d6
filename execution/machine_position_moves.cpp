/*
 * Builds the bit mask of program axes that must be homed before a machine-position move, and turns
 * that mask into the operator's refusal text.
 */
#include "execution/machine_position_moves.h"

#include <vector>

namespace vantor {

std::uint8_t unhomedProgramAxes(const MachineCoordinates& coordinates,
                                const MachineConfig& config) {
    std::uint8_t unhomed = 0;
    for (int programAxis = 0; programAxis < 4; ++programAxis) {
        int chip = programAxis;
        // Only X and Y trade chips; Z and A keep their index.
        if (config.swapXY && programAxis < 2) chip = 1 - programAxis;
        const auto c = static_cast<std::size_t>(chip);
        // An axis scale of zero marks an absent chip, which is never reported.
        if (config.axisScale[c] != 0 && !coordinates.homedAxes[c])
            unhomed |= static_cast<std::uint8_t>(1u << programAxis);
    }
    return unhomed;
}

std::string machinePositionRefusal(const std::string& programName, long line,
                                   std::uint8_t unhomedAxes) {
    std::vector<char> letters;
    for (int axis = 0; axis < 4; ++axis)
        if (unhomedAxes & (1u << axis)) letters.push_back("XYZA"[axis]);
    std::string axes;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        // A mask of 0b0101 gives "X and Z"; 0b0111 gives "X, Y and Z"; an empty mask leaves the
        // axes blank.
        if (i > 0) axes += i + 1 == letters.size() ? " and " : ", ";
        axes += letters[i];
    }
    return "Line " + std::to_string(line) + " of " + programName +
           " moves to a machine position (G28 or G53).\r\nYou must HOME " + axes + " first.";
}

}  // namespace vantor
