#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/card_wiring.h"
#include "sim/interval_timer.h"
#include "sim/lm629_chip.h"
#include "sim/machine_description.h"
#include "sim/serial_devices.h"
#include "sim/sim_time.h"
#include "sim/timebase.h"
#include "sim/virtual_machine.h"

namespace vantor::sim {

class StateRecord;

// The physical state of card and machine at one moment, for tests and the control tool.
struct AxisSnapshot {
    bool present = false;
    double position = 0;  // along its travel, machine file units
    std::int64_t encoder = 0;
    std::int64_t desired = 0;  // the chip's registers, counts
    std::int64_t actual = 0;
    std::uint8_t status = 0;
    bool motorOn = false;
    bool torque = false;
    bool homeSwitch = false;
    bool againstStop = false;
    bool jammed = false;
    bool amplifierFault = false;
    bool cablePulled = false;
    bool chipAnswering = true;
    SwitchFault switchFault = SwitchFault::None;
};

struct CardSnapshot {
    double seconds = 0;
    bool power = false;
    bool amplifiersEnabled = false;
    bool brakeEngaged = true;
    std::uint8_t controlOutputs = 0;
    std::uint8_t toolOutputs = 0;
    std::uint8_t analogSpeed = 0;
    bool spindleRunning = false;
    double spindleRpm = 0;
    bool coolant = false;
    bool doorClosed = false;
    bool doorLocked = false;
    int toolInChuck = 0;
    bool toolSticks = false;  // the fault: the chuck does not let its tool go
    bool drawbarDown = false;
    bool drawbarUp = true;
    bool probeTouching = false;
    bool probeStuckClosed = false;
    bool touchpadTouching = false;
    Vec3 spindleNose;
    bool carouselPresent = false;
    std::int64_t carouselSteps = 0;
    int carouselPocket = 0;  // the pocket at the station (0: turning or between pockets)
    bool carouselJammed = false;
    std::vector<std::string> serialDevices;  // "COM1 toolchanger carousel-homed", ...
    std::array<AxisSnapshot, 4> axes;
    std::vector<std::string> events;
};

// Text lines "key = value" of a snapshot, as the control tool prints them.
std::string describe(const CardSnapshot& snapshot);

// The simulated controller card: four motion chips, the interval timer and the input and output
// registers, wired to a virtual machine. It answers the driver library's calls; all of its state
// lives in this object, so one process can run several cards.
//
// Simulated time advances with the time base: before every register access the chips and the
// machine are stepped, one servo sample at a time, up to the time base's present.
class SimulatedCard {
  public:
    SimulatedCard(MachineDescription description, std::shared_ptr<Timebase> timebase,
                  ChipTiming chipTiming = {});

    // ---- the driver library's calls
    std::uint8_t readRegister(int offset);
    void writeRegister(int offset, std::uint8_t value);
    // Remembers which axes the coming points move and where their chips and the timer sit.
    void setupChips(int axisMask, const std::array<int, 4>& chipOffsets, int timerOffset);
    // Waits for the next timer tick, hands each masked axis its absolute target (counts) and
    // returns the status bytes of the masked axes' chips, chip n in bits 8n..8n+7 (0 for the
    // chips outside the mask).
    std::int32_t doPoints(const std::array<std::int32_t, 4>& targets);
    // The program's clock, in seconds of simulated time.
    double monotonicSeconds();
    int isaBase() const { return machine_.description().isaBase; }

    // ---- simulation control
    SimTime now() const { return now_; }
    // Lets simulated time pass: at once in virtual time, really waiting in real time.
    void runFor(double seconds);
    // Brings chips and machine up to the time base's present.
    void catchUp() { advanceTo(timebase_->now()); }
    bool virtualTime() const { return timebase_->isVirtual(); }
    // The card loses and regains power: chips come up as after RESET with their counters at 0,
    // outputs and timer as at power-on. The machine itself stays as it stands.
    void powerCycle();
    // The card's watchdog found that its host stopped talking to it without releasing it (a
    // program that crashed or was killed): the control and tool outputs go to 0, so the enable
    // drops, the brake engages and spindle, coolant and valves switch off. Counters, filters and
    // where the machine stands are kept.
    void hostLost();

    VirtualMachine& machine() { return machine_; }
    // The serial devices on the machine, and the device end of COM `port`: brings the machine up
    // to the present, hands the device what the program sent and returns its reply (nothing when
    // no device is on that port).
    SerialDevices& serialDevices() { return serial_; }
    std::string serialExchange(int port, std::string_view received);
    Lm629Chip& chip(int index) { return chips_[static_cast<std::size_t>(index & 3)]; }
    const IntervalTimer& timer() const { return timer_; }
    const CardWiring& wiring() const { return wiring_; }
    CardSnapshot snapshot();

    void save(StateRecord& record) const;
    // Throws StateRecordError when the record does not fit this machine; the card is then as
    // after a power cycle.
    void restore(const StateRecord& record);

  private:
    // Brings chips and machine to `t`. Inline, with the sample loop out of line: most register
    // accesses fall between two samples.
    void advanceTo(SimTime t) {
        if (t >= nextSample_) runSamplesUntil(t);
        if (t > now_) now_ = t;
    }
    void runSamplesUntil(SimTime t);
    // One bus cycle: charges its time and brings the card up to the present.
    void busCycle() {
        if (virtualTimebase_ != nullptr) {
            virtualTimebase_->chargeRegisterAccess();
            advanceTo(virtualTimebase_->now());
        } else {
            timebase_->chargeRegisterAccess();
            advanceTo(timebase_->now());
        }
    }
    void serveSample();
    void applyOutputs(std::uint8_t analog, std::uint8_t control, std::uint8_t tool);
    bool waitChipReady(Lm629Chip& chip);
    void writeChipWord(Lm629Chip& chip, bool command, std::uint8_t byte);

    std::shared_ptr<Timebase> timebase_;  // shared: the driver library's clock outlives a card
    // The same time base when it is virtual: a register access then costs no virtual calls,
    // which matters to a program that polls a status byte a million times a simulated second.
    VirtualTimebase* virtualTimebase_ = nullptr;
    VirtualMachine machine_;
    SerialDevices serial_;
    CardWiring wiring_;
    std::array<Lm629Chip, 4> chips_;
    IntervalTimer timer_;
    SimTime now_ = 0;
    SimTime nextSample_ = 0;

    int streamMask_ = 0;
    std::array<int, 4> streamChips_{0, 1, 2, 3};  // chip index per axis of the point stream
};

}  // namespace vantor::sim
