/*
 * Splits one G-code line into words. A leading "/" or "%" sets the line's kind and stops there;
 * otherwise a Scanner walks the text, skipping blanks and comments, and reads the number after
 * each letter. G and M words become whole codes kept in line order, other known letters are stored
 * by bit in present and by index in value, and the first unknown letter is only noted, so the
 * interpreter can blame the code that brought it. Every syntax error throws std::invalid_argument
 * with a message but no line number.
 */
#include "preprocessor/gcode_line.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace vantor {

namespace {

// The letters this dialect knows besides G and M (O is a program number, handled apart), a bit
// per letter.
constexpr std::uint32_t letterBits(std::string_view letters) {
    // Bit 0 stands for A and bit 25 for Z, so the letters must be uppercase A to Z for the shift
    // to stay within 32 bits.
    std::uint32_t bits = 0;
    for (const char letter : letters)
        bits |= 1u << (letter - 'A');
    return bits;
}
// Letters outside this set, such as B, C, D or E, land in unknownLetter rather than in value.
constexpr std::uint32_t kValueLetters = letterBits("AFHIJKLNPQRSTXYZ");

// Parameters, expressions and O-word control flow need a macro interpreter this machine does
// not have; they are named as such rather than as a stray character.
constexpr const char* kParametersRefused =
    "parameters and expressions (\"#\", \"[ ]\") are not supported: write the values out as "
    "plain numbers";
constexpr const char* kOWordsRefused =
    "O-words (subroutines, loops and conditions such as \"O100 SUB\", \"O101 WHILE\") are not "
    "supported; only a program number (\"O1001\") may stand alone on its line";

// Checked before the letter test, so "#1" or "[1+2]" gets the parameters message instead of
// "unexpected".
bool isParameterStart(char c) {
    return c == '#' || c == '[';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// For messages: a printable ASCII character is quoted, and any other byte is shown by its number,
// such as byte 200.
std::string printable(char c) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 32 && code < 127) return std::string("\"") + c + "\"";
    return "byte " + std::to_string(code);
}

// A cursor over one line: peek skips blanks and comments but does not consume the character it
// returns, advance steps past that character, and number reads the value after a word letter.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // The next significant character (comments and blanks skipped), or 0 at the end.
    char peek() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (isBlank(c)) {
                ++at_;
            } else if (c == '(') {
                // Searching for either parenthesis finds the closing one, or else a "(" that would
                // open a nested comment before it.
                const std::size_t close = text_.find_first_of("()", at_ + 1);
                if (close == std::string_view::npos)
                    throw std::invalid_argument("comment is not closed with \")\"");
                if (text_[close] == '(') throw std::invalid_argument("comments cannot be nested");
                at_ = close + 1;
            } else if (c == ';') {
                at_ = text_.size();
            } else {
                return c;
            }
        }
        // 0 means the line is used up; the word loop in parseGCodeLine runs until peek returns it.
        return 0;
    }

    void advance() { ++at_; }

    // A number after a word letter: [+-] digits [. digits], blanks allowed in between.
    double number(char letter) {
        std::array<char, 64> digits;  // only the first `size` are read
        std::size_t size = 0;
        bool negative = false;
        bool sawDigit = false;
        bool sawPoint = false;
        skipBlanks();
        // Taken after leading blanks, so error messages quote the number itself.
        const std::size_t start = at_;
        if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
            negative = text_[at_] == '-';
            ++at_;
        }
        for (; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            // Blanks inside a number are dropped: "X 1 . 5" collects "1.5".
            if (isBlank(c)) continue;
            if (isDigit(c)) {
                sawDigit = true;
            } else if (c == '.' && !sawPoint) {
                sawPoint = true;
            } else {
                break;
            }
            // The 64 slots hold digits and the point but no blanks; one character more is refused
            // rather than cut off.
            if (size == digits.size()) refuseNumber(letter, start, BadNumber::TooLong);
            digits[size++] = c;
        }
        // A lone sign or a lone point, as in "X-" or "X.", has no digit and is refused.
        if (!sawDigit) refuseNumber(letter, start, BadNumber::Missing);
        // "X1e2" would otherwise read as X1 and a word E2, and the message would blame E.
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E') && exponentFollows())
            refuseNumber(letter, start, BadNumber::Exponent);
        double value = 0;
        // The sign was taken off before the loop, so from_chars sees only digits and at most one
        // point.
        std::from_chars(digits.data(), digits.data() + size, value);
        return negative ? -value : value;
    }

  private:
    // Says what is wrong with the number after `letter` that began at `start` and stops at the
    // scanner's place; kept apart, so that the scan of a good number stays small enough to inline.
    enum class BadNumber { Missing, TooLong, Exponent };
    [[noreturn]] void refuseNumber(char letter, std::size_t start, BadNumber why) const {
        if (why == BadNumber::TooLong)
            throw std::invalid_argument(std::string("the number after ") + letter + " is too long");
        if (why == BadNumber::Exponent)
            throw std::invalid_argument(std::string("the number after ") + letter +
                                        " is written with an exponent (\"" +
                                        std::string(text_.substr(start, exponentEnd() - start)) +
                                        "\"); write it out in full");
        // Only when no digit followed does a "#" or "[" at the stop count as a parameter, as in
        // "X#1".
        if (at_ < text_.size() && isParameterStart(text_[at_]))
            throw std::invalid_argument(kParametersRefused);
        throw std::invalid_argument(std::string("a number must follow the word letter ") + letter);
    }

    // At an "e": a digit follows, possibly after a sign.
    bool exponentFollows() const {
        std::size_t next = at_ + 1;
        if (next < text_.size() && (text_[next] == '+' || text_[next] == '-')) ++next;
        return next < text_.size() && isDigit(text_[next]);
    }
    // Ends after the exponent's digits, so the message for "X1e2" quotes "1e2".
    std::size_t exponentEnd() const {
        std::size_t end = at_ + 1;
        if (end < text_.size() && (text_[end] == '+' || text_[end] == '-')) ++end;
        while (end < text_.size() && isDigit(text_[end]))
            ++end;
        return end;
    }

    void skipBlanks() {
        while (at_ < text_.size() && isBlank(text_[at_]))
            ++at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// to_chars writes the shortest form that reads back to the same value, so G1.25 is quoted as
// "G1.25".
std::string wordText(char letter, double value) {
    std::array<char, 48> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return "\"" + std::string(1, letter) + std::string(buffer.data(), end) + "\"";
}

int wholeCode(char letter, double value, int scale) {
    // G values are scaled by 10 and M values by 1. G90.1 gives 901 within rounding; G1.25 gives
    // 12.5, which is more than 1e-6 from a whole number, and is refused as an unknown code. The
    // 1e6 bound keeps the cast to int in range.
    const double scaled = value * scale;
    const double rounded = std::round(scaled);
    if (std::fabs(scaled - rounded) > 1e-6 || std::fabs(rounded) > 1e6)
        throw std::invalid_argument("unknown code " + wordText(letter, value));
    return static_cast<int>(rounded);
}

}  // namespace

