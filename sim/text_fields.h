#pragma once

#include <string>
#include <string_view>

namespace vantor::sim {

// The simulator's text files (the machine file, the state file) read key = value lines. These
// are shared by their readers.

// The text without the blanks, tabs and carriage returns around it.
std::string_view trim(std::string_view text);

// A value as a message shows it: at most 40 characters ("..." after a longer one), a control
// character as "?".
std::string shown(std::string_view text);

}  // namespace vantor::sim
