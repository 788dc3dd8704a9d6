#pragma once

namespace vantor {

// The tool locked in the chuck (0: none) and the rules that keep the work origin in step with
// it. This object is the one owner of `currentTool`: the tool change, identification, stand
// learning and the recovery file all go through it.
class ToolTable {
  public:
    int currentTool() const { return currentTool_; }
    // Declares the tool in the chuck without touching the work origin (recovery at start,
    // "Identify Tool in Chuck").
    void setCurrentTool(int tool) { currentTool_ = tool; }

  private:
    int currentTool_ = 0;
};

}  // namespace vantor
