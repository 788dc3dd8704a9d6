/*
 * Builds the text of the preprocessor's configuration file from the machine configuration, one
 * value per numbered line, and writes it whole into the program folder.
 */
#include "program_files/ziridiv_config.h"

#include <array>
#include <span>

#include "core/number_format.h"
#include "platform/atomic_file.h"
#include "program_files/ziridiv_format.h"

namespace vantor {

namespace {

std::string realValue(float value) {
    const std::string text = formatGeneralNumber(value);
    // A blank goes before a non-negative value and one after every value, so a text "0.5" becomes
    // " 0.5 ".
    return (text.front() == '-' ? "" : " ") + text + " ";
}

}  // namespace

std::string ziridivConfigText(const MachineConfig& c) {
    using namespace ziridiv;
    std::array<std::string, kMetricUnits + 1> lines;  // index = line number; 0 unused
    lines.fill("0");
    const bool swap = c.swapXY;
    lines[kScaleProgramX] = realValue(swap ? c.axisScale[1] : c.axisScale[0]);
    lines[kScaleProgramY] = realValue(swap ? c.axisScale[0] : c.axisScale[1]);
    // The Z scale is written negated, so a positive scale appears without the leading blank.
    lines[kScaleZInverted] = realValue(-c.axisScale[2]);
    lines[kScaleA] = realValue(c.axisScale[3]);
    lines[kRapidSpeed] = realValue(c.rapidSpeed[0]);
    lines[kRapidSpeedZ] = realValue(c.rapidSpeed[2]);
    lines[kCutSpeed] = realValue(c.cutSpeed[0]);
    lines[kPlungeSpeed] = realValue(c.cutSpeed[2]);
    lines[kCutAccel] = realValue(c.cutAccel[0]);
    lines[kSwapXY] = swap ? "1" : "0";
    // With both flags set the line is 1 + 32 = "33".
    lines[kRunFlags] = std::to_string((c.overrideSpeeds ? kOverrideSpeedsFlag : 0) +
                                      (c.moveToOriginBeforeRun ? kMoveToOriginBeforeRunFlag : 0));
    int rotary = 0;
    for (int axis = 0; axis < 4; ++axis)
        if (c.rotaryAxis[static_cast<std::size_t>(axis)]) rotary += 1 << axis;
    lines[kRotaryAxes] = std::to_string(rotary);
    for (int i = 0; i < 7; ++i)
        lines[static_cast<std::size_t>(123 + i)] = std::to_string(1000 * (i + 1));
    for (int i = 0; i < 3; ++i)
        lines[static_cast<std::size_t>(130 + i)] = std::to_string(5 + i);
    lines[kRapidAccel] = realValue(c.rapidAccel[0]);
    lines[kMetricUnits] = c.metricUnits ? "1" : "0";

    std::string text;
    // Writes 167 lines, 1 to kMetricUnits, each the marker byte, the value and CR LF.
    for (std::size_t line = 1; line < lines.size(); ++line) {
        text += static_cast<char>(kMarker);
        text += lines[line];
        text += "\r\n";
    }
    return text;
}

Outcome writeZiridivConfig(const std::filesystem::path& programFolder,
                           const MachineConfig& config) {
    const std::string text = ziridivConfigText(config);
    return replaceFileContents(
        programFolder / ziridiv::kFileName,
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace vantor
