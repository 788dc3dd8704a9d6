#pragma once

#include "config/config_store.h"
#include "motion/machine_coordinates.h"

namespace vantor {

// The tool locked in the chuck (0: none) and the rules that keep the work origin in step with
// it. This object is the one owner of `currentTool`: the tool change, identification, stand
// learning and the recovery file all go through it. The offsets of the tool in the chuck are
// always part of the work origin.
class ToolTable {
  public:
    ToolTable(const ConfigStore& configStore, MachineCoordinates& coordinates)
        : configStore_(configStore), coordinates_(coordinates) {}

    int currentTool() const { return currentTool_; }
    // Declares the tool in the chuck without touching the work origin (recovery at start,
    // "Identify Tool in Chuck").
    void setCurrentTool(int tool) { currentTool_ = tool; }

    // Adds (or takes away) tool n's X/Y offsets and length offset to (from) the work origin.
    // With X and Y exchanged the X/Y offsets are turned with them.
    void applyToolOffsets(int tool) { shiftOrigin(tool, 1); }
    void removeToolOffsets(int tool) { shiftOrigin(tool, -1); }

    // The operator declares tool n in the chuck without any motion: only the Z origin follows
    // the change of length.
    void switchToolLength(int tool);

    // A number that indexes the tool table (0..100).
    static bool validTool(int tool) { return tool >= 0 && tool < static_cast<int>(kToolEntries); }

  private:
    void shiftOrigin(int tool, double sign);
    double lengthOffset(int tool) const;

    const ConfigStore& configStore_;
    MachineCoordinates& coordinates_;
    int currentTool_ = 0;
};

}  // namespace vantor
