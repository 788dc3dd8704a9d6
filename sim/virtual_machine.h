#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/axis_drive.h"
#include "sim/carousel_model.h"
#include "sim/chuck_model.h"
#include "sim/geometry.h"
#include "sim/machine_description.h"
#include "sim/sim_time.h"
#include "sim/spindle_model.h"

namespace vantor::sim {

class StateRecord;

enum class SwitchFault { None, StuckActive, StuckInactive, Bouncing };

// Who commands an actuator that more than one controller can switch: the card's outputs, or the
// firmware of a serial device acting on the same machine. The actuator runs while any of them
// asks for it.
enum class Driver { Card = 0, SerialToolchanger = 1, SerialIo = 2 };

// The physical machine behind the card: axes with motors, switches and hard stops, controller
// power and amplifier enable, brake, door shield and its lock, spindle and coolant, the chuck
// with its tools and stands, the rotary carousel, the touch probe over the parts on the table, the
// touchpad plate and the remote start-stop box. It knows nothing of registers: the card (or a
// serial device's firmware) drives its actuators and reads its sensors through this interface.
class VirtualMachine {
  public:
    explicit VirtualMachine(MachineDescription description);

    const MachineDescription& description() const { return description_; }
    bool hasAxis(int chip) const { return axes_[index(chip)].has_value(); }

    // ---- once per servo sample (the card)
    std::int64_t encoderCount(int chip) const;
    void stepAxes(const std::array<int, 4>& motorCommands);
    // Timed transitions that end at `now` (drawbar travel).
    void update(SimTime now);

    // ---- actuators
    // The controller's main power: off is a power loss (amplifiers, brake, spindle, lock drop out).
    void setControllerPower(bool on, SimTime now);
    // The enable outputs. A pulse on `momentary` (with `constant` set) pulls in the controller's
    // enable contactor, which then holds itself while `constant` stays set, until the power
    // drops or an amplifier faults. Clearing `constant` (as a fault report and the shutdown do)
    // drops the amplifiers: the axes lose torque, and only the brake holds a vertical axis.
    void setEnableOutputs(bool momentary, bool constant);
    // The enable contactor drops out (the card's watchdog cut the enable).
    void dropEnable() { enableLatched_ = false; }
    void setBrakeRelease(bool release) { brakeRelease_ = release; }
    void setSpindleRunning(Driver driver, bool on, SimTime now);
    void setSpindleRpm(double rpm, SimTime now) { spindle_.setCommandedRpm(rpm, now); }
    void setCoolant(Driver driver, bool on);
    void setDoorLock(bool on, SimTime now);
    ChuckModel& chuck() { return chuck_; }
    const ChuckModel& chuck() const { return chuck_; }
    // The rotary carousel (present() false when the machine has none).
    CarouselModel& carousel() { return carousel_; }
    const CarouselModel& carousel() const { return carousel_; }

    // ---- sensors
    bool controllerPowered() const { return powered_; }
    // The contactor is in: what the "power disabled" input reports (inverted).
    bool amplifiersEnabled() const { return powered_ && enableLatched_; }
    bool axisHasTorque(int chip) const { return amplifiersEnabled() && !ampFault_[index(chip)]; }
    bool brakeEngaged() const { return !(brakeRelease_ && powered_); }
    // One read of a switch input: true while active. A chattering switch gives a new answer on
    // every read.
    bool homeSwitchActive(int chip);
    bool overtravelActive(int chip);
    bool probeTouching();
    bool touchpadTouching();
    bool doorClosed() const { return description_.door.present && doorClosed_; }
    bool doorLocked(SimTime now) const;
    double spindleRpm(SimTime now) const { return spindle_.rpm(now); }
    bool spindleStopped(SimTime now) const { return spindle_.stopped(now); }
    bool spindleRunning() const { return spindle_.running(); }
    double spindleCommandedRpm() const { return spindle_.commandedRpm(); }
    bool coolantOn() const;
    bool remoteStartPressed() const { return remoteStart_; }
    bool remoteStopPressed() const { return remoteStop_; }

    // Where things are, in world coordinates (the machine file's unit).
    double axisPosition(int chip) const;
    Vec3 spindleNose() const;
    Vec3 probeCentre() const { return spindleNose() + description_.probe.offset; }
    Vec3 toolTip() const { return spindleNose() - Vec3{0, 0, chuck_.toolLength()}; }

    // ---- the operator's hands
    void pressRemoteStart(bool pressed) { remoteStart_ = pressed; }
    void pressRemoteStop(bool pressed) { remoteStop_ = pressed; }
    // False (and nothing changes) when the door is locked and cannot be opened.
    bool setDoorClosed(bool closed, SimTime now);
    void touchProbeByHand(bool touching) { probeHeld_ = touching; }
    void holdTouchpadToTool(bool touching) { touchpadHeld_ = touching; }

    // ---- faults
    void setAmplifierFault(int chip, bool fault);
    void setHomeSwitchFault(int chip, SwitchFault fault) { switchFault_[index(chip)] = fault; }
    SwitchFault homeSwitchFault(int chip) const { return switchFault_[index(chip)]; }
    void setProbeStuckClosed(bool stuck) { probeStuck_ = stuck; }
    void setAxisJammed(int chip, bool jammed);
    void setCablePulled(int chip, bool pulled);
    bool amplifierFault(int chip) const { return ampFault_[index(chip)]; }
    bool axisJammed(int chip) const { return jammed_[index(chip)]; }
    bool cablePulled(int chip) const;
    bool probeStuckClosed() const { return probeStuck_; }
    // What went wrong on the machine itself (a dropped tool), in the order it happened.
    const std::vector<std::string>& events() const { return events_; }

    void save(StateRecord& record) const;
    void restore(const StateRecord& record);

  private:
    static std::size_t index(int chip) { return static_cast<std::size_t>(chip & 3); }
    bool chatter();

    MachineDescription description_;
    std::array<std::optional<AxisDrive>, 4> axes_;
    SpindleModel spindle_;
    ChuckModel chuck_;
    CarouselModel carousel_;

    bool powered_ = true;
    bool enableLatched_ = false;
    bool brakeRelease_ = false;
    std::array<bool, 3> spindleBy_{};
    std::array<bool, 3> coolantBy_{};
    bool doorClosed_ = true;
    bool lockSolenoid_ = false;
    SimTime lockSolenoidSince_ = 0;
    bool remoteStart_ = false;
    bool remoteStop_ = false;
    bool probeHeld_ = false;
    bool touchpadHeld_ = false;

    std::array<bool, 4> ampFault_{};
    std::array<bool, 4> jammed_{};
    std::array<SwitchFault, 4> switchFault_{};
    bool probeStuck_ = false;
    std::vector<std::string> events_;

    std::uint64_t noise_ = 0x9E3779B97F4A7C15ull;  // chattering switches draw from this
    std::optional<Vec3> probeCachedAt_;
    bool probeCachedTouch_ = false;
};

}  // namespace vantor::sim
