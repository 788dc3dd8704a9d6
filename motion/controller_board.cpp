#include "motion/controller_board.h"

namespace vantor {

int ControllerBoard::readPort(int reg) {
    if (demoMode_) return 0;
    const auto port = static_cast<std::int16_t>(reg);
    return pciBoard_ ? driver_.inportpci(port) : driver_.inportisa(port);
}

void ControllerBoard::writePort(int reg, int value) {
    if (demoMode_) return;
    const auto port = static_cast<std::int16_t>(reg);
    const auto byte = static_cast<std::int16_t>(value);
    if (pciBoard_) {
        driver_.outportpci(port, byte);
    } else {
        driver_.outportisa(port, byte);
    }
}

void ControllerBoard::setControlOutputs(std::uint8_t value) {
    controlOutputs_ = value;
    writeRegister(reg::kControl, controlOutputs_);
}

void ControllerBoard::setControlBits(std::uint8_t bits, bool on) {
    setControlOutputs(
        static_cast<std::uint8_t>(on ? (controlOutputs_ | bits) : (controlOutputs_ & ~bits)));
}

void ControllerBoard::setToolOutputs(std::uint8_t value) {
    toolOutputs_ = value;
    writePort(toolPort(), toolOutputs_);
}

void ControllerBoard::setToolBits(std::uint8_t bits, bool on) {
    setToolOutputs(static_cast<std::uint8_t>(on ? (toolOutputs_ | bits) : (toolOutputs_ & ~bits)));
}

Outcome ControllerBoard::openPciBoard(std::int16_t isaBaseAddress) {
    if (driver_.setupZIZEROVI() == 0) {
        demoMode_ = false;
        pciBoard_ = true;
        boardBase_ = 0;
        return Outcome::success();
    }
    const std::string error = driver_.geterrstr();
    demoMode_ = true;
    pciBoard_ = false;
    boardBase_ = isaBaseAddress;
    return Outcome::failure(error);
}

void ControllerBoard::closePciBoard() {
    if (!pciBoard_) return;
    // At exit nothing can be done about a card that does not close: its text is fetched (the
    // library keeps it otherwise) and dropped.
    if (driver_.closeZIZEROVI() != 0) driver_.geterrstr();
    pciBoard_ = false;
    demoMode_ = true;  // the registers are gone: no access reaches the library any more
}

}  // namespace vantor
