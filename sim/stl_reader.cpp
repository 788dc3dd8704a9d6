/*
 * Turns STL bytes into triangles. parseStl tries the binary layout first, accepting it only when
 * the size matches the header's triangle count exactly. Otherwise it requires the ASCII keyword
 * "solid" and walks the text word by word through AsciiWords. Both paths reject non-finite
 * coordinates and report failures through fileError with the file name and, for ASCII, the line.
 * readStlFile loads the file under the kLargestStlFile limit before parsing.
 */
#include "sim/stl_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/small_file.h"
#include "sim/file_error.h"

namespace vantor::sim {

namespace {

constexpr std::size_t kBinaryHeader = 80;
constexpr std::size_t kBinaryTriangle = 50;  // normal, three vertices (12 floats), attribute

float littleEndianFloat(const std::uint8_t* bytes) {
    // The bytes are assembled explicitly so the result does not depend on the host's byte order,
    // and memcpy reinterprets the bits as a float.
    const std::uint32_t bits =
        static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
        (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool looksBinary(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kBinaryHeader + 4) return false;
    const std::uint32_t count = static_cast<std::uint32_t>(bytes[80]) |
                                (static_cast<std::uint32_t>(bytes[81]) << 8) |
                                (static_cast<std::uint32_t>(bytes[82]) << 16) |
                                (static_cast<std::uint32_t>(bytes[83]) << 24);
    // The count sits little-endian in bytes 80..83, so a count of 2 requires exactly 84 + 100 =
    // 184 bytes. The product is taken in size_t rather than in 32 bits.
    return bytes.size() == kBinaryHeader + 4 + kBinaryTriangle * std::size_t{count};
}

std::vector<Triangle> parseBinary(std::span<const std::uint8_t> bytes, const std::string& name) {
    // looksBinary has already tied the size to the header's count, so this equals it.
    const std::size_t count = (bytes.size() - kBinaryHeader - 4) / kBinaryTriangle;
    std::vector<Triangle> triangles;
    triangles.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* record = bytes.data() + kBinaryHeader + 4 + i * kBinaryTriangle;
        Triangle t;
        for (std::size_t v = 0; v < 3; ++v) {
            // Vertices start after the 12-byte normal, at offsets 12, 24 and 36, and the normal
            // and the two-byte attribute at 48 are ignored; the second vertex of triangle 3 (i =
            // 2) starts at 84 + 100 + 24 = 208.
            const std::uint8_t* at = record + 12 + 12 * v;
            t[v] =
                Vec3{littleEndianFloat(at), littleEndianFloat(at + 4), littleEndianFloat(at + 8)};
            if (!std::isfinite(t[v].x) || !std::isfinite(t[v].y) || !std::isfinite(t[v].z))
                throw fileError(
                    name, 0,
                    "triangle " + std::to_string(i + 1) + " has a coordinate that is not a number");
        }
        triangles.push_back(t);
    }
    return triangles;
}

// Words of an ASCII STL file with the line each one stands on.
class AsciiWords {
  public:
    AsciiWords(std::string_view text, const std::string& name) : text_(text), name_(name) {}

    bool atEnd() {
        skipSpace();
        return position_ >= text_.size();
    }
    std::string_view next(const char* what) {
        skipSpace();
        if (position_ >= text_.size())
            throw error(std::string("file ends where ") + what + " belongs");
        const std::size_t start = position_;
        // A word ends only at a blank, tab, CR or LF, so any other character, punctuation
        // included, belongs to the word.
        while (position_ < text_.size() && !isSpace(text_[position_]))
            ++position_;
        return text_.substr(start, position_ - start);
    }
    void expect(std::string_view keyword) {
        const int line = line_;
        // The keyword doubles as the 'what' text, so a file ending early reports the keyword it
        // needed.
        const std::string_view word = next(std::string(keyword).c_str());
        if (word != keyword)
            throw fileError(name_, line,
                            "expected '" + std::string(keyword) + "', found '" +
                                std::string(word.substr(0, 40)) + "'");
    }
    double number(const char* what) {
        const int line = line_;
        const std::string_view word = next(what);
        double value = 0;
        const auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (status != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
            throw fileError(name_, line,
                            std::string("bad number for ") + what + ": '" +
                                std::string(word.substr(0, 40)) + "'");
        return value;
    }
    // Skips the rest of the current line (the solid's name).
    void skipLine() {
        // The newline itself is left for skipSpace, which counts it into line_.
        while (position_ < text_.size() && text_[position_] != '\n')
            ++position_;
    }
    int line() {
        skipSpace();
        return line_;
    }
    SimFileError error(const std::string& text) const { return fileError(name_, line_, text); }

  private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void skipSpace() {
        while (position_ < text_.size() && isSpace(text_[position_])) {
            // Only LF advances the line count, so a CR-LF pair counts once.
            if (text_[position_] == '\n') ++line_;
            ++position_;
        }
    }

    std::string_view text_;
    const std::string& name_;
    std::size_t position_ = 0;
    int line_ = 1;
};

std::vector<Triangle> parseAscii(std::span<const std::uint8_t> bytes, const std::string& name) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    AsciiWords words(text, name);
    words.expect("solid");
    words.skipLine();
    std::vector<Triangle> triangles;
    while (true) {
        // line() skips blanks first, so the error names the line the unexpected word stands on.
        const int line = words.line();
        const std::string_view word = words.next("'facet' or 'endsolid'");
        // Anything after endsolid is never read.
        if (word == "endsolid") break;
        if (word != "facet")
            throw fileError(
                name, line,
                "expected 'facet' or 'endsolid', found '" + std::string(word.substr(0, 40)) + "'");
        words.expect("normal");
        // The normal's numbers must be finite but are discarded.
        for (const char* what : {"normal x", "normal y", "normal z"})
            words.number(what);
        words.expect("outer");
        words.expect("loop");
        Triangle t;
        for (Vec3& vertex : t) {
            words.expect("vertex");
            vertex =
                Vec3{words.number("vertex x"), words.number("vertex y"), words.number("vertex z")};
        }
        words.expect("endloop");
        words.expect("endfacet");
        triangles.push_back(t);
    }
    return triangles;
}

}  // namespace

std::vector<Triangle> parseStl(std::span<const std::uint8_t> bytes, const std::string& fileName) {
    // Binary is tried first because a binary header may itself begin with "solid".
    if (looksBinary(bytes)) return parseBinary(bytes, fileName);
    const std::string_view start(reinterpret_cast<const char*>(bytes.data()),
                                 std::min<std::size_t>(bytes.size(), 5));
    // An empty or short input compares unequal here and gets the 'too short' message when it is
    // under 84 bytes.
    if (start != "solid") {
        throw fileError(fileName, 0,
                        bytes.size() < kBinaryHeader + 4
                            ? "too short for an STL file"
                            : "neither ASCII STL (no 'solid' at the start) nor binary STL "
                              "(its triangle count does not match its size)");
    }
    return parseAscii(bytes, fileName);
}

std::vector<Triangle> readStlFile(const std::filesystem::path& path) {
    std::string bytes;
    const Outcome read = readSmallFile(path, kLargestStlFile, bytes);
    if (read.failed()) throw fileError(path.string(), 0, "cannot read the file: " + read.reason());
    return parseStl(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                    path.string());
}

}  // namespace vantor::sim
