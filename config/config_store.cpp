/*
 * Loads, saves and swaps the two-record configuration file, and reads such a file for tools that
 * run without the program. Loading removes stale temporaries and checks that the file exists and
 * is long enough. It then decodes record 1, applies the load fix-ups and checks plausibility. A
 * missing or refused file leads to first-time setup, which writes a fresh file through a machine
 * preset and saveConfig. Saving derives record 2 from record 1 and replaces the whole file through
 * replaceFileContents. Every read goes through readFile and loads the entire file.
 */
#include "config/config_store.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>

#include "config/config_plausibility.h"
#include "config/config_record.h"
#include "config/legacy_config.h"
#include "config/machine_presets.h"
#include "config/unit_conversion.h"
#include "platform/atomic_file.h"
#include "platform/file_keep.h"
#include "platform/small_file.h"
#include "platform/temporary_files.h"

namespace vantor {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Record `index` of the file, so index 1 starts at byte 12426. The caller must have made sure the
// file holds (index + 1) × 12426 bytes.
std::span<const std::uint8_t, kConfigRecordSize> recordAt(const Bytes& file, std::size_t index) {
    return std::span<const std::uint8_t, kConfigRecordSize>(file.data() + index * kConfigRecordSize,
                                                            kConfigRecordSize);
}

}  // namespace

ConfigStore::ConfigStore(std::filesystem::path programFolder, OperatorInterface& operatorInterface)
    : programFolder_(std::move(programFolder)), operator_(operatorInterface) {}

std::vector<std::uint8_t> ConfigStore::readFile() const {
    std::ifstream in(filePath(), std::ios::binary);
    if (!in)
        throw ConfigFileError("Cannot open " + filePath().string() + ": " + std::strerror(errno));
    // The whole file, including anything after the two records.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ConfigFileError("Cannot read " + filePath().string());
    return bytes;
}

void ConfigStore::writeFile(const std::vector<std::uint8_t>& bytes) const {
    // replaceFileContents reports failure as an Outcome; it is turned into ConfigFileError here.
    const Outcome written = replaceFileContents(filePath(), bytes);
    if (written.failed())
        throw ConfigFileError("The configuration was not saved. " + written.reason());
}

void ConfigStore::loadConfig() {
    // Saves that were killed half way left their temporaries; the file itself is whole.
    removeStaleTemporaries(filePath());
    // file_size reports problems through `error` instead of throwing. Only a file that does not
    // exist goes straight to setup, so an entry that exists but cannot be read is never
    // overwritten.
    std::error_code error;
    const auto size = std::filesystem::file_size(filePath(), error);
    if (error == std::errc::no_such_file_or_directory) {
        runFirstTimeSetup();
    } else if (error || !std::filesystem::is_regular_file(filePath(), error)) {
        // There, but not a file that can be read: nothing is replaced.
        throw ConfigFileError("Cannot read " + filePath().string() + ": " +
                              (error ? error.message() : "not a file"));
    } else if (size < kMinimumUsableSize) {
        // A file without record 2 is unusable, but it may be all that is left of the machine's
        // settings: it is kept, never overwritten.
        offerFirstTimeSetup("it is too short to hold a configuration (" + std::to_string(size) +
                            " bytes; a complete file has " + std::to_string(kConfigFileSize) + ")");
    }

    // Also reached after first-time setup has saved a fresh file, so record 1 is always read back
    // from disk.
    MachineConfig loaded = readRecordOne();
    if (const auto implausible = findImplausibleValues(loaded); !implausible.empty()) {
        // Values no machine can have: the file is damaged. Nothing may be driven with it.
        offerFirstTimeSetup(implausible.front().describe());
        // Setup has written a new file, which is read and judged again. A second refusal throws
        // instead of asking again, so the operator is never asked in a loop.
        loaded = readRecordOne();
        if (const auto still = findImplausibleValues(loaded); !still.empty())
            throw ConfigFileError("The new configuration cannot be used either: " +
                                  still.front().describe());
    }
    // `config` is assigned only after the record has passed every check, so each throw above
    // leaves the previous configuration in place.
    config = loaded;
    // The axis tables follow config.swapXY, so they must be rebuilt after every assignment of
    // `config`.
    rebuildAxisTables();
}

MachineConfig ConfigStore::readRecordOne() const {
    const Bytes file = readFile();
    // Guards recordAt, because the file is read again here and may differ from what loadConfig
    // measured.
    if (file.size() < kConfigRecordSize)
        throw ConfigFileError(filePath().string() + " is too short to hold a configuration");
    MachineConfig loaded = decodeConfigRecord(recordAt(file, 0));
    applyLoadFixups(loaded);
    return loaded;
}

void ConfigStore::runFirstTimeSetup() {
    int preset = operator_.chooseMachinePreset();
    // Any answer outside kFirstMachinePreset..kLastMachinePreset, such as 0, falls back to preset
    // 2.
    if (preset < kFirstMachinePreset || preset > kLastMachinePreset) preset = 2;
    applyMachinePreset(preset);
}

void ConfigStore::offerFirstTimeSetup(const std::string& problem) {
    const std::string refusal =
        "The configuration file " + filePath().string() + " cannot be used: " + problem + ".";
    const SystemAnswer answer = operator_.systemMessageBox(
        {.title = kDialogTitle,
         .text = refusal + "\r\n\r\nRun first-time setup now? The file is kept as " +
                 kDamagedFileName + ".",
         .icon = SystemIcon::Warning,
         .buttons = SystemButtons::YesNo,
         .defaultAnswer = SystemAnswer::No});
    // No is the default answer, so the dialog ends in a refusal unless the operator chooses Yes.
    if (answer != SystemAnswer::Yes) throw ConfigFileError(refusal);
    std::filesystem::path keptAs;
    // The file is kept aside before setup overwrites it. If keeping it fails, setup does not run
    // and the file stays where it was.
    const Outcome kept = keepFileAside(filePath(), kDamagedFileName, keptAs);
    if (kept.failed())
        throw ConfigFileError(refusal + " It could not be kept aside: " + kept.reason());
    operator_.systemMessageBox(
        {.title = kDialogTitle,
         .text = "The unusable configuration file was kept as " + keptAs.string() + ".",
         .icon = SystemIcon::Information});
    runFirstTimeSetup();
}

