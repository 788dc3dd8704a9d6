#pragma once

#include <filesystem>
#include <string>

#include "config/machine_config.h"
#include "platform/outcome.h"

namespace vantor {

// The text of "ziridiv.cfg" (run/ziridiv_format.h) for the configuration as it is now.
std::string ziridivConfigText(const MachineConfig& config);

// Writes "ziridiv.cfg" whole into the program folder.
[[nodiscard]] Outcome writeZiridivConfig(const std::filesystem::path& programFolder,
                                         const MachineConfig& config);

}  // namespace vantor
