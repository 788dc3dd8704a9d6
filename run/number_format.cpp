/*
 * Turns numbers into text: the shortest round-trip decimal form, fixed or scientific by magnitude,
 * or a fixed four-decimal form.
 */
#include "run/number_format.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vantor {

namespace {

template <typename Real>
std::string shortest(Real value) {
    // -0.0 compares equal to 0, so both zeros give "0".
    if (value == 0 || std::isnan(value)) return value == 0 ? "0" : "NaN";
    if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
    const Real magnitude = std::fabs(value);
    const auto format = (magnitude >= Real(1e-5) && magnitude < Real(1e15))
                            ? std::chars_format::fixed
                            : std::chars_format::scientific;
    std::array<char, 64> buffer{};
    // Without a precision, to_chars writes the shortest text that reads back as the same Real, so
    // the float overload turns 0.1f into "0.1".
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace

std::string formatGeneralNumber(double value) {
    return shortest(value);
}
std::string formatGeneralNumber(float value) {
    return shortest(value);
}

std::string formatFourDecimals(double value) {
    // 400 chars hold the largest finite double in fixed notation with four decimals.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 4);
    std::string text(buffer.data(), result.ptr);
    // For example, -0.00004 rounds to "-0.0000" and is written "0.0000".
    if (text == "-0.0000") text = "0.0000";
    return text;
}

}  // namespace vantor
