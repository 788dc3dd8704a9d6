#pragma once

#include "config/machine_config.h"
#include "platform/master_password.h"
#include "platform/operator_interface.h"

namespace vantor {

inline constexpr const char* kPasswordTitle = "Password required";
inline constexpr const char* kPasswordPrompt = "Enter password";

// The gate in front of the setup dialog: with no stored password it opens at once; otherwise
// the operator's answer (trimmed, lower case) must be the stored password or the shop's master
// password. The answer is neither logged nor kept.
bool setupPasswordAccepted(const MachineConfig& config, const MasterPassword& master,
                           OperatorInterface& ui);

}  // namespace vantor
