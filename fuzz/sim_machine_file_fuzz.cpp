// Any bytes as the virtual machine file: the reader either describes a machine or throws its
// file error, and a machine it accepts can be built into a card that runs. A [mesh] section gets
// a fixed small part instead of reading a file.
#include <cstdint>
#include <memory>
#include <string>

#include "sim/file_error.h"
#include "sim/machine_file_reader.h"
#include "sim/simulated_card.h"
#include "sim/timebase.h"

using namespace vantor::sim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    MachineDescription machine;
    try {
        machine = parseMachineFile(text, "fuzz.ini", [](const std::string&) {
            return std::vector<Triangle>{{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 1}}};
        });
    } catch (const SimFileError&) {
        return 0;
    }
    SimulatedCard card(std::move(machine), std::make_shared<VirtualTimebase>());
    for (int reg = 0; reg < 16; ++reg)
        card.readRegister(reg);
    card.writeRegister(14, 0x07);
    card.writeRegister(15, 0xFF);
    card.runFor(0.01);
    (void)describe(card.snapshot());
    return 0;
}
