#pragma once

#include <filesystem>
#include <vector>

#include "bench/dense_families.h"

namespace vantor::bench {

// The machine the dense programs run on (inches): its scales and limits.
struct BenchMachine {
    double countsPerInch = 10160;  // X and Y
    double countsPerInchZ = 20320;
    double feed = 100.0 / 60;  // the cut speed, inches per second
    double plunge = 50.0 / 60;
    double accel = 10;  // every axis, inches per second squared
};

// Writes ziridiv.cfg for the machine into `folder`.
void writeBenchSettings(const std::filesystem::path& folder, const BenchMachine& machine);

// The seconds of the time-optimal motion along the smooth curves of the strokes, each from rest
// to rest: path speed within `feed`, Z within the plunge speed, every axis' acceleration within
// the machine's (tangential and centripetal together), found by integrating the fastest
// admissible speed forward and backward over the finely sampled curve.
double timeOptimalSeconds(const std::vector<DenseStroke>& strokes, double feed,
                          const BenchMachine& machine);

// What the preprocessed motion does, replayed tick by tick from the files as the run loop
// streams them.
struct MotionFigures {
    double seconds = 0;        // continuous motion, at 600 ticks per second
    double shareAtFeed = 0;    // of the path length covered at 95 % of the feed or more
    double maxDeviation = 0;   // inches from the programmed polyline
    double speedRatio = 0;     // the highest axis or path speed over its limit
    double accelRatio = 0;     // the highest axis acceleration over the limit
    long tickLimitFaults = 0;  // ticks beyond the limits even with the rounding slack
};

// `base` names the preprocessed files (the program path without its extension).
MotionFigures measureMotion(const std::string& base, const DenseProgram& program,
                            const BenchMachine& machine);

}  // namespace vantor::bench
