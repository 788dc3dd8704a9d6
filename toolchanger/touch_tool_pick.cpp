/*
 * Shows a ten-box tool picker built on the shared control model and reports which tools were
 * ticked after it closes. Call load with the machine config before showing it. A tool's box is
 * enabled unless both elements 1 and 2 of its stand position are zero. Clicks and value changes
 * only affect enabled boxes. OK closes and keeps the ticks; Cancel clears every tick first, so
 * ticked() then returns an empty list.
 */
#include "toolchanger/touch_tool_pick.h"

namespace vantor {

TouchToolPick::TouchToolPick() : ModelWindow(3000, 2700) {
    caption = "Select the tools to touch-off";
    for (int tool = 1; tool <= 10; ++tool) {
        // Tools 1 to 5 fill column 0 and tools 6 to 10 fill column 1. For example, tool 7 gets
        // column 1 and row 1, so its box sits at left 1620 and top 540.
        const int column = (tool - 1) / 5;
        const int row = (tool - 1) % 5;
        add(ControlKind::CheckBox, pickctl::kTools[tool], "Tool " + std::to_string(tool),
            {240.0 + column * 1380, 180.0 + row * 360, 1200, 300});
    }
    add(ControlKind::Button, pickctl::kOk, "&OK", {240, 2040, 1200, 420});
    add(ControlKind::Button, pickctl::kCancel, "&Cancel", {1560, 2040, 1200, 420});
}

void TouchToolPick::load(const MachineConfig& config) {
    for (int tool = 1; tool <= 10; ++tool) {
        const ToolEntry& t = config.tools[static_cast<std::size_t>(tool)];
        ControlState& box = model()[pickctl::kTools[tool]];
        box.enabled = !(t.standPosition[1] == 0 && t.standPosition[2] == 0);
        // Unticking a disabled box means a tick left over from an earlier load cannot survive once
        // its tool's stand becomes unset.
        if (!box.enabled) box.checked = false;
    }
}

std::vector<int> TouchToolPick::ticked() const {
    std::vector<int> tools;
    for (int tool = 1; tool <= 10; ++tool)
        if (model()[pickctl::kTools[tool]].checked) tools.push_back(tool);
    return tools;
}

void TouchToolPick::click(std::string_view control) {
    if (control == pickctl::kOk) {
        close();
    } else if (control == pickctl::kCancel) {
        for (int tool = 1; tool <= 10; ++tool)
            model()[pickctl::kTools[tool]].checked = false;
        close();
    } else {
        // A click on a disabled box, or on any name that is not a tool box, changes nothing.
        for (int tool = 1; tool <= 10; ++tool)
            if (control == pickctl::kTools[tool] && model()[control].enabled)
                model()[control].checked = !model()[control].checked;
    }
}

void TouchToolPick::changeValue(std::string_view control, int value) {
    for (int tool = 1; tool <= 10; ++tool)
        if (control == pickctl::kTools[tool] && model()[control].enabled)
            model()[control].checked = value != 0;
}

}  // namespace vantor
