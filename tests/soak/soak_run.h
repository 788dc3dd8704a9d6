#pragma once

#include <string>
#include <vector>

#include "tests/soak/soak_case.h"

namespace vantor::soak {

struct SoakResult {
    bool faultInjected = false;         // the fault struck before the program ended
    bool runEnded = false;              // the run's last line was logged
    std::vector<std::string> failures;  // each check the run broke, with what was seen
};

// One run: a fresh program folder and program on a fresh simulated card in virtual time, homed,
// the part program preprocessed and started, the fault at its moment, the program closed; then
// the checks of the machine, the files and a restart on the same card.
SoakResult runCase(const SoakCase& c);

}  // namespace vantor::soak
