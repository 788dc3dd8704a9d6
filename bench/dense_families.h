#pragma once

#include <string>
#include <vector>

#include "preprocessor/axis_vector.h"

namespace vantor::bench {

// One continuous stroke of a dense program, in inches: the smooth curve the CAM system meant,
// sampled finely, and the polyline it wrote (rounded to the program's decimals), both from the
// stroke's start point on.
struct DenseStroke {
    std::vector<Vector3> curve;
    std::vector<Vector3> programmed;
};

// A generated CAM-style program: each stroke is reached by a rapid and cut as one block of G1
// moves at one feed, under the default G64 tolerance.
struct DenseProgram {
    std::string gcode;
    std::vector<DenseStroke> strokes;
    double feed = 0;  // inches per second
    long lines = 0;
};

// The shapes: "arc R0.25", "arc R1", "arc R4" (circular curves of those radii, in inches),
// "raster" (a 3D surfacing raster), "spiral" (an Archimedean spiral), "text" (engraved letters
// of arcs and lines with sharp corners).
const std::vector<std::string>& denseShapes();

// The program of `shape` written as a CAM system writes it: moves `segmentTicks` ticks of travel
// long at the feed (100 in/min), coordinates in inches with 4 decimals or, with `metric`, in
// millimetres with 3.
DenseProgram makeDenseProgram(const std::string& shape, double segmentTicks, bool metric);

}  // namespace vantor::bench
