#pragma once

#include <array>
#include <string>

#include "scan/scan_view.h"

namespace vantor {

struct MotionEnvironment;
class MotionChips;

// The machine as a run starts: where the chips stand, the work origin, the axes' scales
// (counts per unit) and the X/Y orientation.
struct BackplotStart {
    std::array<double, 4> machine{};
    std::array<double, 4> workOrigin{};
    std::array<float, 4> axisScale{};
    bool swapXY = false;
};

// At most this many vertices are kept of a toolpath; a longer path is drawn coarser.
inline constexpr std::size_t kMaxBackplotVertices = 400000;

// The toolpath of a preprocessed program as the run will move (point-to-point moves to their
// end points, continuous blocks tick by tick from where the tool stands), in the trace's view
// coordinates and work coordinates. Vertices closer than `tolerance` (units) to the last one
// kept are left out. Missing or damaged files give the path up to where they could be read.
ProgramPicture readProgramPicture(const std::string& programPath, const BackplotStart& start,
                                  double tolerance);

// The picture area's backplot: when a run starts, the program's toolpath as it will move from
// where the machine stands, drawn before anything moves; while a block streams, only the tool
// moves on it.
class Backplot {
  public:
    Backplot(const MotionEnvironment& env, MotionChips& chips, ScanView& view)
        : env_(env), chips_(chips), view_(view) {}

    // A run of this program has passed its checks: read its toolpath and draw it now.
    void showProgram(const std::string& programPath);
    // Off, a run leaves the picture as it is (the stream timing benchmark measures the stream
    // with and without the picture).
    void setEnabled(bool enabled) { enabled_ = enabled; }

  private:
    const MotionEnvironment& env_;
    MotionChips& chips_;
    ScanView& view_;
    bool enabled_ = true;
};

}  // namespace vantor
