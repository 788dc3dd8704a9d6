/*
 * Builds at most one toolchanger and one I/O controller firmware from the machine description,
 * both recording into the shared trace. Each is then found by its COM port.
 */
#include "sim/serial_devices.h"

namespace vantor::sim {

SerialDevices::SerialDevices(VirtualMachine& machine) {
    const MachineDescription& m = machine.description();
    if (m.toolchanger.drive == ChuckDrive::Serial)
        toolchanger_ =
            std::make_unique<ToolchangerFirmware>(machine, m.toolchanger.comPort, trace_);
    if (m.ioController.present)
        ioController_ =
            std::make_unique<IoControllerFirmware>(machine, m.ioController.comPort, trace_);
}

std::vector<int> SerialDevices::ports() const {
    std::vector<int> out;
    if (toolchanger_) out.push_back(toolchanger_->comPort());
    if (ioController_) out.push_back(ioController_->comPort());
    // Only two entries can be out of order, so one swap sorts them.
    if (out.size() == 2 && out[0] > out[1]) std::swap(out[0], out[1]);
    return out;
}

SerialFirmware* SerialDevices::onPort(int port) {
    // The toolchanger is checked first, so it is returned if both share the port.
    if (toolchanger_ && toolchanger_->comPort() == port) return toolchanger_.get();
    if (ioController_ && ioController_->comPort() == port) return ioController_.get();
    return nullptr;
}

}  // namespace vantor::sim
