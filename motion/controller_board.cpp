#include "motion/controller_board.h"

namespace vantor {

int ControllerBoard::readPort(int reg) {
    if (demoMode) return 0;
    const auto port = static_cast<std::int16_t>(reg);
    return pciBoard ? driver_.inportpci(port) : driver_.inportisa(port);
}

void ControllerBoard::writePort(int reg, int value) {
    if (demoMode) return;
    const auto port = static_cast<std::int16_t>(reg);
    const auto byte = static_cast<std::int16_t>(value);
    if (pciBoard) {
        driver_.outportpci(port, byte);
    } else {
        driver_.outportisa(port, byte);
    }
}

void ControllerBoard::setControlOutputs(std::uint8_t value) {
    controlOutputs = value;
    writePort(boardBase + reg::kControl, controlOutputs);
}

void ControllerBoard::setControlBits(std::uint8_t bits, bool on) {
    setControlOutputs(
        static_cast<std::uint8_t>(on ? (controlOutputs | bits) : (controlOutputs & ~bits)));
}

void ControllerBoard::setToolOutputs(std::uint8_t value) {
    toolOutputs = value;
    writePort(toolPort(), toolOutputs);
}

void ControllerBoard::setToolBits(std::uint8_t bits, bool on) {
    setToolOutputs(static_cast<std::uint8_t>(on ? (toolOutputs | bits) : (toolOutputs & ~bits)));
}

ControllerBoard::OpenResult ControllerBoard::openPciBoard(std::int16_t isaBaseAddress) {
    if (driver_.setupZIZEROVI() == 0) {
        demoMode = false;
        pciBoard = true;
        boardBase = 0;
        return {true, {}};
    }
    const std::string error = driver_.geterrstr();
    demoMode = true;
    pciBoard = false;
    boardBase = isaBaseAddress;
    return {false, error};
}

}  // namespace vantor
