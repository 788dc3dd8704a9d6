#pragma once

#include <filesystem>
#include <string>

#include "preprocessor/machine_settings.h"

namespace vantor::preview {

// The machine a program is read for, and where its settings came from.
struct PreviewSettings {
    MachineSettings machine;
    std::string source;  // "default.cfg", "ziridiv.cfg" or a generic machine
    bool metric() const { return machine.metricUnits.value_or(false); }
};

// The settings of the machine in `programFolder`: its configuration ("default.cfg", read only,
// never changed), else the preprocessor's last settings ("ziridiv.cfg"), else a generic inch
// machine so that a program can still be looked at.
PreviewSettings loadPreviewSettings(const std::filesystem::path& programFolder);

// A generic inch machine: 10000 counts per inch on X, Y and Z.
MachineSettings genericMachine();

}  // namespace vantor::preview
