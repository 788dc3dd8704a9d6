#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vantor {

// The words of one G-code line. Letters are case-insensitive and blanks may stand anywhere
// outside comments (also inside numbers, "X 1 . 5"); comments are "( ... )", not nested, and
// everything after ";". Numbers are decimal with an optional sign and point, no exponent:
// "X1E5" is refused as a number in exponent form. A program number "O1001" standing alone on its
// line is taken as nothing; parameters and expressions ("#1", "[1+2]") and every other O-word
// (subroutines, loops) are refused by name.
//
// A word of a letter the dialect does not know is noted rather than refused at once: the code
// that brought it is the real culprit ("G43 H1" is an unsupported G43, not an unsupported H1),
// and only the interpreter knows the codes. It calls checkWordLetters once it has found every
// code on the line known.
struct GCodeLine {
    enum class Kind {
        Words,         // an ordinary line (possibly without any word)
        BlockDeleted,  // starts with "/": the block-delete switch skips it
        Percent,       // a "%" line: start or end of the program
    };

    static constexpr int kMaxCodes = 12;

    Kind kind = Kind::Words;
    std::uint32_t present = 0;            // bit (letter - 'A') for each word other than G and M
    std::array<double, 26> value{};       // by letter - 'A'
    std::array<int, kMaxCodes> gCodes{};  // G number times ten: G90.1 is 901
    int gCount = 0;
    std::array<int, kMaxCodes> mCodes{};
    int mCount = 0;

    // The first word of a letter the dialect does not know (0: none) and its value.
    char unknownLetter = 0;
    double unknownValue = 0;

    bool has(char letter) const { return (present >> (letter - 'A')) & 1u; }
    double get(char letter) const { return value[static_cast<std::size_t>(letter - 'A')]; }
    bool empty() const { return present == 0 && gCount == 0 && mCount == 0 && unknownLetter == 0; }
};

// Parses one line (without its line end) into `out`; throws std::invalid_argument saying what
// is wrong (the caller adds the line number).
void parseGCodeLine(std::string_view text, GCodeLine& out);

// Throws std::invalid_argument naming the first word of a letter the dialect does not know.
void checkWordLetters(const GCodeLine& line);

}  // namespace vantor
