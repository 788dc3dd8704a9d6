#pragma once

#include <cstdint>
#include <istream>
#include <vector>

namespace vantor {

// The run loop never dwells longer than this per dwell op.
inline constexpr double kMaxDwellSeconds = 5.0;

// The duration of a dwell op as the run loop executes it: seconds when positive, hundredths of
// a second when negative, at most kMaxDwellSeconds.
double dwellSeconds(std::int32_t dwellValue);

// Rounds to the nearest whole number, halves to the even neighbour (2.5 gives 2).
long roundHalfToEven(double value);

// Seconds from the op file's current position to its end: each continuous block takes
// size / axes / 600 seconds, each dwell what the run loop waits; point-to-point moves and the
// other ops count nothing. `axisMask` is the header's. The file position is restored.
long estimateRunSeconds(std::istream& opFile, std::uint8_t axisMask);

struct NextToolChange {
    int tool = 0;      // 0 when the program ends first (or changes to tool 0)
    long seconds = 0;  // estimated seconds until then
};

// Like estimateRunSeconds, but stops at the first tool change. The file position is restored.
NextToolChange scanToNextToolChange(std::istream& opFile, std::uint8_t axisMask);

struct Op;

// The two figures above kept up to date as a reader goes through the ops, from one scan of the
// file: what estimateRunSeconds and scanToNextToolChange would give at the reader's position,
// without reading the rest of the file again for every op.
class RemainingRunTime {
  public:
    RemainingRunTime() = default;
    // Scans from the file's current position to the end of the program; the position is
    // restored.
    RemainingRunTime(std::istream& opFile, std::uint8_t axisMask);

    // The reader has read `op`: its time lies behind it.
    void passed(const Op& op);

    long secondsToEnd() const;
    NextToolChange nextToolChange() const;

  private:
    struct ToolChange {
        std::int64_t unitsBefore = 0;  // from the scan's start
        int tool = 0;
    };
    std::int64_t unitsPerSecond_ = 1;
    std::uint8_t axisMask_ = 0;
    std::int64_t totalUnits_ = 0;
    std::int64_t passedUnits_ = 0;
    std::vector<ToolChange> toolChanges_;
    std::size_t toolChangesPassed_ = 0;
    bool ended_ = false;
};

}  // namespace vantor
