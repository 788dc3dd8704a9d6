#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_store.h"
#include "core/event_log.h"
#include "core/run_state.h"
#include "motion/axis_motion.h"
#include "motion/machine_coordinates.h"
#include "motion/motion_chips.h"
#include "platform/clock.h"
#include "platform/outcome.h"
#include "toolchanger/tool_table.h"

namespace vantor {

// What "recover.dat" carries from one run of the program to the next.
struct RecoveryRecord {
    std::array<double, 4> positions{};  // each chip's desired position at exit, in units
    std::array<double, 4> homeReference{};
    std::array<double, 4> workOrigin{};
    std::array<bool, 4> homed{};
    int currentTool = 0;
    std::array<float, 4> travelLimitLow{};
    std::array<float, 4> travelLimitHigh{};
};

// The file's 27 lines, each ending in CR LF: positions, home references, work origins, homed
// flags (1/0), tool, travel minima and maxima, then the program's path and the last run's
// percentage (written, never read back). Numbers are written so that they read back exactly.
std::string formatRecoveryFile(const RecoveryRecord& record, std::string_view programPath,
                               double lastRunPercent);

// Lines 1..25 read back (blanks around a number are skipped); nothing when the text is empty,
// short, or has a line that is not a finite number, or a tool that cannot be in the chuck.
std::optional<RecoveryRecord> parseRecoveryFile(std::string_view text);

// What origin recovery reads and restores.
struct OriginRecoveryParts {
    const ConfigStore& configStore;
    const EventLog& log;
    Clock& clock;
    MotionChips& chips;
    AxisMotion& motion;
    MachineCoordinates& coordinates;
    ToolTable& tools;
    const RunState& run;  // the chosen program and the last run's percentage
    std::filesystem::path programFolder;
};

// Origin recovery: at exit, where the machine was, so that the next start can skip homing; at
// start, that record taken back only when the controller still holds the same positions (its
// chips keep their counters while the PC program restarts; a controller switched off or reset
// does not). Only with the setup's "Restore Origin && Home after restart".
class OriginRecovery {
  public:
    static constexpr const char* kFileName = "recover.dat";
    // A saved position may differ from the chip's by this many encoder counts.
    static constexpr double kToleranceCounts = 10;
    // Twenty-seven short lines; anything much larger is not a record of ours.
    static constexpr std::size_t kLargestFileBytes = 64 * 1024;
    // A position read slower than this at exit means the controller cannot be trusted.
    static constexpr double kSlowReadSeconds = 1;

    explicit OriginRecovery(OriginRecoveryParts parts) : p_(std::move(parts)) {}

    // Start-up, before the controller is initialised: reads the file and checks it against the
    // chips' positions. True when the origin can be restored ("no origin recover" or "origin
    // recover out of range" in the log otherwise).
    bool restoreOrigin();
    // Start-up, after the controller was initialised keeping its positions: logs "origin
    // recovered" and takes over the home references, work origin, homed flags, the tool in the
    // chuck and the travel limits read by restoreOrigin.
    void takeOverRestoredOrigin();
    // Start-up, once the controller has been initialised: from now on an exit describes this
    // run. An exit before (a refused start) leaves the previous run's file alone.
    void arm() { armed_ = true; }

    // Exit: writes the file (empty when not every axis is homed, a chip was reset since the
    // controller was set up, or a chip is too slow to read).
    void saveAtExit();
    // Exit after the machine's units or axis scales changed in this run: the positions would be
    // read in the new units and the references, origin and limits were taken in the old ones,
    // so no record is kept and the next start homes afresh.
    void discardAtExit();

  private:
    std::string path() const;
    Outcome writeFile(std::string_view content);
    // Empties the file, or removes it when even that fails: no earlier record survives.
    void forgetRecord();
    const MachineConfig& config() const { return p_.configStore.config; }

    OriginRecoveryParts p_;
    std::optional<RecoveryRecord> read_;
    bool armed_ = false;
};

}  // namespace vantor
