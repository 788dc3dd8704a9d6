#pragma once

#include <optional>
#include <string_view>

#include "preprocessor/gcode_line.h"
#include "preprocessor/machine_settings.h"
#include "preprocessor/motion_sink.h"

namespace vantor {

// The G-code dialect, interpreted line by line into motion and machine functions:
//   G0 G1 G2 G3 (I J K offsets or R; full circles; a helix with the third axis), G4 P (seconds),
//   G17 G18 G19, G20 G21 (converted to the machine's units), G90 G91, G90.1 G91.1 (arc centres
//   absolute or relative), G92 and G92.1, G61 G61.1 (exact stop), G64 [P tolerance],
//   F S T, M0 M1 M2 M30 M3 M4 M5 M6 M7 M8 M9, M62/M63 P (synchronized outputs 1..8),
//   N line numbers, comments, "/" block delete (the line is skipped), "%" start and end marks.
//   G40 G49 G80 G94 G54 name the only state this machine has and are accepted.
// Anything else, a word that nothing on its line uses, or an impossible value is an error that
// names the line; nothing is skipped silently.
class GCodeInterpreter {
  public:
    GCodeInterpreter(const MachineSettings& settings, MotionSink& sink);

    // Interprets one line of the program; throws ProgramError naming the line.
    void interpretLine(std::string_view text, long line);

    // The program ended (M2, M30 or a closing "%"); later lines are not read.
    bool ended() const { return ended_; }

    // The file is over: a program without M2/M30 ends here.
    void endOfFile(long line);

  private:
    enum class Motion { None, Rapid, Linear, ArcClockwise, ArcCounterClockwise };
    struct Codes;

    void execute(const GCodeLine& words, long line);
    Codes classify(const GCodeLine& words) const;
    double toMachine(int axis, double programValue) const;
    double feedFor(const AxisVector& from, const AxisVector& to, const char* code) const;
    FeedStyle styleFor(const AxisVector& from, const AxisVector& to, const char* code) const;
    ArcPath arcPath(const GCodeLine& words, const AxisVector& target, bool clockwise) const;
    void checkInRange(int axis, double coordinate) const;
    double lengthTolerance() const;

    const MachineSettings& settings_;
    MotionSink& sink_;
    GCodeLine words_;

    Motion motion_ = Motion::None;
    bool absolute_ = true;
    bool arcCentresAbsolute_ = false;
    int plane_ = 17;
    // Program lengths become machine lengths by multiplying with 25.4 (inches on a millimetre
    // machine) or dividing by it (millimetres on an inch machine), so that 25.4 mm is exactly 1.
    enum class UnitConversion { None, InchesToMillimetres, MillimetresToInches };
    UnitConversion units_ = UnitConversion::None;
    double toMachineLength(double programLength) const;
    double toProgramLength(double machineLength) const;
    double feed_ = 0;  // programmed F per minute, in program units; 0 = none yet
    bool exactStop_ = false;
    double tolerance_ = 0;  // machine units
    AxisVector position_{};
    AxisVector offset_{};  // G92: work coordinate minus programmed coordinate
    std::optional<int> selectedTool_;
    bool contentSeen_ = false;
    bool ended_ = false;
};

}  // namespace vantor
