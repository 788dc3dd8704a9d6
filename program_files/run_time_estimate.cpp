#include "program_files/run_time_estimate.h"

#include <bit>
#include <cmath>
#include <cstdlib>

#include "program_files/motion_data.h"
#include "program_files/op_file.h"

namespace vantor {

namespace {

struct ScanResult {
    double seconds = 0;
    int tool = 0;
};

// Adds up seconds from the current position, stopping at the end of the program or, when asked,
// at the first tool change; then puts the file position back.
ScanResult scanOps(std::istream& opFile, std::uint8_t axisMask, bool stopAtToolChange) {
    // A stream left at its end by an earlier read reports no position until its state is reset.
    if (!opFile.good()) opFile.clear();
    const auto start = opFile.tellg();
    // A mask without axes would make every block take forever; such a file has no usable motion,
    // so its blocks count nothing rather than dividing by zero.
    const int axisCount = std::popcount(static_cast<unsigned>(axisMask & 0x0F));
    ScanResult result;
    for (;;) {
        const Op op = readOp(opFile);
        if (op.code == OpEndOfProgram) break;
        if (op.code == OpToolChange && stopAtToolChange) {
            result.tool = op.value;
            break;
        }
        if (op.code == OpContinuousBlock && axisCount > 0)
            result.seconds += static_cast<double>(op.value) / axisCount / kTicksPerSecond;
        if (op.code == OpDwell) result.seconds += dwellSeconds(op.value);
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
    return roundHalfToEven(scanOps(opFile, axisMask, false).seconds);
}

NextToolChange scanToNextToolChange(std::istream& opFile, std::uint8_t axisMask) {
    const ScanResult scan = scanOps(opFile, axisMask, true);
    return {scan.tool, roundHalfToEven(scan.seconds)};
}

}  // namespace vantor
