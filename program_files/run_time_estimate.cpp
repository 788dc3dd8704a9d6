#include "program_files/run_time_estimate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "program_files/motion_data.h"
#include "program_files/op_file.h"

namespace vantor {

namespace {

// Time is counted in whole units of 1 / (60,000 * axes) s, so that block ticks (1/600 s shared
// by the axes) and dwells (hundredths of a second) add up exactly, in whatever order: a figure
// kept as a reader goes and one scanned afresh round the same way.
std::int64_t unitsPerSecond(std::uint8_t axisMask) {
    const int axisCount = std::popcount(static_cast<unsigned>(axisMask & 0x0F));
    return std::int64_t{kTicksPerSecond} * 100 * std::max(axisCount, 1);
}

std::int64_t unitsOf(const Op& op, std::uint8_t axisMask) {
    const std::int64_t perSecond = unitsPerSecond(axisMask);
    // A mask without axes would make every block take forever; such a file has no usable
    // motion, so its blocks count nothing rather than dividing by zero.
    if (op.code == OpContinuousBlock && (axisMask & 0x0F) != 0) return std::int64_t{op.value} * 100;
    if (op.code != OpDwell) return 0;
    const std::int64_t maxUnits = static_cast<std::int64_t>(kMaxDwellSeconds) * perSecond;
    const std::int64_t units = op.value >= 0 ? std::int64_t{op.value} * perSecond
                                             : -std::int64_t{op.value} * perSecond / 100;
    return std::min(units, maxUnits);
}

// Whole seconds of `units`, halves to the even neighbour.
long roundedSeconds(std::int64_t units, std::int64_t perSecond) {
    const std::int64_t whole = units / perSecond;
    const std::int64_t twiceRest = 2 * (units % perSecond);
    const bool up = twiceRest > perSecond || (twiceRest == perSecond && whole % 2 != 0);
    return static_cast<long>(whole + (up ? 1 : 0));
}

struct ScanResult {
    std::int64_t units = 0;
    int tool = 0;
};

// Adds up time from the current position, stopping at the end of the program or, when asked,
// at the first tool change; then puts the file position back. `each` sees every tool change.
template <typename EachToolChange>
ScanResult scanOps(std::istream& opFile, std::uint8_t axisMask, bool stopAtToolChange,
                   EachToolChange each) {
    // A stream left at its end by an earlier read reports no position until its state is reset.
    if (!opFile.good()) opFile.clear();
    const auto start = opFile.tellg();
    ScanResult result;
    for (;;) {
        const Op op = readOp(opFile);
        if (op.code == OpEndOfProgram) break;
        if (op.code == OpToolChange) {
            each(result.units, op.value);
            if (stopAtToolChange) {
                result.tool = op.value;
                break;
            }
        }
        result.units += unitsOf(op, axisMask);
    }
    opFile.clear();
    opFile.seekg(start);
    return result;
}

}  // namespace

double dwellSeconds(std::int32_t dwellValue) {
    const double seconds = dwellValue >= 0 ? dwellValue : std::abs(dwellValue) / 100.0;
    return std::fmin(seconds, kMaxDwellSeconds);
}

long roundHalfToEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0)) rounded = below + 1;
    return static_cast<long>(rounded);
}

long estimateRunSeconds(std::istream& opFile, std::uint8_t axisMask) {
    const ScanResult scan = scanOps(opFile, axisMask, false, [](std::int64_t, int) {});
    return roundedSeconds(scan.units, unitsPerSecond(axisMask));
}

NextToolChange scanToNextToolChange(std::istream& opFile, std::uint8_t axisMask) {
    const ScanResult scan = scanOps(opFile, axisMask, true, [](std::int64_t, int) {});
    return {scan.tool, roundedSeconds(scan.units, unitsPerSecond(axisMask))};
}

RemainingRunTime::RemainingRunTime(std::istream& opFile, std::uint8_t axisMask)
    : unitsPerSecond_(unitsPerSecond(axisMask)), axisMask_(axisMask) {
    totalUnits_ = scanOps(opFile, axisMask, false, [this](std::int64_t unitsBefore, int tool) {
                      toolChanges_.push_back({unitsBefore, tool});
                  }).units;
}

void RemainingRunTime::passed(const Op& op) {
    if (ended_) return;
    if (op.code == OpEndOfProgram) {
        ended_ = true;
        passedUnits_ = totalUnits_;
        toolChangesPassed_ = toolChanges_.size();
        return;
    }
    if (op.code == OpToolChange && toolChangesPassed_ < toolChanges_.size()) ++toolChangesPassed_;
    passedUnits_ += unitsOf(op, axisMask_);
}

long RemainingRunTime::secondsToEnd() const {
    return roundedSeconds(totalUnits_ - passedUnits_, unitsPerSecond_);
}

NextToolChange RemainingRunTime::nextToolChange() const {
    if (toolChangesPassed_ >= toolChanges_.size()) return {0, secondsToEnd()};
    const ToolChange& next = toolChanges_[toolChangesPassed_];
    return {next.tool, roundedSeconds(next.unitsBefore - passedUnits_, unitsPerSecond_)};
}

}  // namespace vantor
