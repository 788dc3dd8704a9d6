/*
 * Picks the machine settings that a program preview uses, trying three sources in turn. The first
 * is the machine's binary configuration record in the program folder, decoded and turned into
 * settings text for the parser. The second is readMachineSettings on the folder, and the last is a
 * fixed generic machine. The returned source string tells the window which source was used.
 */
#include "preview/preview_settings.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "config/config_record.h"
#include "config/config_store.h"
#include "program_files/ziridiv_config.h"

namespace vantor::preview {

namespace {

std::optional<MachineSettings> fromConfiguration(const std::filesystem::path& folder) {
    std::ifstream in(folder / ConfigStore::kFileName, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes(kConfigRecordSize);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than one whole record counts as no configuration, so it falls through to the
    // next source instead of decoding part of a record.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
    const MachineConfig config =
        decodeConfigRecord(std::span<const std::uint8_t, kConfigRecordSize>(bytes));
    try {
        return parseMachineSettings(ziridivConfigText(config));
    } catch (const std::exception&) {
        return std::nullopt;  // a configuration no machine has: try the other sources
    }
}

}  // namespace

MachineSettings genericMachine() {
    MachineSettings m;
    m.programAxisScale = {10000, 10000, 10000, 0};
    m.rapidSpeed = 200;
    m.cutSpeed = 60;
    m.plungeSpeed = 30;
    m.cutAccel = 10;
    m.rapidAccel = 10;
    m.metricUnits = false;
    return m;
}

PreviewSettings loadPreviewSettings(const std::filesystem::path& programFolder) {
    if (auto machine = fromConfiguration(programFolder))
        return {*machine, std::string(ConfigStore::kFileName)};
    try {
        // Any exception here, including a missing file, ends in the generic machine, so loading
        // the settings always yields something to preview with.
        return {readMachineSettings(programFolder), "ziridiv.cfg"};
    } catch (const std::exception&) {
        return {genericMachine(), "a generic inch machine (no settings found)"};
    }
}

}  // namespace vantor::preview
