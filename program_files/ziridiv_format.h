#pragma once

#include <string_view>

// "ziridiv.cfg": the machine parameters the program hands the preprocessor, rewritten in the
// program folder before every preprocess. Text lines ending in CR LF, each the marker byte 0xFE
// followed by the value: integers and flags as plain decimal, reals (scales, speeds,
// accelerations) in general number format with a blank before a non-negative value and a blank
// after it. Speeds are in units per minute, accelerations in units per second squared, scales in
// encoder counts per unit. Lines not named here carry constants the preprocessor does not use.
namespace vantor::ziridiv {

inline constexpr std::string_view kFileName = "ziridiv.cfg";
inline constexpr unsigned char kMarker = 0xFE;

// 1-based line numbers.
inline constexpr int kScaleProgramX = 3;   // X scale; with swapXY the Y scale
inline constexpr int kScaleProgramY = 4;   // Y scale; with swapXY the X scale
inline constexpr int kScaleZInverted = 5;  // minus the Z scale
inline constexpr int kScaleA = 6;
inline constexpr int kRapidSpeed = 7;
inline constexpr int kRapidSpeedZ = 8;
inline constexpr int kCutSpeed = 9;
inline constexpr int kPlungeSpeed = 10;
inline constexpr int kCutAccel = 11;
inline constexpr int kSwapXY = 18;  // 1 with swapXY
inline constexpr int kRunFlags = 19;
inline constexpr int kRotaryAxes = 31;  // X 1, Y 2, Z 4, A 8
inline constexpr int kRapidAccel = 166;
inline constexpr int kLineCount = 166;
// Appended after the 166 lines: 1 when the machine works in millimetres, 0 in inches. The
// preprocessor needs it to convert G20/G21 programs; a file without it cannot convert units.
inline constexpr int kMetricUnits = 167;

inline constexpr int kOverrideSpeedsFlag = 1;
inline constexpr int kMoveToOriginBeforeRunFlag = 32;

}  // namespace vantor::ziridiv
