#pragma once

#include <string>
#include <vector>

#include "config/machine_config.h"
#include "preprocessor/preprocessor.h"
#include "tests/preprocessor/motion_replay.h"
#include "tests/preprocessor/program_builder.h"
#include "tests/support/temp_folder.h"

namespace vantor::test {

// Machines for the motion tests.
MachineConfig inchMachine();     // X and Y scales differ, Y and Z count backwards
MachineConfig swappedMachine();  // swapXY with all scales negative, as the router presets
MachineConfig metricMachine();   // millimetres, fast accelerations: sharp limits in counts

// A program folder with ziridiv.cfg written from a configuration, and a preprocess in it.
class PreprocessBench {
  public:
    explicit PreprocessBench(const MachineConfig& config);

    MachineConfig config;
    TempFolder folder;

    PreprocessedFiles run(const std::string& gcode, const std::string& name = "part.nc");
    std::string programPath(const std::string& name = "part.nc") const;
};

// The motion's limits as a test states them (units per second, per second squared).
struct ExpectedLimits {
    double feed = 0;
    double plunge = 0;
    double accel = 0;
};

// No tick moves an axis faster than the feed (Z than the plunge speed) or changes an axis'
// increment by more than the acceleration allows, beyond the rounding slack: each increment is
// the difference of two rounded positions (less than one count off), a change of increments the
// second difference of three (less than two counts off).
void expectWithinLimits(const MotionReplay& replay, const MachineConfig& config,
                        const ExpectedLimits& limits);

// The acceleration of every axis averaged over `window` ticks on either side (the second
// difference of positions `window` ticks apart) stays within the limit, up to the rounding of
// the three positions (two counts in all). Sustained excesses too small for the tick-by-tick
// check, whose rounding slack is larger than the acceleration itself, show here.
void expectAveragedAccelWithin(const MotionReplay& replay, const MachineConfig& config,
                               double accel, int window);

// Every tick lies within `tolerance` plus half a count of the programmed path.
void expectOnPath(const MotionReplay& replay, const MachineConfig& config,
                  const std::vector<PathSegment>& path, double tolerance);

// Every programmed vertex is the exact position of some tick, in program order.
void expectEveryVertexLanded(const MotionReplay& replay, const MachineConfig& config,
                             const std::vector<Point3>& vertices);

// The last tick lands exactly on the program's last point.
void expectEndsOn(const MotionReplay& replay, const MachineConfig& config, const Point3& point);

}  // namespace vantor::test
