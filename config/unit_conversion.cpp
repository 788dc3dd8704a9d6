/*
 * Converts one record in place between inch and millimetre values through two scale functors:
 * lengths, speeds and accelerations take the length factor, and counts per unit take its inverse.
 * Each value is multiplied in double and then rounded back to float.
 */
#include "config/unit_conversion.h"

namespace vantor {

namespace {

// Computed in double and stored as single, as the record has always been converted.
struct Scale {
    double factor;
    void operator()(float& value) const { value = static_cast<float>(value * factor); }
    template <std::size_t N>
    void operator()(std::array<float, N>& values, std::size_t count = N) const {
        for (std::size_t i = 0; i < count; ++i)
            (*this)(values[i]);
    }
};

}  // namespace

void convertRecordUnits(MachineConfig& r, bool fromMetric) {
    // From millimetres the factor is 1/25.4, so 254 mm becomes 10 inches; axisScale takes the
    // opposite direction, so 20320 counts per inch becomes 800 counts per mm.
    const Scale length{fromMetric ? 1.0 / kMillimetresPerInch : kMillimetresPerInch};
    const Scale perLength{fromMetric ? kMillimetresPerInch : 1.0 / kMillimetresPerInch};

    perLength(r.axisScale);
    length(r.rapidSpeed);
    length(r.cutSpeed);
    length(r.rapidAccel);
    length(r.cutAccel);
    length(r.homeBackoff);
    length(r.homeSpeed);
    length(r.homeAccel);
    length(r.approachClearance);
    length(r.exitDistance);
    for (std::size_t tool = 1; tool < kToolEntries; ++tool) {
        length(r.tools[tool].standPosition);
        length(r.tools[tool].lengthOffset);
        length(r.toolXYOffsets[tool].x);
        length(r.toolXYOffsets[tool].y);
    }
    for (std::size_t offset = 1; offset < kWorkOffsetEntries; ++offset)
        length(r.workOffsets[offset].position, 4);
    length(r.jogSpeed);
    length(r.jogAccel);
    length(r.defaultJogStep);
    length(r.pauseRetractDistance);
    length(r.touchPadThickness);
}

}  // namespace vantor
