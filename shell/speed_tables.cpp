/*
 * Builds the lookup tables behind the speed bars and the jog-step bar, in inches or, when metric,
 * in millimetres.
 */
#include "shell/speed_tables.h"

namespace vantor {

namespace {

struct SpeedRange {
    float start;
    float step;
    int entries;
};

// The entry counts add up to 216, which is kSpeedTableEntries, and the last range ends at 520 + 14
// × 20 = 800.
constexpr SpeedRange kSpeedRanges[] = {
    {0.1f, 0.05f, 30},  {1.6f, 0.1f, 14},    {3.0f, 0.2f, 21},
    {7.5f, 0.5f, 16},   {16.0f, 1.0f, 35},   {52.0f, 2.0f, 25},
    {105.0f, 5.0f, 40}, {310.0f, 10.0f, 20}, {520.0f, 20.0f, 15},
};

}  // namespace

std::vector<float> buildSpeedTable(bool metric) {
    std::vector<float> table;
    table.reserve(kSpeedTableEntries);
    for (const SpeedRange& range : kSpeedRanges) {
        float value = range.start;
        for (int i = 0; i < range.entries; ++i) {
            // The metric factor of 25 is applied to each accumulated inch value, so metric entry 1
            // is 0.1 × 25 = 2.5.
            table.push_back(metric ? value * 25.0f : value);
            value += range.step;
        }
    }
    return table;
}

std::array<double, 16> buildJogStepTable(bool metric) {
    if (metric)
        return {0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200};
    return {0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02,
            0.05,   0.1,    0.2,    0.5,   1,     2,     5,    10};
}

}  // namespace vantor
