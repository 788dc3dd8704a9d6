#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vantor {

// Program axes: the axes as the G-code names them.
inline constexpr int kAxisX = 0;
inline constexpr int kAxisY = 1;
inline constexpr int kAxisZ = 2;
inline constexpr int kAxisA = 3;
inline constexpr int kAxisCount = 4;
inline constexpr std::array<char, kAxisCount> kAxisLetters = {'X', 'Y', 'Z', 'A'};

// What the preprocessor knows of the machine, read from "ziridiv.cfg" in the program folder.
struct MachineSettings {
    // Encoder counts per unit of the program's X, Y, Z and A, with the sign each chip counts in
    // for the positive program direction (the file carries Z inverted; it is turned back here).
    std::array<double, kAxisCount> programAxisScale{};
    bool swapXY = false;
    double rapidSpeed = 0;   // units per minute
    double cutSpeed = 0;     // units per minute; replaces F with overrideSpeeds
    double plungeSpeed = 0;  // units per minute; the most Z moves at in a feed move
    double cutAccel = 0;     // units per second squared, on every axis
    double rapidAccel = 0;   // units per second squared
    bool overrideSpeeds = false;
    bool moveToOriginBeforeRun = false;
    bool rotaryA = false;
    // True for millimetres; nothing when the file does not say (then G20/G21 cannot convert).
    std::optional<bool> metricUnits;

    bool axisPresent(int programAxis) const {
        return programAxisScale[static_cast<std::size_t>(programAxis)] != 0;
    }
};

// Parses the text of "ziridiv.cfg"; throws SettingsError naming the line that is wrong.
MachineSettings parseMachineSettings(std::string_view text);

// Reads "ziridiv.cfg" from the program folder; throws SettingsError when it is missing or wrong.
MachineSettings readMachineSettings(const std::filesystem::path& programFolder);

// One motion chip's view of the program: chip counts = countsPerUnit x program position of
// `programAxis`. With swapXY the program's X drives chip 1 and its Y drives chip 0 reversed,
// which is where the run loop puts point-to-point moves, so a streamed point and a
// point-to-point move to the same program position land on the same counts.
struct ChipAxis {
    int programAxis = 0;
    double countsPerUnit = 0;
};

std::array<ChipAxis, kAxisCount> chipAxesOf(const MachineSettings& settings);

}  // namespace vantor
