/*
 * Helpers that trim key/value fields and shorten values for messages.
 */
#include "sim/text_fields.h"

namespace vantor::sim {

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    // A field of only blanks trims to an empty view.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string shown(std::string_view text) {
    constexpr std::size_t kLongest = 40;
    std::string out(text.substr(0, kLongest));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return text.size() > kLongest ? out + "..." : out;
}

}  // namespace vantor::sim
