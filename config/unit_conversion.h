#pragma once

#include "config/machine_config.h"

namespace vantor {

inline constexpr double kMillimetresPerInch = 25.4;

// Converts the lengths of `record`, which is in millimetres when `fromMetric` is true and in
// inches otherwise, to the other unit system; counts per unit (axisScale) take the inverse
// factor. Tool 0, work offset 0, soft limits, backlash, carousel, grid repeat distances,
// spindle and serial settings keep their numbers. metricUnits itself is left to the caller.
void convertRecordUnits(MachineConfig& record, bool fromMetric);

}  // namespace vantor
