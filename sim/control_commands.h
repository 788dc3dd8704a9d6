#pragma once

#include <string>

namespace vantor::sim {

class SimulatedCard;

// The simulator's control language: one command per line, acting on a card and its machine as
// a test or an operator at the machine would (cut the power, jam an axis, touch the probe...).
// The reply's first line is "ok" or "error: <why>"; "status" adds the state as "key = value"
// lines. Commands name chips by number, 0 to 3. "help" lists them all.
std::string runControlCommand(SimulatedCard& card, const std::string& line);

// The commands, one a line with what each does: the reply to "help", and vantor-simctl --help.
const char* controlCommandList();

}  // namespace vantor::sim
