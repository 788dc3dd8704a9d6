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

// Where the inverter takes its speed from: the card's analog output, its three digital speed
// lines, the riser card's seven bits, the serial toolchanger's "spindlerpm" command, or nowhere
// (its own fixed setting).
enum class SpeedControl { None, Analog, Digital, Riser, Serial };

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
    int pocket = 0;             // the carousel pocket it sits in (0: none)
};

struct ToolchangerDescription {
    ChuckDrive drive = ChuckDrive::None;
    bool hsk = false;
    double chuckOpenTime = 0.3;
    double chuckCloseTime = 0.4;
    double slideTime = 0.3;
    double standTolerance = 0.02;
    int toolInChuck = 0;
    int comPort = 1;  // with drive = serial: the COM port of the toolchanger controller
};

// The rotary carousel the serial toolchanger controller turns: pockets evenly round a wheel
// driven by a stepper motor, a home sensor, and the station where the spindle nose reaches the
// pocket standing there.
struct CarouselDescription {
    bool present = false;
    int pockets = 12;
    std::int64_t stepsPerTurn = 16000;
    std::optional<Vec3> station;  // the spindle nose's position at the station
    std::int64_t start = 0;       // steps past the home sensor on a fresh machine
};

// The serial I/O controller: eight outputs, one of which may switch the coolant.
struct IoControllerDescription {
    bool present = false;
    int comPort = 2;
    int coolantOutput = 0;  // 1..8, 0: the coolant is not on it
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
    CarouselDescription carousel;
    IoControllerDescription ioController;
    std::vector<ToolDescription> tools;
    std::vector<Solid> solids;

    const ToolDescription* tool(int number) const {
        for (const ToolDescription& t : tools)
            if (t.number == number) return &t;
        return nullptr;
    }
};

}  // namespace vantor::sim