void ConfigStore::saveConfig() {
    const ConfigRecordBytes record1 = encodeConfigRecord(config);
    // Record 2 is converted from record 1 as stored, not from memory.
    MachineConfig other = decodeConfigRecord(record1);
    // convertRecordUnits is told which unit system record 1 is in, and the copy's flag is then
    // flipped. The two records therefore always carry opposite metricUnits values.
    convertRecordUnits(other, config.metricUnits);
    other.metricUnits = !config.metricUnits;
    const ConfigRecordBytes record2 = encodeConfigRecord(other);

    Bytes file(kConfigFileSize);
    std::copy(record1.begin(), record1.end(), file.begin());
    std::copy(record2.begin(), record2.end(), file.begin() + kConfigRecordSize);
    // Whatever follows the two records in an existing file is carried along.
    std::error_code error;
    // On error, file_size returns the largest uintmax_t, so the `!error` test keeps a missing file
    // from leading to a read.
    if (std::filesystem::file_size(filePath(), error) > kConfigFileSize && !error) {
        const Bytes old = readFile();
        // Checked again because readFile reads the file afresh.
        if (old.size() > kConfigFileSize)
            file.insert(file.end(), old.begin() + kConfigFileSize, old.end());
    }
    writeFile(file);
}

void ConfigStore::swapUnitRecords() {
    Bytes file = readFile();
    if (file.size() < kConfigFileSize)
        throw ConfigFileError(filePath().string() + " holds no second record to switch units to");
    // Record 2 becomes the live configuration exactly as it is stored in the file.
    config = decodeConfigRecord(recordAt(file, 1));
    rebuildAxisTables();
    // Exchanges the two 12426-byte halves in place; any bytes after record 2 stay where they are.
    std::swap_ranges(file.begin(), file.begin() + kConfigRecordSize,
                     file.begin() + kConfigRecordSize);
    writeFile(file);
}

bool ConfigStore::convertLegacyConfig() {
    std::error_code error;
    const auto size = std::filesystem::file_size(filePath(), error);
    // Only a file of exactly kLegacyFileSize is converted. The length is checked again after
    // reading, since the file may have changed after file_size measured it.
    if (error || size != kLegacyFileSize) return false;
    const Bytes file = readFile();
    if (file.size() != kLegacyFileSize) return false;
    // The legacy record fills the in-memory `config`, and saveConfig then writes both records in
    // the current layout over the legacy file.
    applyLegacyRecord(
        std::span<const std::uint8_t, kLegacyRecordSize>(file.data(), kLegacyRecordSize), config);
    saveConfig();
    return true;
}

bool ConfigStore::applyMachinePreset(int preset) {
    // An unknown preset returns before saving, so neither `config` on disk nor the file changes.
    if (!fillMachinePreset(config, preset, programFolder_.string())) return false;
    saveConfig();
    return true;
}

MachineConfig readConfigFile(const std::filesystem::path& path) {
    // Two records and whatever a later version adds; a file far larger is not a configuration.
    constexpr std::size_t kLargestConfigFile = std::size_t{16} << 20;
    std::string text;
    const Outcome read = readSmallFile(path, kLargestConfigFile, text);
    if (read.failed()) throw ConfigFileError("Cannot read " + path.string() + ": " + read.reason());
    const Bytes file(text.begin(), text.end());
    MachineConfig config;
    // Tested first because a legacy file is shorter than kMinimumUsableSize and would otherwise
    // fall into the refusal below.
    if (file.size() == kLegacyFileSize) {
        applyLegacyRecord(
            std::span<const std::uint8_t, kLegacyRecordSize>(file.data(), kLegacyRecordSize),
            config);
        config = decodeConfigRecord(encodeConfigRecord(config));  // as saved, then loaded
    } else if (file.size() >= ConfigStore::kMinimumUsableSize) {
        config = decodeConfigRecord(recordAt(file, 0));
    } else {
        throw ConfigFileError(path.string() + " holds no configuration (" +
                              std::to_string(file.size()) + " bytes)");
    }
    applyLoadFixups(config);
    return config;
}

void applyLoadFixups(MachineConfig& c) {
    // A stored rpm of 0 takes the spindle's minRpm, for example 0 with a minimum of 1000 becomes
    // 1000.
    if (c.spindle.rpm == 0) c.spindle.rpm = c.spindle.minRpm;
    c.kernelPriorityForJog = true;
    // Entry 0 of the tool XY offsets and of the tool length offsets is forced to zero on every
    // load.
    c.toolXYOffsets[0] = {};
    c.tools[0].lengthOffset = 0;
    // Only a magnitude above 500 is replaced: -600 becomes 0.375, while 500 stays.
    if (std::fabs(c.touchPadThickness) > 500) c.touchPadThickness = 0.375f;
    // These two checks hold the timeout to 1..200: 0 becomes 60, 250 becomes 200, and 150 stays.
    if (c.probeReleaseTimeout < 1) c.probeReleaseTimeout = 60;
    if (c.probeReleaseTimeout > 200) c.probeReleaseTimeout = 200;
}

}  // namespace vantor
