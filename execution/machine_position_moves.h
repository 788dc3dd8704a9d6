#pragma once

#include <cstdint>
#include <string>

#include "config/machine_config.h"
#include "motion/machine_coordinates.h"

namespace vantor {

// A program's moves to machine positions (G28, G53) are measured from where homing put each axis:
// they can run only on homed axes. Start looks for them before a run; the run loop refuses one
// again should an axis have lost its home meanwhile (limits released in a pause).

// The program axes (bit 0 X .. bit 3 A) whose chip is present and not homed; with swapXY the
// program's X is chip 1 and its Y chip 0.
std::uint8_t unhomedProgramAxes(const MachineCoordinates& coordinates, const MachineConfig& config);

// "Line 6 of bracket.nc moves to a machine position (G28 or G53)." CR LF "You must HOME Z first."
std::string machinePositionRefusal(const std::string& programName, long line,
                                   std::uint8_t unhomedAxes);

}  // namespace vantor
