#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "preprocessor/gcode_line.h"
#include "preprocessor/height_map.h"
#include "preprocessor/preprocessor.h"

namespace vantor {

// Levelling a part program with a 3D scan of the part's surface: every feed move is split where
// it crosses a grid line of the scan and at `maxPiece`, arcs first turn into lines within the
// program's G64 P tolerance, and each point's Z is raised by the surface height under it. Rapids
// stay as the program wrote them. A feed point outside the scanned area (beyond the half step
// around the grid) is refused, naming its line.
struct LevelSettings {
    // The machine's units, which the scan is in: millimetres when true; nothing when not known
    // (then a program that names its units with G20 or G21 is refused).
    std::optional<bool> machineMetric;
    // The longest feed piece in the machine's units; 0: a quarter of the scan's smallest step.
    double maxPiece = 0;
};

// What the leveller made of a program.
struct LevelTotals {
    long lines = 0;          // of the program read
    long feedMoves = 0;      // feed moves levelled
    long piecesWritten = 0;  // lines of feed pieces written
};

// Levels a program one line at a time, so that memory does not grow with the program. Throws
// ProgramError naming the line for what it cannot level.
class ProgramLeveller {
  public:
    ProgramLeveller(const HeightMap& map, const LevelSettings& settings);

    // Appends to `out` what line `number` becomes (with its line end).
    void levelLine(std::string_view text, long number, std::string& out);

    const LevelTotals& totals() const { return totals_; }

  private:
    enum class Motion { None, Rapid, Linear, Clockwise, CounterClockwise };
    using Point = std::array<double, 4>;  // X Y Z A in program units, work coordinates

    void applyCodes(const GCodeLine& words, long number);
    void rapid(const GCodeLine& words);
    void feed(const GCodeLine& words, long number, std::string& out);
    void arcPoints(const GCodeLine& words, const Point& start, const Point& end, long number);
    void addPiece(const Point& from, const Point& to, long number);
    void writePoint(const Point& p, bool withA, bool first, std::string& out);
    double programUnitsPerMachineUnit() const;

    const HeightMap& map_;
    LevelSettings settings_;
    double maxPiece_ = 0;  // machine units

    bool absolute_ = true;
    bool arcCentreAbsolute_ = false;
    int plane_ = 17;
    std::optional<bool> programMetric_;  // nothing: the machine's units
    std::optional<double> tolerance_;    // G64 P, program units
    Motion motion_ = Motion::None;
    bool ended_ = false;

    Point position_{};             // where the program thinks the tool is
    std::array<bool, 4> known_{};  // whether it has said so for each axis
    double levelOffset_ = 0;       // what the machine's Z stands above position_[2]
    Point written_{};              // the machine's position after the last piece written

    std::vector<Point> points_;  // the current feed move's points after the start
    LevelTotals totals_;
    GCodeLine words_;
};

// Levels `program` with the scan `scanFile` into `output` (written beside and renamed, so that a
// refused or failed levelling leaves nothing under that name). The output may be neither the
// program nor the scan. The exit codes are the preprocessor's, and kLevelScanNotAGrid.
inline constexpr int kLevelScanNotAGrid = 6;
struct LevelOutcome {
    int exitCode = kPreprocessOk;
    std::string message;
    LevelTotals totals;
    ScanIdentity scan;
};
LevelOutcome levelProgramFile(const std::filesystem::path& scanFile,
                              const std::filesystem::path& program,
                              const std::filesystem::path& output, const LevelSettings& settings);

}  // namespace vantor
