#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/machine_description.h"
#include "sim/triangle_mesh.h"

namespace vantor::sim {

// The virtual machine file in the program folder, beside the driver library.
inline constexpr const char* kMachineFileName = "vantorpnp-machine.ini";

// Reads a part's triangles for a [mesh] section; throws SimFileError.
using StlLoader = std::function<std::vector<Triangle>(const std::string& file)>;

// Reads the machine file's text strictly: an unknown section or key, a repeated key, a value
// that is not what the key takes or lies outside its sensible range, a missing required key, or
// two parts of the machine wired onto the same input all throw SimFileError naming `fileName`
// and the line.
MachineDescription parseMachineFile(std::string_view text, const std::string& fileName,
                                    const StlLoader& loadStl);

// Reads the file at `path`; STL files named in it are found relative to its folder.
MachineDescription readMachineFile(const std::filesystem::path& path);

}  // namespace vantor::sim
