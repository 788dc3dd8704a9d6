/*
 * Keeps the serial I/O controller's eight output states, acts on its output commands, and mirrors
 * the wired output onto the machine's coolant whenever setOutput changes it.
 */
#include "sim/io_controller_firmware.h"

#include "platform/serial_device_protocol.h"

namespace vantor::sim {

IoControllerFirmware::IoControllerFirmware(VirtualMachine& machine, int comPort, SerialTrace& trace)
    : SerialFirmware(comPort, trace), machine_(machine) {}

bool IoControllerFirmware::output(int n) const {
    return n >= 1 && n <= kOutputs && outputs_[static_cast<std::size_t>(n - 1)];
}

void IoControllerFirmware::setOutput(int n, bool on) {
    outputs_[static_cast<std::size_t>(n - 1)] = on;
    // Only an output number from 1 to 8 reaches this comparison, so a coolant_output outside that
    // range never switches the coolant.
    if (n == machine_.description().ioController.coolantOutput)
        machine_.setCoolant(Driver::SerialIo, on);
}

SerialFirmware::Reply IoControllerFirmware::execute(const SerialCommand& command, SimTime) {
    if (command.name == "outoff" && command.arguments.empty() &&
        command.terminator == serial_protocol::kCarriageReturn) {
        // Going through setOutput for each output means the bare outoff also turns the coolant off
        // when it is wired to one.
        for (int n = 1; n <= kOutputs; ++n)
            setOutput(n, false);
        return completed();
    }
    if ((command.name == "outon" || command.name == "outoff") && command.arguments.size() == 1 &&
        command.terminator == ';') {
        const std::optional<long long> n = wholeArgument(command.arguments[0], 1, kOutputs);
        if (!n) return refusal();
        setOutput(static_cast<int>(*n), command.name == "outon");
        return completed();
    }
    return refusal();
}

}  // namespace vantor::sim
