#pragma once

#include <string>
#include <string_view>

#include "core/app_identity.h"

namespace vantor {

// What the caption and the status line show once the controller stopped answering.
inline constexpr const char* kDemoModeStatus = "DEMO MODE";
// What the status line shows while the controller's amplifiers are off (a fault, its power lost,
// "No" to re-enabling it), until it is enabled again.
inline constexpr const char* kControllerDisabledStatus = "CONTROLLER DISABLED";

// The main window's caption: title, version, build number, twenty blanks and a status text.
std::string mainWindowCaption(const AppIdentity& identity, std::string_view status);

}  // namespace vantor
