#pragma once

#include <filesystem>
#include <string>

#include "config/machine_config.h"
#include "preprocessor/machine_settings.h"
#include "tests/support/temp_folder.h"

namespace vantor::test {

// A program with rapids, lines, arcs in two planes and a helix, in inches.
extern const char* const kShowcaseProgram;

// A program folder with a machine's configuration ("default.cfg" of a KR Series machine with
// `swapXY` as asked) and "ziridiv.cfg" written from it.
struct PreviewFolder {
    TempFolder folder;
    MachineConfig config;

    explicit PreviewFolder(bool swapXY = false);
    std::filesystem::path writeProgram(const std::string& name, const std::string& text) const;
    MachineSettings settings() const;
};

}  // namespace vantor::test
