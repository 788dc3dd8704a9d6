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
    // A plate scanned on a grid of X 0..3 and Y 0..2 at 1 in ("PLATE.TXT", tilted and bowed:
    // Z 0.1000 at X0 Y0 up to 0.1800 at X3 Y2) and a rectangle engraved on it ("plate.nc"),
    // levelled with the scan into "plate-levelled.nc", whose path is returned.
    std::filesystem::path writeLevelledPlate() const;
};

// The plate's height at a node of its scan.
double plateHeight(int x, int y);

}  // namespace vantor::test
