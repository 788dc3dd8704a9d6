#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "sim/serial_firmware.h"
#include "sim/virtual_machine.h"

namespace vantor::sim {

// The firmware of the serial toolchanger controller, acting on the virtual machine: the chuck
// and its drawbar, the cone cleaner, the safety slide, coolant, the spindle relay and its speed,
// the sensors the program asks about, and the rotary carousel.
//
// Commands (each ends in ";"; numbers in decimal):
//   chuckopen / chuckclose        completes when the drawbar has travelled
//   cleanon / cleanoff            cone cleaner air
//   safetyextend / safetyretract  completes when the slide has travelled
//   coolanton / coolantoff, spindleon / spindleoff
//   spindlerpm,n                  n = 10 at the spindle's minimum speed ... 100 at its maximum
//                                 (the inverter follows it when [spindle] speed_control = serial)
//   velload,v  accload,a          carousel speed in steps per minute, acceleration in hundreds
//                                 of steps per second squared
//   homeparams,a,v,limit          the same for homing, and the most steps to search the sensor
//   home                          turns forwards to the home sensor; the pockets count from it
//   gettool,k                     turns the shorter way until pocket k stands at the station
//   settool,k                     the present position is pocket k from now on
//   relmov,s                      turns by s steps (negative: backwards)
// Questions (answered "y" or "n"): toolpresent, drawbarnotup, drawbarnotdown, spindlestopped.
//
// The carousel's encoder checks every turn: a wheel that did not arrive (jammed, or the sensor
// not found within the homing limit) is a position error (failure byte), and the pockets must
// be homed again. gettool and settool need a homed carousel. The same command again while its
// turn runs is the program repeating it after a lost acknowledge: it is taken as that turn, not
// made twice. Any other carousel command while the wheel turns, a pocket that does not exist or
// a malformed value is refused with the failure byte.
class ToolchangerFirmware final : public SerialFirmware {
  public:
    // Carousel settings as loaded, in the command's units.
    struct CarouselSettings {
        double speed = 60000;      // steps per minute
        double acceleration = 50;  // hundreds of steps per second squared
        double homingSpeed = 60000;
        double homingAcceleration = 50;
        double homingLimit = 50000;  // steps
    };

    ToolchangerFirmware(VirtualMachine& machine, int comPort, SerialTrace& trace);

    const CarouselSettings& carouselSettings() const { return settings_; }
    bool carouselHomed() const { return homed_; }
    // The last spindle speed command (10..100), 0 before the first.
    double spindleSpeedCode() const { return spindleSpeedCode_; }

  private:
    struct CarouselTurn {
        std::string command;  // as received
        SimTime endsAt;
        std::int64_t arriveAt;  // where the wheel must stand (steps), unless homing
        bool homing;
    };

    Reply execute(const SerialCommand& command, SimTime now) override;
    void advance(SimTime now) override;

    Reply question(std::string_view name, SimTime now);
    Reply setting(const SerialCommand& command);
    Reply carousel(const SerialCommand& command, SimTime now);
    Reply turn(const SerialCommand& command, std::int64_t steps, double speed, double acceleration,
               SimTime now);
    Reply reportOfTurn(SimTime endsAt);
    std::int64_t pocketPosition(int pocket) const;

    VirtualMachine& machine_;
    CarouselSettings settings_;
    double spindleSpeedCode_ = 0;
    bool homed_ = false;
    std::int64_t stepCounter_ = 0;  // steps past the home sensor, as the controller counts them
    std::map<int, std::int64_t> taughtPockets_;  // settool; the others stand where they are built
    std::optional<CarouselTurn> turning_;
    bool lastTurnArrived_ = true;
};

}  // namespace vantor::sim
