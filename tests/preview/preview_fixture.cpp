/*
 * Provides the shared test program and a temporary machine folder for the preview tests. The
 * constructor writes a machine configuration through ConfigStore and writes ziridiv.cfg from the
 * same config. settings() parses that config's ziridiv text, so it does not depend on the files
 * staying in the folder. writeLevelledPlate writes a scan and a program and runs the leveller on
 * them.
 */
#include "tests/preview/preview_fixture.h"

#include <cstdio>
#include <stdexcept>

#include "config/config_store.h"
#include "preprocessor/program_levelling.h"
#include "program_files/ziridiv_config.h"
#include "testing/scripted_operator.h"
#include "testing/virtual_clock.h"

namespace vantor::test {

// Other tests rely on this program: a 1.5 s dwell from G4 P1.5, extents X -1 to 4 and Z -0.5 to
// 0.5, a helix about (3.5, 1) and a G18 half circle that dips to Z -0.5.
const char* const kShowcaseProgram =
    "(bracket with a pocket and a helix)\n"
    "G20 G90 G17 G64\n"
    "G0 X0 Y0 Z0.5\n"
    "M3 S12000\n"
    "G1 Z-0.1 F20\n"
    "G1 X2 F40\n"
    "G2 X2 Y2 I0 J1\n"
    "G1 X0\n"
    "G3 X0 Y0 R1\n"
    "G0 Z0.5\n"
    "G0 X3 Y1\n"
    "G1 Z0 F20\n"
    "G2 X3 Y1 Z-0.3 I0.5 J0 F30\n"
    "G1 X3.2\n"
    "G4 P1.5\n"
    "G0 Z0.5\n"
    "G18\n"
    "G0 X0 Y3 Z0\n"
    "G2 X1 Z0 I0.5 K0 F30\n"
    "G0 Z0.5\n"
    "M5\n"
    "M30\n";

PreviewFolder::PreviewFolder(bool swapXY) {
    VirtualClock clock;
    // ConfigStore is driven by a scripted operator over a virtual clock, so no real time or input
    // is involved.
    ScriptedOperator quiet(clock);
    ConfigStore store(folder.path(), quiet);
    store.applyMachinePreset(2);
    store.config.swapXY = swapXY;
    store.saveConfig();
    // The config is copied only after it is saved, so it matches default.cfg.
    config = store.config;
    // Without it every test would read some other machine's settings.
    if (const Outcome written = writeZiridivConfig(folder.path(), config); written.failed())
        throw std::runtime_error(written.reason());
}

std::filesystem::path PreviewFolder::writeProgram(const std::string& name,
                                                  const std::string& text) const {
    const std::filesystem::path path = folder / name;
    writeText(path, text);
    return path;
}

MachineSettings PreviewFolder::settings() const {
    return parseMachineSettings(ziridivConfigText(config));
}

// The constant 0.01125 cancels the bow at X 0 and X 3, where (x-1.5)^2 = 2.25. So (0,0) gives
// 0.1000 and (3,2) gives 0.1 + 0.06 + 0.02 = 0.1800.
double plateHeight(int x, int y) {
    return 0.1 + 0.02 * x + 0.01 * y - 0.005 * (x - 1.5) * (x - 1.5) + 0.01125;
}

std::filesystem::path PreviewFolder::writeLevelledPlate() const {
    std::string scan;
    for (int y = 0; y <= 2; ++y)
        for (int x = 0; x <= 3; ++x) {
            char line[64];
            // Each line is one node as "x,y,z" with four decimals and CRLF, written row by row
            // with Y outermost.
            std::snprintf(line, sizeof line, "%d.0,%d.0,%.4f\r\n", x, y, plateHeight(x, y));
            scan += line;
        }
    writeText(folder / "PLATE.TXT", scan);
    // A rectangle from (0.5, 0.5) to (2.5, 1.5) cut 0.005 deep, lying inside the scanned grid.
    writeProgram("plate.nc",
                 "G0 X0.5 Y0.5 Z0.5\nG1 Z-0.005 F10\nX2.5\nY1.5\nX0.5\nY0.5\nG0 Z0.5\nM30\n");
    const std::filesystem::path levelled = folder / "plate-levelled.nc";
    const LevelOutcome outcome =
        levelProgramFile(folder / "PLATE.TXT", folder / "plate.nc", levelled, {});
    if (outcome.exitCode != kPreprocessOk) throw std::runtime_error(outcome.message);
    return levelled;
}

}  // namespace vantor::test
