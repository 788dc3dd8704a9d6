/*
 * Holds the simulated machine's physical state: the axes indexed by chip, spindle, chuck,
 * carousel, power, door, amplifier contactor and injected faults, all driven by firmware such as
 * the toolchanger's. Each Driver keeps its own spindle and coolant request, and an output is on
 * when any driver's request is on, so one driver switching off does not override another. Sensor
 * queries turn encoder counts into axis units and test them against the switch, probe and touchpad
 * geometry, optionally chattering from a repeatable xorshift stream. save and restore carry power,
 * the enable latch, the door and the axis counts through a StateRecord and delegate to the chuck
 * and carousel. restore then rejects any tool number found in two places.
 */
#include "sim/virtual_machine.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "sim/state_record.h"

namespace vantor::sim {

VirtualMachine::VirtualMachine(MachineDescription description)
    : description_(std::move(description)),
      spindle_(description_.spindle),
      chuck_(description_.toolchanger, description_.tools),
      carousel_(description_.carousel, description_.tools, description_.toolchanger.toolInChuck),
      powered_(description_.powerOn),
      doorClosed_(description_.door.closed) {
    for (std::size_t chip = 0; chip < axes_.size(); ++chip) {
        const auto& axis = description_.axes[chip];
        if (!axis) continue;
        // The drive works in encoder counts: a positive motor command raises the count, so a
        // negative counts-per-unit turns the stops around.
        std::optional<double> low, high;
        if (axis->travelLow) {
            const double a = *axis->travelLow * axis->countsPerUnit;
            const double b = *axis->travelHigh * axis->countsPerUnit;
            // Example: travel -10..20 units at -1000 counts per unit gives a = 10000 and b =
            // -20000, so the stops are -20000 and 10000 counts.
            low = std::min(a, b);
            high = std::max(a, b);
        }
        axes_[chip].emplace(axis->motor, low, high, axis->start * axis->countsPerUnit,
                            kServoSampleSeconds);
    }
    // The spindle starts in the description's power state, at time 0.
    spindle_.setPowered(powered_, 0);
}

std::int64_t VirtualMachine::encoderCount(int chip) const {
    const auto& axis = axes_[index(chip)];
    return axis ? axis->encoderCount() : 0;
}

void VirtualMachine::stepAxes(const std::array<int, 4>& motorCommands) {
    const bool brakeHolds = brakeEngaged();
    for (std::size_t chip = 0; chip < axes_.size(); ++chip) {
        auto& axis = axes_[chip];
        if (!axis) continue;
        // The held state is set before each step: a jammed axis, or a braked axis while the brake
        // engages, does not move.
        axis->setHeld(jammed_[chip] || (brakeHolds && description_.axes[chip]->brake));
        axis->step(motorCommands[chip], axisHasTorque(static_cast<int>(chip)));
    }
}

void VirtualMachine::update(SimTime now) {
    // The chuck is only updated when its travel is due, and it gets the carousel only when the
    // machine has one.
    if (chuck_.travelDue(now))
        chuck_.update(now, spindleNose(), events_, carousel_.present() ? &carousel_ : nullptr);
}

void VirtualMachine::setControllerPower(bool on, SimTime now) {
    powered_ = on;
    // Losing controller power also drops the amplifier latch, so power must return before a new
    // momentary enable can take.
    if (!on) enableLatched_ = false;
    spindle_.setPowered(on, now);
}

void VirtualMachine::setEnableOutputs(bool momentary, bool constant) {
    const bool anyFault = std::find(ampFault_.begin(), ampFault_.end(), true) != ampFault_.end();
    // The contactor holds itself only through the constant enable: a card that clears it (an
    // error report, the exit, a program that died) drops the amplifiers.
    if (!constant) {
        enableLatched_ = false;
    } else if (momentary && powered_ && !anyFault) {
        enableLatched_ = true;
    }
}

void VirtualMachine::setSpindleRunning(Driver driver, bool on, SimTime now) {
    spindleBy_[static_cast<std::size_t>(driver)] = on;
    const bool any = std::find(spindleBy_.begin(), spindleBy_.end(), true) != spindleBy_.end();
    // setRunning is called only on a change of the combined request, so a repeated command from an
    // already running driver passes nothing on.
    if (any != spindle_.running()) spindle_.setRunning(any, now);
}

void VirtualMachine::setCoolant(Driver driver, bool on) {
    coolantBy_[static_cast<std::size_t>(driver)] = on;
}

bool VirtualMachine::coolantOn() const {
    // Coolant needs controller power as well as some driver's request.
    return powered_ && std::find(coolantBy_.begin(), coolantBy_.end(), true) != coolantBy_.end();
}

void VirtualMachine::setDoorLock(bool on, SimTime now) {
    // The start time is taken only on the solenoid's rising edge, so a repeated lock command does
    // not restart the lock delay.
    if (on && !lockSolenoid_) lockSolenoidSince_ = now;
    lockSolenoid_ = on;
}

bool VirtualMachine::doorLocked(SimTime now) const {
    // Example: with a lockTime of 0.5 s and the solenoid on at 10 s, the door reads locked from
    // 10.5 s, provided it is closed and powered.
    return doorClosed() && lockSolenoid_ && powered_ &&
           now - lockSolenoidSince_ >= fromSeconds(description_.door.lockTime);
}

bool VirtualMachine::setDoorClosed(bool closed, SimTime now) {
    if (!description_.door.present) return false;
    if (!closed && doorLocked(now)) return false;
    doorClosed_ = closed;
    // With the solenoid on since 10 s and the door closed at 12 s, the lock delay counts from 12
    // s.
    if (closed) lockSolenoidSince_ = std::max(lockSolenoidSince_, now);  // the bolt throws anew
    return true;
}

bool VirtualMachine::chatter() {
    // xorshift64: a repeatable stream, so a run with a chattering switch is still deterministic.
    noise_ ^= noise_ << 13;
    noise_ ^= noise_ >> 7;
    noise_ ^= noise_ << 17;
    // Bit 32 of the state is taken as the reading.
    return (noise_ >> 32) & 1;
}

bool VirtualMachine::homeSwitchActive(int chip) {
    const auto& axis = description_.axes[index(chip)];
    if (!axis) return false;
    const double position = axisPosition(chip);
    bool active = axis->homeSwitch.active(position);
    // Inside a band of switchBounce around the switch, e.g. ±0.1 for a bounce of 0.2, the reading
    // is random.
    if (axis->switchBounce > 0 && axis->homeSwitch.side != SwitchPlacement::Side::None &&
        std::abs(position - axis->homeSwitch.position) < axis->switchBounce / 2)
        active = chatter();
    // Injected faults override the geometric reading; Bouncing can only drop active readings,
    // never invent one.
    switch (switchFault_[index(chip)]) {
        case SwitchFault::StuckActive:
            return true;
        case SwitchFault::StuckInactive:
            return false;
        case SwitchFault::Bouncing:
            return active && chatter();
        case SwitchFault::None:
            break;
    }
    return active;
}

bool VirtualMachine::overtravelActive(int chip) {
    const auto& axis = description_.axes[index(chip)];
    if (!axis) return false;
    const double position = axisPosition(chip);
    // Overtravel shares the bounce band but has no injected faults.
    if (axis->switchBounce > 0 && axis->overtravel.side != SwitchPlacement::Side::None &&
        std::abs(position - axis->overtravel.position) < axis->switchBounce / 2)
        return chatter();
    return axis->overtravel.active(position);
}

bool VirtualMachine::probeTouching() {
    // A stuck or held probe reads touching even when the machine has no probe.
    if (probeStuck_ || probeHeld_) return true;
    if (!description_.probe.present) return false;
    const Vec3 centre = probeCentre();
    // The contact test runs again only when the ball centre moves, compared exactly.
    if (!probeCachedAt_ || !(*probeCachedAt_ == centre)) {
        probeCachedAt_ = centre;
        probeCachedTouch_ = ballTouches(description_.solids, centre, description_.probe.ballRadius);
    }
    return probeCachedTouch_;
}

bool VirtualMachine::touchpadTouching() {
    if (touchpadHeld_) return true;
    const TouchpadDescription& pad = description_.touchpad;
    if (!pad.present) return false;
    const Vec3 tip = toolTip();
    // The tip must lie within the pad's rectangle in X and Y and at or below its top, bottom +
    // thickness.
    return std::abs(tip.x - pad.centreX) <= pad.sizeX / 2 &&
           std::abs(tip.y - pad.centreY) <= pad.sizeY / 2 && tip.z <= pad.bottom + pad.thickness;
}

double VirtualMachine::axisPosition(int chip) const {
    const auto& axis = axes_[index(chip)];
    return axis ? axis->positionCounts() / description_.axes[index(chip)]->countsPerUnit : 0.0;
}

Vec3 VirtualMachine::spindleNose() const {
    double world[3] = {0, 0, 0};
    for (std::size_t chip = 0; chip < axes_.size(); ++chip) {
        const auto& axis = description_.axes[chip];
        if (!axis || axis->worldAxis < 0) continue;
        // Each chip sets its world axis with its sign, and chips mapped to no world axis are
        // skipped; a later chip on the same world axis overwrites an earlier one.
        world[axis->worldAxis] = axis->worldSign * axisPosition(static_cast<int>(chip));
    }
    return Vec3{world[0], world[1], world[2]};
}

void VirtualMachine::setAmplifierFault(int chip, bool fault) {
    ampFault_[index(chip)] = fault;
    if (fault) enableLatched_ = false;  // the amplifiers' fault chain drops the contactor
}

void VirtualMachine::setAxisJammed(int chip, bool jammed) {
    jammed_[index(chip)] = jammed;
}

void VirtualMachine::setCablePulled(int chip, bool pulled) {
    // Pulling the cable of an absent axis does nothing.
    if (auto& axis = axes_[index(chip)]) axis->setCablePulled(pulled);
}

bool VirtualMachine::cablePulled(int chip) const {
    const auto& axis = axes_[index(chip)];
    return axis && axis->cablePulled();
}

void VirtualMachine::save(StateRecord& record) const {
    record.put("machine.power", powered_);
    record.put("machine.amplifiers_enabled", enableLatched_);
    record.put("machine.door_closed", doorClosed_);
    for (std::size_t chip = 0; chip < axes_.size(); ++chip)
        if (axes_[chip])
            record.put("axis" + std::to_string(chip) + ".counts", axes_[chip]->positionCounts());
    chuck_.save(record);
    carousel_.save(record);
}

void VirtualMachine::restore(const StateRecord& record) {
    // An axis stands within its hard stops, at most a travel of 1e5 units at 1e7 counts per unit
    // from the origin; a rotary axis' count never gets near the end of a double's exact range.
    constexpr double kCountLimit = 1e12;
    powered_ = record.flag("machine.power");
    // The latch is restored only when the record also has power on.
    enableLatched_ = powered_ && record.flag("machine.amplifiers_enabled");
    spindle_.setPowered(powered_, 0);
    doorClosed_ = record.flag("machine.door_closed");
    for (std::size_t chip = 0; chip < axes_.size(); ++chip) {
        auto& axis = axes_[chip];
        if (!axis) continue;
        axis->placeAt(
            record.real("axis" + std::to_string(chip) + ".counts", -kCountLimit, kCountLimit));
    }
    chuck_.restore(record);
    carousel_.restore(record);

    // Each tool is in one place at most.
    std::map<int, std::string> placeOf;
    // Tool 0 stands for an empty place. A second place for the same tool fails the emplace and
    // throws at the later key: tool 5 in the chuck and in pocket 3 reports "pocket3.tool" as also
    // at "chuck.tool".
    const auto place = [&record, &placeOf](int tool, const std::string& key) {
        if (tool == 0) return;
        const auto [other, fresh] = placeOf.emplace(tool, key);
        if (!fresh)
            throw record.error(key,
                               "tool " + std::to_string(tool) + " is also at " + other->second);
    };
    // The chuck is checked first, then the stands, then the pockets, so a conflict is always
    // reported at the place visited later.
    place(chuck_.toolInChuck(), "chuck.tool");
    for (const auto& [stand, tool] : chuck_.standContents())
        place(tool, "stand" + std::to_string(stand) + ".tool");
    if (carousel_.present())
        for (const auto& [pocket, tool] : carousel_.pocketContents())
            place(tool, "pocket" + std::to_string(pocket) + ".tool");
}

}  // namespace vantor::sim
