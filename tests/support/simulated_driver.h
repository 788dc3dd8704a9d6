#pragma once

#include <cstdlib>
#include <filesystem>

#include "sim/machine_file_reader.h"

namespace vantor::test {

// The machine file shipped with the program (a "KR Series" router), in virtual time, so that every
// wait of the program costs simulated time only.
inline sim::MachineDescription defaultTestMachine() {
    const char* source = std::getenv("VANTOR_SOURCE_DIR");
    const std::filesystem::path folder = source != nullptr ? source : VANTOR_SOURCE_DIR_FALLBACK;
    sim::MachineDescription machine =
        sim::readMachineFile(folder / "sim" / "vantorpnp-machine.ini");
    machine.time = sim::TimeMode::Virtual;
    return machine;
}

}  // namespace vantor::test
