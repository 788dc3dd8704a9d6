#pragma once

#include <memory>
#include <vector>

#include "sim/io_controller_firmware.h"
#include "sim/serial_trace.h"
#include "sim/toolchanger_firmware.h"
#include "sim/virtual_machine.h"

namespace vantor::sim {

// The serial devices the machine file puts on COM ports, each running its firmware on the
// virtual machine: the toolchanger controller ([toolchanger] drive = serial) and the serial I/O
// controller ([io_controller]). A transport (the tests' in-process line, the driver library's
// pseudo-terminals) moves the bytes between a port and exchange().
class SerialDevices {
  public:
    explicit SerialDevices(VirtualMachine& machine);
    SerialDevices(const SerialDevices&) = delete;
    SerialDevices& operator=(const SerialDevices&) = delete;

    // The COM ports that have a device, in ascending order.
    std::vector<int> ports() const;
    // The device on COM `port`; null when none.
    SerialFirmware* onPort(int port);

    ToolchangerFirmware* toolchanger() { return toolchanger_.get(); }
    IoControllerFirmware* ioController() { return ioController_.get(); }
    const SerialTrace& trace() const { return trace_; }

  private:
    SerialTrace trace_;
    std::unique_ptr<ToolchangerFirmware> toolchanger_;
    std::unique_ptr<IoControllerFirmware> ioController_;
};

}  // namespace vantor::sim
