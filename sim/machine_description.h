#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/axis_drive.h"
#include "sim/geometry.h"
#include "sim/solids.h"

namespace vantor::sim {

// The virtual machine behind the simulated card, as its machine file describes it. Lengths are
// in the file's unit; positions of an axis are along its own travel, and an axis that moves the
// spindle along a world direction places the spindle nose at +/- its position on that direction.

enum class TimeMode { Real, Virtual };

// A switch input that is active (reads 0) on one side of a point of travel.
struct SwitchPlacement {
    enum class Side { None, Below, Above };
    Side side = Side::None;
    double position = 0;

    bool active(double at) const {
        return side == Side::Below ? at < position : side == Side::Above ? at > position : false;
    }
};

struct AxisDescription {
    double countsPerUnit = 0;
    // World direction the axis moves the spindle nose: 0 x, 1 y, 2 z; -1 for a rotary axis.
    int worldAxis = -1;
    double worldSign = 1;
    std::optional<double> travelLow;  // hard stops; none on a rotary axis
    std::optional<double> travelHigh;
    double start = 0;
    SwitchPlacement homeSwitch;
    SwitchPlacement overtravel;
    double switchBounce = 0;  // width of the chattering zone around each switch point
    bool brake = false;
    std::int64_t indexEvery = 0;
    MotorModel motor;
};

enum class SpeedControl { None, Analog, Digital, Riser };

struct SpindleDescription {
    SpeedControl speedControl = SpeedControl::None;
    double minRpm = 6000;
    double maxRpm = 18000;
    double fixedRpm = 18000;  // the inverter's own setting when no speed lines are used
    double rampTime = 1.0;    // seconds from standstill to maxRpm
};

struct DoorDescription {
    bool present = false;
    bool closed = true;
    double lockTime = 0.15;
};

enum class TouchpadWiring { None, Encoder4, Accessory };

struct ProbeDescription {
    bool present = false;
    Vec3 offset;  // ball centre relative to the spindle nose
    double ballRadius = 0.0625;
};

struct TouchpadDescription {
    bool present = false;
    double centreX = 0;
    double centreY = 0;
    double sizeX = 2;
    double sizeY = 2;
    double bottom = 0;
    double thickness = 0.375;
};

enum class ChuckDrive { None, Card, Serial };

struct ToolDescription {
    int number = 0;
    double length = 0;
    std::optional<Vec3> stand;  // spindle nose position when the tool sits in its stand
};

struct ToolchangerDescription {
    ChuckDrive drive = ChuckDrive::None;
    bool hsk = false;
    double chuckOpenTime = 0.3;
    double chuckCloseTime = 0.4;
    double slideTime = 0.3;
    double standTolerance = 0.02;
    int toolInChuck = 0;
};

struct MachineDescription {
    bool metric = false;
    TimeMode time = TimeMode::Real;
    bool powerOn = true;
    int isaBase = 0;
    std::array<std::optional<AxisDescription>, 4> axes;
    SpindleDescription spindle;
    DoorDescription door;
    TouchpadWiring touchpadWiring = TouchpadWiring::None;
    int remoteBoxMode = 0;
    ProbeDescription probe;
    TouchpadDescription touchpad;
    ToolchangerDescription toolchanger;
    std::vector<ToolDescription> tools;
    std::vector<Solid> solids;

    const ToolDescription* tool(int number) const {
        for (const ToolDescription& t : tools)
            if (t.number == number) return &t;
        return nullptr;
    }
};

}  // namespace vantor::sim
