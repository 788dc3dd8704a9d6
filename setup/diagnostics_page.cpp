/*
 * Mirrors the controller board's registers in the diagnostics boxes. Activation loads the output
 * boxes from the board. Each tick while the page is selected reads the inputs into their boxes,
 * writes the output boxes back to the board and refreshes the position labels. A box flipped by
 * flipBox therefore reaches the board at the next tick; a flipped home box is instead overwritten
 * by that tick's read.
 */
#include "setup/diagnostics_page.h"

#include "core/number_format.h"

namespace vantor {

namespace {

// Writes the low eight bits of value into boxes[first]..boxes[first+7], bit 0 first; value 5
// checks boxes first and first+2.
template <std::size_t N>
void showBits(std::array<bool, N>& boxes, std::size_t first, int value) {
    for (std::size_t bit = 0; bit < 8; ++bit)
        boxes[first + bit] = (value & (1 << bit)) != 0;
}

// Reads boxes 0..7 only, the reverse of showBits: boxes 0 and 2 checked give 5.
template <std::size_t N>
std::uint8_t sumOfBoxes(const std::array<bool, N>& boxes) {
    int sum = 0;
    for (std::size_t bit = 0; bit < 8; ++bit)
        if (boxes[bit]) sum |= 1 << bit;
    return static_cast<std::uint8_t>(sum);
}

}  // namespace

void DiagnosticsPage::onActivate() {
    showBits(boxes.outputs, 0, env_.board.toolOutputs());
    showBits(boxes.ctrlReg, 0, env_.board.controlOutputs());
}

void DiagnosticsPage::tick(bool pageSelected) {
    if (!pageSelected) return;
    ControllerBoard& b = env_.board;
    showBits(boxes.inputs, 0, b.readRegister(reg::kTool));
    showBits(boxes.inputs, 8, b.readRegister(reg::kMachineInputs));
    b.setToolOutputs(sumOfBoxes(boxes.outputs));
    b.setControlOutputs(sumOfBoxes(boxes.ctrlReg));
    showBits(boxes.ctrlInputs, 0, b.readRegister(reg::kControl));
    showBits(boxes.home, 0, b.readRegister(reg::kHomeInputs));

    const MachineConfig& c = env_.config();
    const char* format = c.metricUnits ? "###0.000" : "###0.0000";
    for (int axis = 0; axis < 4; ++axis) {
        if (!env_.axisPresent(axis)) continue;
        double value =
            chips_.realPosition(axis) - env_.coordinates.workOrigin[static_cast<std::size_t>(axis)];
        int row = axis;
        // With swapXY, X's position goes negated to Y's row and Y's to X's row: X at 2.5 shows
        // -2.5 in row 1.
        if (c.swapXY && axis < 2) {
            row = 1 - axis;
            if (axis == 0) value = -value;
        }
        std::string& label = boxes.positions[static_cast<std::size_t>(row)];
        const std::string text = formatPicture(value, format);
        if (label != text) label = text;
    }
}

bool DiagnosticsPage::flipBox(OutputGroup group, int bit) {
    // The mask keeps the index within the eight boxes of a group.
    const auto i = static_cast<std::size_t>(bit & 7);
    if (group == OutputGroup::Home) {
        boxes.home[i] = !boxes.home[i];
        return true;
    }
    if (!env_.input.shiftHeld()) {
        const SystemAnswer answer =
            env_.ui.systemMessageBox({.title = env_.dialogs.identity().title,
                                      .text = kOutputWarning,
                                      .icon = SystemIcon::Warning,
                                      .buttons = SystemButtons::OkCancel,
                                      .defaultAnswer = SystemAnswer::Ok});
        if (answer != SystemAnswer::Ok) return false;
    }
    auto& boxesOfGroup = group == OutputGroup::Outputs ? boxes.outputs : boxes.ctrlReg;
    boxesOfGroup[i] = !boxesOfGroup[i];
    return true;
}

}  // namespace vantor
