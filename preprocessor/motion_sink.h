#pragma once

#include <cstdint>

#include "preprocessor/axis_vector.h"
#include "preprocessor/path_piece.h"

namespace vantor {

// How a feed move is to be driven.
struct FeedStyle {
    double speed = 0;        // along the path, units (or degrees of a rotary A) per second
    bool exactStop = false;  // G61: come to rest at the end of the move
    double tolerance = 0;    // G64: how far a corner may be cut, units; 0 = not at all
};

// What the G-code interpreter hands on, in program order: motion in machine units and work
// coordinates, and the machine functions. The first pass of the preprocessor only surveys the
// program through it; the second writes the files.
class MotionSink {
  public:
    virtual ~MotionSink() = default;

    // G0: the axes named on the line (bit per program axis) move to `to`.
    virtual void rapid(const AxisVector& from, const AxisVector& to, std::uint8_t namedAxes,
                       long line) = 0;
    // G28, G53: the axes named go at the rapid speed to `machinePosition`, in machine
    // coordinates: the distance from where homing put each axis (its home reference), in program
    // axes and the machine's units. Where that is in work coordinates is known only at the
    // machine, so these axes have no work position until a G0 gives them one.
    virtual void machineMove(std::uint8_t namedAxes, const AxisVector& machinePosition,
                             long line) = 0;
    virtual void feedLine(const AxisVector& from, const AxisVector& to, const FeedStyle& style,
                          long line) = 0;
    virtual void feedArc(const ArcPath& arc, const FeedStyle& style, long line) = 0;
    virtual void spindle(bool on, long line) = 0;
    virtual void spindleSpeed(double rpm, long line) = 0;
    virtual void coolant(bool on, long line) = 0;
    virtual void toolChange(int tool, long line) = 0;
    virtual void pause(long line) = 0;
    virtual void dwell(double seconds, long line) = 0;
    // M62/M63: tool output 1..8 switches at the start of the next motion.
    virtual void synchronizedOutput(int output, bool on, long line) = 0;
    virtual void endOfProgram(long line) = 0;
};

}  // namespace vantor
