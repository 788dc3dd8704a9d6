/*
 * Keeps the work origin in step with the tool in the chuck. lengthOffset gives 0 for an invalid
 * tool, so switchToolLength shifts Z by the difference in length: going from 2.5 to 4.0 raises the
 * Z origin by 1.5.
 */
#include "toolchanger/tool_table.h"

namespace vantor {

double ToolTable::lengthOffset(int tool) const {
    if (!validTool(tool)) return 0;
    return configStore_.config.tools[static_cast<std::size_t>(tool)].lengthOffset;
}

void ToolTable::shiftOrigin(int tool, double sign) {
    if (!validTool(tool)) return;
    const MachineConfig& c = configStore_.config;
    const ToolXYOffset& xy = c.toolXYOffsets[static_cast<std::size_t>(tool)];
    std::array<double, 4>& origin = coordinates_.workOrigin;
    // With X and Y swapped, the tool's X offset moves origin Y, and its Y offset is taken from
    // origin X.
    if (c.swapXY) {
        origin[1] += sign * xy.x;
        origin[0] -= sign * xy.y;
    } else {
        origin[0] += sign * xy.x;
        origin[1] += sign * xy.y;
    }
    origin[2] += sign * lengthOffset(tool);
}

void ToolTable::switchToolLength(int tool) {
    coordinates_.workOrigin[2] += lengthOffset(tool) - lengthOffset(currentTool_);
    currentTool_ = tool;
}

}  // namespace vantor