void parseGCodeLine(std::string_view text, GCodeLine& out) {
    // The counts and bits are reset, but value keeps older entries: only letters marked in present
    // are meaningful.
    out.kind = GCodeLine::Kind::Words;
    out.present = 0;
    out.gCount = 0;
    out.mCount = 0;
    out.unknownLetter = 0;

    std::size_t first = 0;
    while (first < text.size() && isBlank(text[first]))
        ++first;
    // Block delete counts only as the first non-blank character, and the rest of the line is not
    // parsed at all.
    if (first < text.size() && text[first] == '/') {
        out.kind = GCodeLine::Kind::BlockDeleted;
        return;
    }
    if (first < text.size() && text[first] == '%') {
        Scanner rest(text.substr(first + 1));
        // Only blanks and comments may follow "%"; peek still throws for an unclosed or nested
        // comment there.
        if (rest.peek() != 0)
            throw std::invalid_argument("nothing but a comment may follow \"%\" on its line");
        out.kind = GCodeLine::Kind::Percent;
        return;
    }

    Scanner scanner(text);
    bool firstWord = true;
    for (char c = scanner.peek(); c != 0; c = scanner.peek()) {
        // Lowercase letters fold to uppercase; c is kept unchanged for the parameter check and the
        // messages.
        const char letter = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (isParameterStart(c)) throw std::invalid_argument(kParametersRefused);
        if (letter < 'A' || letter > 'Z') throw std::invalid_argument("unexpected " + printable(c));
        scanner.advance();
        // "O1001" alone names the program (posts write it after the "%"); anything else with an
        // O is control flow.
        if (letter == 'O' && (!firstWord || scanner.peek() == '<'))
            throw std::invalid_argument(kOWordsRefused);
        const double value = scanner.number(letter);
        if (letter == 'O') {
            // The program number must be a non-negative whole number with nothing after it; the
            // line then returns with no words, so empty() is true.
            if (scanner.peek() != 0 || value < 0 || value != std::floor(value))
                throw std::invalid_argument(kOWordsRefused);
            return;
        }
        firstWord = false;
        if (letter == 'G' || letter == 'M') {
            int& count = letter == 'G' ? out.gCount : out.mCount;
            auto& codes = letter == 'G' ? out.gCodes : out.mCodes;
            // At most kMaxCodes G and kMaxCodes M words fit on a line; duplicates are not checked
            // here.
            if (count == GCodeLine::kMaxCodes)
                throw std::invalid_argument(std::string("too many ") + letter +
                                            " words on one line");
            codes[static_cast<std::size_t>(count++)] =
                wholeCode(letter, value, letter == 'G' ? 10 : 1);
            continue;
        }
        const std::uint32_t bit = 1u << (letter - 'A');
        if ((kValueLetters & bit) == 0) {
            // Only the first unknown word is kept, and the scan goes on, so a later syntax error
            // still throws from this function.
            if (out.unknownLetter == 0) {
                out.unknownLetter = letter;
                out.unknownValue = value;
            }
            continue;
        }
        // A known letter given twice, as in "X1 X2", is refused, because value holds one number
        // per letter.
        if (out.present & bit)
            throw std::invalid_argument(std::string("the word ") + letter +
                                        " appears twice on one line");
        out.present |= bit;
        out.value[static_cast<std::size_t>(letter - 'A')] = value;
    }
}

void checkWordLetters(const GCodeLine& line) {
    // Called by the interpreter once every G and M code on the line is known, so that an
    // unsupported code is blamed before its words.
    if (line.unknownLetter != 0)
        throw std::invalid_argument("unsupported word " +
                                    wordText(line.unknownLetter, line.unknownValue));
}

}  // namespace vantor
