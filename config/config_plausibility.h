#pragma once

#include <string>
#include <vector>

#include "config/machine_config.h"

namespace vantor {

// A value of the configuration record that no machine can have: a damaged file, not a setting
// to repair. Named as in the record's field list ("cutSpeed[1]", "tools[7].lengthOffset").
struct ImplausibleValue {
    std::string field;
    std::string value;        // as read: "-88442.5", "nan", "4.773e+22"
    std::string requirement;  // what the field must be: "above 0 on a present axis"

    // "cutSpeed[1] = -88442.5 (must be above 0 on a present axis)"
    std::string describe() const;
};

// Every value of `config` (after the load fix-ups) that breaks a plausibility rule: reals that
// are not numbers or infinite anywhere in the record, then the rules of the table in
// config_plausibility.cpp (speeds, accelerations and scales of present axes, what the motion
// chips can count, COM ports, modes, waits). Empty for a usable record.
std::vector<ImplausibleValue> findImplausibleValues(const MachineConfig& config);

}  // namespace vantor
