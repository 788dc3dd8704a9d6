#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vantor {

// A fixed-length text field of the configuration file: N single-byte characters, left-aligned
// and padded with blanks. The bytes are kept exactly as read so that a load and save carries
// them unchanged; the text is trimmed of blanks on both ends when it is used.
template <std::size_t N>
struct FixedText {
    std::array<char, N> bytes = blankBytes();

    static constexpr std::array<char, N> blankBytes() {
        std::array<char, N> b{};
        b.fill(' ');
        return b;
    }

    // The text as used: leading and trailing blanks removed (a NUL also ends the text).
    std::string text() const {
        std::string_view raw(bytes.data(), N);
        raw = raw.substr(0, std::min(raw.find('\0'), raw.size()));
        const auto first = raw.find_first_not_of(' ');
        if (first == std::string_view::npos) return {};
        const auto last = raw.find_last_not_of(' ');
        return std::string(raw.substr(first, last - first + 1));
    }

    // Stores `value` left-aligned and blank-padded; longer text is cut at N characters.
    void assign(std::string_view value) {
        bytes = blankBytes();
        std::copy_n(value.begin(), std::min(value.size(), N), bytes.begin());
    }

    void clear() { bytes = blankBytes(); }

    friend bool operator==(const FixedText&, const FixedText&) = default;
};

}  // namespace vantor
