#include "sim/driver_session.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/atomic_file.h"
#include "platform/small_file.h"
#include "sim/control_commands.h"
#include "sim/file_error.h"
#include "sim/machine_file_reader.h"
#include "sim/state_record.h"

namespace vantor::sim {

namespace {

// The control socket is looked at this often (simulated time) while the program uses the card.
constexpr SimTime kControlPollInterval = 10 * kMillisecond;
// In the state file: 1 when the host closed the card, 0 while it is in use (and so after a host
// that died with it open).
constexpr const char* kReleasedKey = "card.host_released";
// The serial devices' terminals are served about as often as a byte takes at 9600 baud, so a
// device answers within a byte's time of the program's command.
constexpr SimTime kSerialPollInterval = 500 * kMicrosecond;

std::optional<TimeMode> timeModeNamed(const char* text) {
    if (text == nullptr) return std::nullopt;
    const std::string value = text;
    if (value == "virtual") return TimeMode::Virtual;
    if (value == "real") return TimeMode::Real;
    return std::nullopt;
}

}  // namespace

DriverSession::Settings DriverSession::settingsFromEnvironment(
    const std::filesystem::path& libraryFolder) {
    Settings settings;
    const char* folder = std::getenv(kFolderVariable);
    settings.folder =
        folder != nullptr && *folder != '\0' ? std::filesystem::path(folder) : libraryFolder;
    settings.timeOverride = timeModeNamed(std::getenv(kTimeVariable));
    return settings;
}

DriverSession::DriverSession(Settings settings)
    : settings_(std::move(settings)), ownerProcess_(::getpid()) {
    // The machine file is read at once: its `time` decides the clock the program gets, and the
    // program may read the clock before it opens the card.
    try {
        machine_ = readMachineFile(settings_.folder / kMachineFileName);
    } catch (const SimFileError& e) {
        machineError_ = e.what();
    } catch (const std::exception& e) {
        // Whatever else goes wrong (no memory for a huge mesh) is a failed setup too; nothing
        // may escape into the program through the library's entry points.
        machineError_ = (settings_.folder / kMachineFileName).string() +
                        ": cannot build the virtual machine: " + e.what();
    }
    const TimeMode mode =
        settings_.timeOverride.value_or(machine_ ? machine_->time : TimeMode::Real);
    if (mode == TimeMode::Virtual)
        timebase_ = std::make_shared<VirtualTimebase>();
    else
        timebase_ = std::make_shared<RealTimebase>();
}

DriverSession::~DriverSession() {
    // The process ends with the card still open: the counters are kept, and the host is gone
    // without releasing the card.
    // Nobody is left to tell when this save fails: the next setup then starts the card afresh.
    if (card_ && ::getpid() == ownerProcess_) (void)saveState(false);
}

std::int16_t DriverSession::setup() {
    if (card_) return 0;
    if (!machine_) {
        lastError_ = machineError_;
        return 1;
    }
    try {
        open();
    } catch (const std::exception& e) {
        control_.reset();
        serialPorts_.clear();
        card_.reset();
        lastError_ = std::string("cannot open the simulated card: ") + e.what();
        return 1;
    }
    return 0;
}

void DriverSession::open() {
    card_ = std::make_unique<SimulatedCard>(*machine_, timebase_);
    restoreState();
    // Marked in use at once: should this process die without closing the card (killed, a
    // segmentation fault), the next setup finds the mark and the outputs off.
    const Outcome marked = saveState(false);
    if (marked.failed()) notes_.push_back("cannot mark the card in use: " + marked.reason());
    if (settings_.controlSocket) {
        try {
            control_ =
                std::make_unique<ControlServer>(socketPath(), [this](const std::string& line) {
                    std::string reply = runControlCommand(*card_, line);
                    if (line.rfind("status", 0) == 0 && reply.rfind("ok", 0) == 0)
                        for (const std::string& note : notes_)
                            reply += "note = " + note + "\n";
                    return reply;
                });
        } catch (const std::runtime_error& e) {
            notes_.push_back(std::string("no control socket: ") + e.what());
        }
    }
    lastControlPoll_ = card_->now();
    openSerialPorts();
}

void DriverSession::restoreState() {
    const std::filesystem::path state = statePath();
    std::error_code error;
    if (!std::filesystem::exists(state, error)) return;
    constexpr std::size_t kLargestStateFile = 1 << 20;
    std::string text;
    const Outcome read = readSmallFile(state, kLargestStateFile, text);
    try {
        if (read.failed()) throw StateRecordError(state.string() + ": " + read.reason());
        const StateRecord record = StateRecord::fromText(text, state.string());
        const bool hostDied = record.has(kReleasedKey) && !record.flag(kReleasedKey);
        card_->restore(record);
        if (hostDied) {
            card_->hostLost();
            notes_.push_back(
                "the previous program ended without closing the card; its watchdog switched "
                "every output off");
        }
    } catch (const StateRecordError& e) {
        notes_.push_back(std::string(e.what()) +
                         "; the state file was not used and the card started as after a power "
                         "cycle");
    }
}

void DriverSession::openSerialPorts() {
    for (int port : card_->serialDevices().ports()) {
        try {
            serialPorts_.push_back(std::make_unique<PtySerialServer>(settings_.folder, port));
        } catch (const std::runtime_error& e) {
            notes_.push_back("serial device on COM" + std::to_string(port) +
                             " not served: " + e.what());
        }
    }
    lastSerialPoll_ = card_->now();
}

Outcome DriverSession::saveState(bool released) {
    StateRecord record;
    card_->save(record);
    record.put(kReleasedKey, released);
    const std::string text =
        "# What the simulated controller keeps while the program is closed; written by the\n"
        "# driver library when the program opens and closes the card. Delete it for a fresh\n"
        "# machine.\n" +
        record.toText();
    return replaceFileContents(
        statePath(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::int16_t DriverSession::close() {
    if (!card_) {
        lastError_ = "the card is not open";
        return 1;
    }
    const Outcome saved = saveState(true);
    control_.reset();
    serialPorts_.clear();
    card_.reset();
    if (saved.failed()) {
        lastError_ = "cannot save the card's state: " + saved.reason();
        return 2;
    }
    return 0;
}

void DriverSession::afterCall() {
    const SimTime now = card_->now();
    if (!serialPorts_.empty() && now - lastSerialPoll_ >= kSerialPollInterval) {
        lastSerialPoll_ = now;
        for (const auto& port : serialPorts_)
            port->serve([this, &port](std::string_view fromProgram) {
                return card_->serialExchange(port->comPort(), fromProgram);
            });
    }
    if (!control_ || now - lastControlPoll_ < kControlPollInterval) return;
    lastControlPoll_ = now;
    control_->poll(now);
}

std::int32_t DriverSession::readPci(int reg) {
    if (!card_) return 0;
    const std::int32_t value = card_->readRegister(reg);
    afterCall();
    return value;
}

void DriverSession::writePci(int reg, int value) {
    if (!card_) return;
    card_->writeRegister(reg, static_cast<std::uint8_t>(value));
    afterCall();
}

std::int32_t DriverSession::readIsa(int port) {
    return card_ ? readPci(port - card_->isaBase()) : 0;
}

void DriverSession::writeIsa(int port, int value) {
    if (card_) writePci(port - card_->isaBase(), value);
}

void DriverSession::setupChips(int axisMask, const std::array<int, 4>& chipOffsets,
                               int timerOffset) {
    if (card_) card_->setupChips(axisMask, chipOffsets, timerOffset);
}

std::int32_t DriverSession::doPoints(const std::array<std::int32_t, 4>& targets) {
    if (!card_) return 0;
    const std::int32_t status = card_->doPoints(targets);
    afterCall();
    return status;
}

void DriverSession::yieldFor(double seconds) {
    const double bounded = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, 0.1);
    if (!card_) {
        timebase_->waitUntil(timebase_->now() + fromSeconds(bounded));
        return;
    }
    card_->runFor(bounded);
    afterCall();
}

double DriverSession::monotonicSeconds() {
    if (!card_) {
        timebase_->chargeClockRead();
        return toSeconds(timebase_->now());
    }
    const double seconds = card_->monotonicSeconds();
    afterCall();
    return seconds;
}

}  // namespace vantor::sim
