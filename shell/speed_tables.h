#pragma once

#include <array>
#include <vector>

namespace vantor {

inline constexpr int kSpeedTableEntries = 216;

// The steps of the jog, cut and plunge speed bars: 216 speeds in nine ranges from 0.1 to 800
// (units per minute), each range built by adding its step in single precision, so that the
// bars land on the same values they always have (1.55 is 1.5499996). In millimetres every value
// is 25 times larger. Element 0 is entry 1.
std::vector<float> buildSpeedTable(bool metric);

// The steps of the jog-step bar, positions 0..15.
std::array<double, 16> buildJogStepTable(bool metric);

}  // namespace vantor
