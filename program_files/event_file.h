#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantor {

// The event file: text lines ending in CR LF, consumed one per event mark in the motion data.
// A line is "KEYWORD,field1,n": "ONAT" sets tool output n (1..8), "OFFAT" clears it; anything
// else is consumed without effect. The preprocessor writes the G-code line number as field 1.
inline constexpr std::string_view kEventOutputOn = "ONAT";
inline constexpr std::string_view kEventOutputOff = "OFFAT";
inline constexpr int kFirstToolOutput = 1;
inline constexpr int kLastToolOutput = 8;

// The lines of base + ".EV"; element 0 is line 1. Empty when the file is missing or empty.
std::vector<std::string> readEventLines(const std::string& baseName);

struct EventAction {
    enum class Effect { None, SetOutput, ClearOutput };
    Effect effect = Effect::None;
    int output = 0;  // 1..8 when effect is not None
};

// What one event line does; a line with an output number outside 1..8 does nothing.
EventAction parseEventLine(std::string_view line);

// One line for the event file, without the line end.
std::string formatEventLine(bool outputOn, long sourceLine, int output);

}  // namespace vantor
