// Any bytes as what the program sends to the serial devices: the toolchanger controller's and
// the I/O controller's firmware frame and carry out whatever they can, refuse the rest, and
// answer only in their protocol's bytes, while simulated time passes between the writes.
//
// Input: chunks of a control byte (bit 0: which device; bits 1..7: milliseconds to let pass
// first, times 20), a length byte (0..63) and that many bytes for the device.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/serial_device_protocol.h"
#include "sim/machine_file_reader.h"
#include "sim/simulated_card.h"
#include "sim/timebase.h"

using namespace vantor::sim;

namespace {

const char* const kMachine = R"(
[machine]
units = inch
[axis 2]
counts_per_unit = -20320
moves = +z
travel = 0 6
[spindle]
speed_control = serial
[toolchanger]
drive = serial
com_port = 1
tool_in_chuck = 1
[carousel]
pockets = 8
steps_per_turn = 1600
station = 0 0 3
[tool 1]
length = 2
[tool 2]
length = 2
pocket = 4
[io_controller]
com_port = 2
coolant_output = 3
)";

bool protocolByte(char c) {
    namespace protocol = vantor::serial_protocol;
    return c == protocol::kAcknowledge || c == protocol::kCompleted || c == protocol::kFailed ||
           c == protocol::kYes || c == protocol::kNo ||
           protocol::kHandshakeWord.find(c) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const MachineDescription machine = parseMachineFile(
        kMachine, "fuzz.ini", [](const std::string&) { return std::vector<Triangle>{}; });
    SimulatedCard card(machine, std::make_shared<VirtualTimebase>());
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (input.size() >= 2) {
        const auto control = static_cast<unsigned char>(input[0]);
        const std::size_t length =
            std::min<std::size_t>(static_cast<unsigned char>(input[1]) % 64, input.size() - 2);
        card.runFor((control >> 1) * 0.02);
        const std::string reply = card.serialExchange(1 + (control & 1), input.substr(2, length));
        for (char c : reply)
            if (!protocolByte(c)) std::abort();
        input.remove_prefix(2 + length);
    }
    (void)describe(card.snapshot());
    return 0;
}
