#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/axis_letters.h"
#include "config/machine_config.h"
#include "platform/operator_interface.h"

namespace vantor {

// A configuration file that cannot be read or written. The program cannot run without its
// configuration, so the shell reports this to the operator and ends.
class ConfigFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Owns the process's one MachineConfig and its file "default.cfg" in the program folder.
// Every part of the program reads and assigns `config` directly; only saveConfig makes a change
// persistent. Each operation opens, uses and closes the file.
class ConfigStore {
  public:
    static constexpr const char* kFileName = "default.cfg";
    // A file shorter than this has no usable record 2 and is refused.
    static constexpr std::uintmax_t kMinimumUsableSize = 24000;
    // What an unusable file is kept as before first-time setup writes a new one.
    static constexpr const char* kDamagedFileName = "default.cfg.bad";

    ConfigStore(std::filesystem::path programFolder, OperatorInterface& operatorInterface);

    MachineConfig config;
    AxisTables axes;  // axisLetters / axisSigns, derived from config.swapXY

    // Makes sure a usable file exists, reads record 1 into `config`, applies the load fix-ups
    // and rebuilds the axis tables. A missing file runs first-time setup. A file too short to
    // hold both records, or a record with values no machine can have (config_plausibility.h),
    // is refused with the reason (the field and its value); the operator may then run
    // first-time setup, which first keeps the refused file as "default.cfg.bad" (an earlier one
    // is never replaced). Refused and not replaced: throws ConfigFileError, `config` unchanged.
    void loadConfig();

    // Writes `config` as record 1 and its conversion to the other unit system as record 2.
    // The file on disk is replaced whole; a failed save leaves the previous file as it was.
    void saveConfig();

    // The unit switch: record 2 becomes the live record and is written as record 1, the old
    // record 1 becomes record 2, byte for byte. The caller then ends the program.
    void swapUnitRecords();

    // Converts a file of the previous 6100-byte layout into the current one. Any other length
    // (or no file) is left alone; returns whether a conversion took place.
    bool convertLegacyConfig();

    // Fills `config` with a machine family's defaults (preset 1..5) and saves. Returns false
    // for an unknown preset, changing nothing.
    bool applyMachinePreset(int preset);

    void rebuildAxisTables() { axes = axisTablesFor(config.swapXY); }

    const std::filesystem::path& programFolder() const { return programFolder_; }
    std::filesystem::path filePath() const { return programFolder_ / kFileName; }

  private:
    static constexpr const char* kDialogTitle = "Configuration";

    std::vector<std::uint8_t> readFile() const;
    MachineConfig readRecordOne() const;
    void runFirstTimeSetup();
    // Says why the file cannot be used and asks whether to run first-time setup; on yes keeps
    // the file aside and runs it, else throws ConfigFileError with the reason.
    void offerFirstTimeSetup(const std::string& problem);
    void writeFile(const std::vector<std::uint8_t>& bytes) const;

    std::filesystem::path programFolder_;
    OperatorInterface& operator_;
};

// The configuration a program folder's file holds, as the program would load it at start:
// record 1 (a file of the previous layout converted as start-up converts it) with the load
// fix-ups. For the tools that work without the program (vantor-pp --settings-from); nothing is
// written. Throws ConfigFileError saying why the file cannot be used.
MachineConfig readConfigFile(const std::filesystem::path& path);

// The repairs applied to a freshly loaded record (they reach the file with the next save):
// rpm 0 takes the minimum rpm, jog priority on, tool 0 never offsets, an absurd touch pad
// thickness becomes 0.375, the probe release timeout is held to 1..200 (below 1 means unset: 60).
void applyLoadFixups(MachineConfig& config);

}  // namespace vantor
