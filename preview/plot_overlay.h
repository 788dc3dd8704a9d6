#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "preprocessor/machine_settings.h"
#include "preview/toolpath.h"
#include "program_files/plot_file.h"

namespace vantor::preview {

using Point2 = std::array<float, 2>;

// A run's plot laid over its program: the commanded and actual positions of each tick in the
// program's X and Y, and the following error (their distance) at each tick.
struct PlotOverlay {
    std::vector<Point2> commanded;
    std::vector<Point2> actual;
    std::vector<float> error;
    // Whether tick i joins tick i - 1: the trace runs on across the rests between continuous
    // blocks (the rapids, tool changes), where it jumps further than any tick can move.
    std::vector<std::uint8_t> joined;
    float maxError = 0;
    float meanError = 0;
    // The plot sits on the program's path: its offset (the work origin the run used) was found.
    bool aligned = false;
    std::string note;

    bool empty() const { return commanded.empty(); }
};

// The plot file holds machine positions of the X and Y chips. They are turned into the program's
// axes (with swapXY the program's X is chip 1 and its Y chip 0 reversed) and moved by the work
// origin of the run, which is found by matching the trace's ends with the ends of the program's
// feed motion: a finished run's trace ends where the last feed move ends, and a trace that
// holds the whole run starts where the first one starts. A match counts when sample ticks lie on
// the program's path within `tolerance`; without one the plot stays in machine coordinates.
PlotOverlay buildPlotOverlay(const PlotFileContents& plot, const MachineSettings& settings,
                             const Toolpath& path, double tolerance);

// How far (in X and Y) a point lies from the program's feed motion.
double distanceToFeedPath(const Toolpath& path, Point2 p);

}  // namespace vantor::preview
