#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "preprocessor/machine_settings.h"

namespace vantor::preview {

using Point3 = std::array<float, 3>;

// Lower and upper corners of what was drawn.
struct Extents {
    Point3 low{0, 0, 0};
    Point3 high{0, 0, 0};
    bool empty = true;

    void add(const Point3& p);
};

enum class MoveKind : std::uint8_t { Rapid, Feed };

// A run of connected points drawn alike: one G0, or consecutive feed moves (lines and arcs,
// arcs as short chords).
struct Polyline {
    std::uint32_t first = 0;  // index of the first point
    std::uint32_t count = 0;
    MoveKind kind = MoveKind::Feed;
};

// A part program's toolpath as the preprocessor's interpreter reads it, in work coordinates of
// the program axes and the machine's units, with the planner's run-time estimate.
struct Toolpath {
    std::vector<Point3> points;
    std::vector<Polyline> polylines;
    Extents all;
    Extents feeds;
    double feedLength = 0;
    double rapidLength = 0;
    long lines = 0;       // G-code lines read
    long arcs = 0;        // G2/G3 moves
    bool aMoves = false;  // the A axis moves (not drawn)

    // Why the program could not be read to its end (the path shows what came before).
    std::string error;

    // The last point of the feed motion, where a finished run's trace ends.
    std::optional<Point3> lastFeedPoint() const;
    std::optional<Point3> firstFeedPoint() const;
};

// How finely arcs are drawn: no chord turns more than kMaxArcStepRadians, and none strays
// further from the arc than kArcChordInches (a hundredth of a millimetre or so), so small
// circles take fewer points than large ones.
inline constexpr double kMaxArcStepRadians = 0.0873;  // 5 degrees
inline constexpr double kArcChordInches = 0.0005;

// Reads the program with the preprocessor's interpreter, recording every move for drawing.
// Never throws for a wrong program: the path up to the faulty line is kept and the error given.
Toolpath readToolpath(const std::filesystem::path& program, const MachineSettings& settings);

// The program's run time at 100 % feed as the preprocessor plans it: the continuous motion
// (its ticks), the dwells as the run loop waits them, the estimated point-to-point moves.
struct RunTimeEstimate {
    double motionSeconds = 0;
    double dwellSeconds = 0;
    double rapidSeconds = 0;
    bool complete = false;  // planned to the end (not cancelled, no error)
    double totalSeconds() const { return motionSeconds + dwellSeconds + rapidSeconds; }
};

// Plans the program as the preprocessor does, writing nothing. The planner samples every tick
// of the motion, so this takes time in proportion to how long the program runs: the viewer
// does it beside the window and shows the result when it is there. Setting `cancel` ends it
// within a line.
RunTimeEstimate estimateRunTime(const std::filesystem::path& program,
                                const MachineSettings& settings, const std::atomic<bool>& cancel);

}  // namespace vantor::preview
