#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "sim/geometry.h"
#include "sim/machine_description.h"
#include "sim/sim_time.h"

namespace vantor::sim {

class StateRecord;

// The rotary carousel: a wheel with numbered pockets, turned by a stepper motor that the serial
// toolchanger controller drives, with a home sensor at one point of the turn. Its position is in
// motor steps past the home sensor, counted on without wrapping; pocket k stands at the station
// when the wheel is (k - 1) / pockets of a turn past the sensor. A turn runs a trapezoid of
// speed and acceleration and is evaluated from its start, so nothing needs stepping meanwhile.
// A jammed wheel does not move, whatever its driver believes.
class CarouselModel {
  public:
    CarouselModel(const CarouselDescription& description, const std::vector<ToolDescription>& tools,
                  int toolInChuck);

    bool present() const { return description_.present; }
    int pockets() const { return description_.pockets; }
    std::int64_t stepsPerTurn() const { return description_.stepsPerTurn; }
    // Where pocket k stands at the station, in steps past the home sensor within one turn.
    std::int64_t pocketPosition(int pocket) const;

    // Starts turning by `steps` (either way) at up to `speed` steps/s with `acceleration`
    // steps/s^2 (both above 0); returns when the motor will have made its steps.
    SimTime turn(std::int64_t steps, double speed, double acceleration, SimTime now);
    bool turning(SimTime now) const { return now < turnEndsAt_; }
    std::int64_t position(SimTime now) const;
    // Steps forwards from `now`'s position to the home sensor (0 when the wheel stands on it).
    std::int64_t stepsToHomeSensor(SimTime now) const;
    bool onHomeSensor(SimTime now) const { return stepsToHomeSensor(now) == 0; }
    // The pocket standing exactly at the station (0 while turning or between two pockets).
    int pocketAtStation(SimTime now) const;
    // The spindle nose is at the station (within `tolerance` on every axis).
    bool noseAtStation(Vec3 nose, double tolerance) const;

    int toolInPocket(int pocket) const;
    // Every pocket and the tool in it (0: empty).
    const std::map<int, int>& pocketContents() const { return pocketContents_; }
    void putTool(int pocket, int tool) { pocketContents_[pocket] = tool; }

    // A jam stops the wheel where it is; it stays there until the jam is cleared.
    void setJammed(bool jammed, SimTime now);
    bool jammed() const { return jammed_; }

    void save(StateRecord& record) const;
    void restore(const StateRecord& record);

  private:
    struct Turn {
        std::int64_t from = 0;
        double distance = 0;  // steps, signed
        double speed = 1;
        double acceleration = 1;
        SimTime start = 0;
    };
    double travelled(const Turn& turn, SimTime now) const;

    CarouselDescription description_;
    std::map<int, int> pocketContents_;  // pocket -> tool in it (0: empty)
    std::set<std::int64_t> knownTools_;
    Turn turn_;
    SimTime turnEndsAt_ = 0;
    bool jammed_ = false;
};

}  // namespace vantor::sim
