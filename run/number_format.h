#pragma once

#include <string>

namespace vantor {

// Numbers in "general number format" as the system writes them into its text files: the shortest
// decimal text that reads back as the same value, in plain decimal notation for ordinary
// magnitudes (scientific only beyond 1e15 or below 1e-5), no blanks, and "0" for zero of either
// sign. The float overload keeps a configuration value such as 0.1f from showing the noise
// digits of its double widening.
std::string formatGeneralNumber(double value);
std::string formatGeneralNumber(float value);

// The picture "0.0000": at least one integer digit, four decimals, rounded; a value that rounds
// to zero is written without a minus sign.
std::string formatFourDecimals(double value);

}  // namespace vantor
