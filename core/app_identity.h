#pragma once

#include <string>

namespace vantor {

inline constexpr const char* kProductTitle = "Vantor Zephrinax";
inline constexpr const char* kOemTitle = "CNC Interface";

// The program's name as the operator sees it in captions and messages, and its version.
struct AppIdentity {
    std::string title = kProductTitle;  // "CNC Interface" under OEM branding
    int majorVersion = 0;
    int minorVersion = 0;
    int revision = 0;  // the build number
};

}  // namespace vantor
