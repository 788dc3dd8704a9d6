#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/outcome.h"
#include "sim/control_channel.h"
#include "sim/machine_description.h"
#include "sim/pty_serial_server.h"
#include "sim/simulated_card.h"
#include "sim/timebase.h"

namespace vantor::sim {

// The state file beside the machine file: what a powered controller keeps while the program is
// closed (chip registers, where the axes and tools are).
inline constexpr const char* kStateFileName = "vantorpnp-state.ini";

// Environment variables a test or script may set before the program loads the library (the
// program itself never sets them):
//   VANTORPNP_TIME=virtual|real   overrides the machine file's `time`
//   VANTORPNP_FOLDER=<folder>     where the machine file, state file and control socket are,
//                                 instead of the library's own folder
inline constexpr const char* kTimeVariable = "VANTORPNP_TIME";
inline constexpr const char* kFolderVariable = "VANTORPNP_FOLDER";

// What the driver library's C entry points do, for one simulated card: opening it from the
// machine file, restoring and saving its state, serving the control socket and the serial
// devices' pseudo-terminals, and the program's clock. The library holds exactly one of these for
// its process (see driver_entry_points.cpp); tests may make their own.
class DriverSession {
  public:
    struct Settings {
        std::filesystem::path folder;          // machine file, state file, control socket
        std::optional<TimeMode> timeOverride;  // from VANTORPNP_TIME
        bool controlSocket = true;
    };
    // Reads the environment variables above; `libraryFolder` is the default folder.
    static Settings settingsFromEnvironment(const std::filesystem::path& libraryFolder);

    explicit DriverSession(Settings settings);
    // Saves the state of a card still open, as a controller keeps its counters when the
    // program ends without closing it.
    ~DriverSession();
    DriverSession(const DriverSession&) = delete;
    DriverSession& operator=(const DriverSession&) = delete;

    // 0: the card is open. Otherwise lastError() says why.
    std::int16_t setup();
    // Saves the state and closes. Non-zero when the card was not open or saving failed.
    std::int16_t close();
    const std::string& lastError() const { return lastError_; }

    std::int32_t readPci(int reg);
    void writePci(int reg, int value);
    std::int32_t readIsa(int port);
    void writeIsa(int port, int value);
    void setupChips(int axisMask, const std::array<int, 4>& chipOffsets, int timerOffset);
    std::int32_t doPoints(const std::array<std::int32_t, 4>& targets);
    // Works whether or not the card is open: the program takes all its time from here.
    double monotonicSeconds();
    // The program gives the processor away: `seconds` of the card's time pass (at once in
    // virtual time, sleeping in real time), then waiting serial bytes and control commands are
    // served. Like the clock, it works whether or not the card is open.
    void yieldFor(double seconds);

    SimulatedCard* card() { return card_.get(); }
    bool virtualTime() const { return timebase_->isVirtual(); }
    // Things worth knowing that are not failures (a state file that could not be used, a
    // control socket that could not be made); "status" shows them.
    const std::vector<std::string>& notes() const { return notes_; }
    std::filesystem::path statePath() const { return settings_.folder / kStateFileName; }
    std::filesystem::path socketPath() const { return settings_.folder / kControlSocketName; }

  private:
    void open();
    void restoreState();
    void afterCall();
    void openSerialPorts();
    // `released`: the host closed the card; otherwise it is in use, or its host ended without
    // closing it, which the card's watchdog notices at the next setup.
    Outcome saveState(bool released);

    Settings settings_;
    std::optional<MachineDescription> machine_;
    std::string machineError_;
    std::shared_ptr<Timebase> timebase_;
    std::unique_ptr<SimulatedCard> card_;
    std::unique_ptr<ControlServer> control_;
    SimTime lastControlPoll_ = 0;
    std::vector<std::unique_ptr<PtySerialServer>> serialPorts_;  // one per serial device
    SimTime lastSerialPoll_ = 0;
    int ownerProcess_;  // a forked child that exits must not save or close the parent's card
    std::string lastError_;
    std::vector<std::string> notes_;
};

}  // namespace vantor::sim
