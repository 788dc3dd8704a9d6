#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/machine_config.h"
#include "preprocessor/preprocessor.h"
#include "program_files/op_file.h"

namespace vantor::test {

// The files of one preprocessed program, read back with the run loop's readers.
struct PreprocessedFiles {
    PreprocessOutcome outcome;
    std::string base;
    OpFileHeader header;
    std::vector<Op> ops;  // up to and including OpEndOfProgram
    std::vector<std::uint8_t> motion;
    std::vector<std::string> eventLines;
};

PreprocessedFiles readPreprocessedFiles(const PreprocessOutcome& outcome, const std::string& base);

// One tick as the run loop streams it: the chip targets after the tick (counts) and which
// samples carried event marks.
struct ReplayedTick {
    std::array<long long, 4> counts{};
    std::array<int, 4> increments{};  // by chip; 0 for chips outside the mask
    unsigned markedChips = 0;         // bit per chip
    std::size_t block = 0;
};

// What the run loop would command, following its rules with work origin 0: a point-to-point move
// puts each named axis where the run loop maps it (with swapXY program X drives chip 1 and
// program Y chip 0 reversed) at round(axisScale x position); a block starts from the chips'
// commanded counts and adds the increments tick by tick, taking the first tick always and
// further ticks while two bytes remain.
struct MotionReplay {
    std::vector<ReplayedTick> ticks;
    std::array<long long, 4> finalCounts{};
    // The counts each point-to-point op left the chips at, in op order.
    std::vector<std::array<long long, 4>> pointToPointCounts;
    bool neededRapidFirst = false;  // a block found an axis the program never placed
    std::size_t blocks = 0;
};

MotionReplay replayMotion(const PreprocessedFiles& files, const MachineConfig& config);

// The chip counts of a program position, by the run loop's point-to-point rule.
std::array<long long, 4> countsOfProgramPoint(const MachineConfig& config,
                                              const std::array<double, 4>& point);
// The program position of chip counts (inverse of the mapping, without rounding).
std::array<double, 4> programPointOfCounts(const MachineConfig& config,
                                           const std::array<long long, 4>& counts);

}  // namespace vantor::test
