#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "preprocessor/gcode_line.h"
#include "preprocessor/machine_settings.h"
#include "preprocessor/motion_sink.h"

namespace vantor {

// The G-code dialect, interpreted line by line into motion and machine functions. It is the
// dialect CAM post-processors write for 3- and 4-axis routers and mills:
//   G0 G1 G2 G3 (I J K offsets or R; full circles; a helix with the third axis), G4 P (seconds),
//   G17 G18 G19, G20 G21 (converted to the machine's units), G90 G91, G90.1 G91.1 (arc centres
//   absolute or relative), G92 and G92.1, G61 G61.1 (exact stop), G64 [P tolerance],
//   G28 (through the point given to the homed position) and G53 G0 (machine coordinates),
//   G43 H (the length of the tool in the spindle, which the tool change applied) and G49,
//   the drilling cycles G73 G81 G82 G83 G85 G89 with G98/G99, R, Q, P, L, ended by G80,
//   F S T, M0 M1 M2 M30 M3 M4 M5 M6 M7 M8 M9, M62/M63 P (synchronized outputs 1..8),
//   N line numbers, a program number "O1001", comments, "/" block delete (the line is skipped),
//   "%" start and end marks. G40 G54 G94 name the only state this machine has.
// Anything else, a word that nothing on its line uses, or an impossible value is an error that
// names the line (codes the posts write that this machine cannot carry out say why); nothing is
// skipped silently.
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
    enum class Motion { None, Rapid, Linear, ArcClockwise, ArcCounterClockwise, Drill };
    struct Codes;
    // The words a drilling cycle keeps while it stays in force, as the program wrote them.
    struct DrillWords {
        std::optional<double> retract;  // R
        std::optional<double> bottom;   // the drill axis' word: Z in G17
        std::optional<double> peck;     // Q
        std::optional<double> dwell;    // P, seconds
    };
    // The plane's two axes in right-handed order and its normal (the helix and drill axis).
    struct PlaneAxes {
        int a, b, n;
    };

    void execute(const GCodeLine& words, long line);
    PlaneAxes planeAxes() const;
    void checkToolLength(const GCodeLine& words) const;
    void goHome(const GCodeLine& words, std::uint32_t axisWords, long line);
    void moveInMachineCoordinates(const GCodeLine& words, std::uint32_t axisWords, long line);
    void sentToMachinePosition(std::uint8_t axes, long line);
    // Refuses `what` when one of `axes` went to a machine position and has no work position yet.
    void requirePlaced(std::uint8_t axes, std::string_view what) const {
        if ((axes & unplaced_) != 0) refuseUnplaced(axes, what);
    }
    [[noreturn]] void refuseUnplaced(std::uint8_t axes, std::string_view what) const;
    // ---- the drilling cycles (drill_cycles.cpp)
    void drill(const GCodeLine& words, std::optional<double> dwellWord, long line);
    void drillHole(int code, int axis, double retract, double bottom, long line);
    void drillAxisTo(int axis, double level, bool rapid, long line);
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
    std::optional<int> loadedTool_;  // the last M6
    int drillCode_ = 0;              // G81 as 810
    DrillWords drillWords_;
    bool retractToStart_ = true;  // G98 (where the cycle started, at least R); G99: R
    // Axes sent to a machine position (G28, G53): where they stand in work coordinates is known
    // only at the machine, until a G0 names them; and the line that sent each.
    std::uint8_t unplaced_ = 0;
    std::array<long, kAxisCount> unplacedBy_{};
    bool contentSeen_ = false;
    bool ended_ = false;
};

}  // namespace vantor
