/*
 * Turns numbers into the text the operator sees, and reads numbers back out of text. formatPicture
 * formats by a picture of '0' and other digit marks. formatShortest and numberInText print with %G
 * at 7 or 15 significant digits. formatGeneralNumber prints the shortest text that reads back as
 * the value, and formatFourDecimals prints exactly four decimal places. leadingNumber, trimmed and
 * upperCase handle the reading side, and no function keeps state.
 */
#include "core/number_format.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vantor {

namespace {

// "%.<digits>g" with the exponent written as "E+20" / "E-05".
std::string shortestWithDigits(double value, int digits) {
    // Both zeros print as "0". Otherwise %G picks fixed or exponent form; for example, 1.5e-5 at
    // 15 digits gives "1.5E-05".
    if (value == 0) return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
    std::string text = buffer;
    const auto e = text.find('E');
    if (e != std::string::npos) {
        // Drop "+0" padding beyond two exponent digits: "1E+020" does not occur with %G, but
        // keep at least two digits as the operator is used to.
        std::string mantissa = text.substr(0, e);
        const char sign = text[e + 1];
        std::string digitsPart = text.substr(e + 2);
        // Leading zeros come off the exponent only while more than two digits remain, so "E-05"
        // and "E+100" pass through unchanged.
        while (digitsPart.size() > 2 && digitsPart.front() == '0')
            digitsPart.erase(0, 1);
        text = mantissa + "E" + sign + digitsPart;
    }
    return text;
}

}  // namespace

// A '0' in the picture's integer part asks for a digit there. The run of '0's at the start of the
// fraction part sets how many decimals always show, and the fraction part's full length sets the
// most. Example: 0.5 with "#.###" scales to 500, pads to "0500", splits into "0" and "500", trims
// to "5", drops the lone zero and gives ".5". Likewise, 1.23456 with "0.000" gives "1.235".
std::string formatPicture(double value, std::string_view picture) {
    const auto point = picture.find('.');
    const std::string_view integerPart = picture.substr(0, point);
    const std::string_view fractionPart =
        point == std::string_view::npos ? std::string_view{} : picture.substr(point + 1);
    const int maxDecimals = static_cast<int>(fractionPart.size());
    int minDecimals = 0;
    for (char c : fractionPart) {
        if (c != '0') break;
        ++minDecimals;
    }
    int minIntegerDigits = 0;
    for (char c : integerPart)
        if (c == '0') ++minIntegerDigits;

    const double scale = std::pow(10.0, maxDecimals);
    // Half away from zero on the decimal digits the operator sees; the nudge keeps values such
    // as 0.0005 (stored a hair below) rounding the way they read.
    double scaled = std::fabs(value) * scale;
    scaled = std::floor(scaled + 0.5 + 1e-9 * std::max(1.0, scaled));
    // A value that rounds to zero prints without a minus, so -0.001 with "0.00" gives "0.00".
    const bool negative = value < 0 && scaled != 0;

    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", scaled);
    std::string digits = buffer;
    // Padding keeps at least one digit to the left of the split.
    if (static_cast<int>(digits.size()) <= maxDecimals)
        digits.insert(0, static_cast<std::size_t>(maxDecimals) + 1 - digits.size(), '0');
    std::string integer = digits.substr(0, digits.size() - static_cast<std::size_t>(maxDecimals));
    std::string fraction = digits.substr(digits.size() - static_cast<std::size_t>(maxDecimals));

    while (static_cast<int>(fraction.size()) > minDecimals && fraction.back() == '0')
        fraction.pop_back();
    // The integer digits: drop a lone leading zero unless the picture asks for a digit there.
    if (integer == "0" && minIntegerDigits == 0) integer.clear();
    while (static_cast<int>(integer.size()) < minIntegerDigits)
        integer.insert(0, "0");

    std::string text = negative ? "-" : "";
    text += integer;
    if (point != std::string_view::npos && !fraction.empty()) text += "." + fraction;
    // Anything that formats to nothing, such as 0 with "#.##", becomes "0".
    if (text.empty() || text == "-") text += "0";
    return text;
}

std::string formatShortest(float value) {
    return shortestWithDigits(value, 7);
}

std::string formatShortest(double value) {
    return shortestWithDigits(value, 15);
}

std::string numberInText(double value) {
    // A value of zero or more gets a leading space where a minus would stand, so 5 reads " 5" and
    // -5 reads "-5".
    return (value >= 0 ? " " : "") + formatShortest(value);
}

std::string numberInText(float value) {
    return (value >= 0 ? " " : "") + formatShortest(value);
}

// After trimming, takes the longest prefix of the form sign, digits, point and digits, with at
// least one digit, and returns 0 when there is none. An exponent counts only if a digit follows
// it: "3e" gives 3, "2E+5x" gives 200000, and ".5" gives 0.5.
double leadingNumber(std::string_view text) {
    const std::string t = trimmed(text);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool digits = false;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
        ++i, digits = true;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
            ++i, digits = true;
    }
    if (!digits) return 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        if (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) {
            while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j])))
                ++j;
            i = j;
        }
    }
    return std::strtod(t.substr(0, i).c_str(), nullptr);
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

namespace {

// The shortest text that reads back as `value`; plain decimals for ordinary magnitudes.
template <typename Real>
std::string shortestRoundTrip(Real value) {
    // Zero, NaN and the infinities are spelt out before to_chars is called. Magnitudes from 1e-5
    // up to below 1e15 print in fixed notation and the rest in scientific, each with to_chars'
    // shortest round-trip digits; for example, 1e20 gives "1e+20".
    if (value == 0 || std::isnan(value)) return value == 0 ? "0" : "NaN";
    if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
    const Real magnitude = std::fabs(value);
    const auto format = (magnitude >= Real(1e-5) && magnitude < Real(1e15))
                            ? std::chars_format::fixed
                            : std::chars_format::scientific;
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace

std::string formatGeneralNumber(double value) {
    return shortestRoundTrip(value);
}
std::string formatGeneralNumber(float value) {
    return shortestRoundTrip(value);
}

std::string formatFourDecimals(double value) {
    // 400 characters hold any double in fixed notation with four decimals.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 4);
    std::string text(buffer.data(), result.ptr);
    // A negative value that rounds to zero, such as -0.00001, would print with a minus; it reads
    // "0.0000" instead.
    if (text == "-0.0000") text = "0.0000";
    return text;
}

}  // namespace vantor
