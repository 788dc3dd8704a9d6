#pragma once

#include <string>
#include <string_view>

namespace vantor {

// Formats `value` by a picture such as "0.000", "###0.0000", "#0.0###" or "0.0##": a "0" is a
// digit always shown, a "#" a digit shown only when significant, "." the decimal point. The value
// is rounded (half away from zero) to the last digit position of the picture.
std::string formatPicture(double value, std::string_view picture);

// A number in its shortest general form: up to 7 significant digits for a single-precision
// value, 15 for a double, no trailing zeros, an exponent ("1E+20", "1E-05") only where the
// plain form would be unwieldy.
std::string formatShortest(float value);
std::string formatShortest(double value);

// Numbers in "general number format" as the system writes them into its text files: the shortest
// decimal text that reads back as the same value, in plain decimal notation for ordinary
// magnitudes (scientific only beyond 1e15 or below 1e-5), no blanks, and "0" for zero of either
// sign. The float overload keeps a configuration value such as 0.1f from showing the noise
// digits of its double widening.
std::string formatGeneralNumber(double value);
std::string formatGeneralNumber(float value);

// The picture "0.0000" of the text files: at least one integer digit, four decimals, rounded to
// the nearest (a tie to even, as the decimal conversion does); a value that rounds to zero is
// written without a minus sign.
std::string formatFourDecimals(double value);

// A number inserted into an operator text: a non-negative number carries one leading blank.
std::string numberInText(double value);
std::string numberInText(float value);

// The leading number of a typed text ("12.5mm" -> 12.5, "abc" -> 0), as text boxes are read.
double leadingNumber(std::string_view text);

// Trims blanks (and tabs) on both ends.
std::string trimmed(std::string_view text);

// The text in capitals (ASCII letters only), for the case-blind comparisons of names and
// captions.
std::string upperCase(std::string_view text);

}  // namespace vantor
