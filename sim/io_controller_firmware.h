#pragma once

#include <array>

#include "sim/serial_firmware.h"
#include "sim/virtual_machine.h"

namespace vantor::sim {

// The firmware of the serial I/O controller: eight switched outputs, one of which may be wired to
// the machine's coolant ([io_controller] coolant_output).
//
// Commands:
//   "outoff" + carriage return   every output off
//   "outon,n;" / "outoff,n;"     output n (1..8) on / off
// Anything else is refused with the failure byte (the controller's miscellaneous error).
class IoControllerFirmware final : public SerialFirmware {
  public:
    static constexpr int kOutputs = 8;

    IoControllerFirmware(VirtualMachine& machine, int comPort, SerialTrace& trace);

    // Output n (1..8) is on.
    bool output(int n) const;

  private:
    Reply execute(const SerialCommand& command, SimTime now) override;
    void setOutput(int n, bool on);

    VirtualMachine& machine_;
    std::array<bool, kOutputs> outputs_{};
};

}  // namespace vantor::sim
