/*
 * Writes, and reads back, the two comment lines that tie a levelled program to the scan file and
 * the source program it was made from. scanIdentityOf reads a scan file once, counting its bytes
 * and computing a CRC-32. levelledHeader turns that identity and a program name into the two
 * header lines. levelledWith and levelledFrom use headerLine to look for those lines among the
 * first three lines of a program, and parse them back. Names are sanitized when written, so that a
 * control character cannot split a header line.
 */
#include "program_files/levelled_header.h"

#include <array>
#include <charconv>
#include <fstream>
#include <string_view>

namespace vantor {
namespace {

constexpr std::string_view kHeaderStart = "; levelled with scan ";
constexpr std::string_view kBytes = " bytes, CRC-32 ";
constexpr std::string_view kFromStart = "; levelled from ";
constexpr int kHeaderLines = 3;  // a leading "%" and the two lines of the header

// The rest of the header line that starts with `start`; nothing when the first lines hold none.
std::optional<std::string> headerLine(const std::filesystem::path& program,
                                      std::string_view start) {
    std::ifstream in(program, std::ios::binary);
    std::string line;
    // Only the first kHeaderLines lines are looked at, so a matching comment further down the
    // program is not taken for the header. A CR before the LF is dropped, so CR LF files match
    // too.
    for (int i = 0; i < kHeaderLines && std::getline(in, line); ++i) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, start.size(), start) == 0) return line.substr(start.size());
    }
    return std::nullopt;
}

// Line feeds and other control characters become '?', so a name always stays on its own header
// line.
std::string sanitized(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text;
}

}  // namespace

std::optional<ScanIdentity> scanIdentityOf(const std::filesystem::path& file) {
    // Builds the byte-wise lookup table for the CRC-32; it is rebuilt on every call.
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // The register starts at all ones and is inverted at the end, as CRC-32 requires.
    std::uint32_t crc = 0xFFFFFFFFu;
    std::uint64_t size = 0;
    std::array<char, 1 << 16> buffer{};
    // The last short read still sets gcount, so its bytes are counted and checksummed before the
    // loop sees the end of the file.
    while (in) {
        in.read(buffer.data(), buffer.size());
        const auto got = static_cast<std::size_t>(in.gcount());
        for (std::size_t i = 0; i < got; ++i)
            crc = table[(crc ^ static_cast<unsigned char>(buffer[i])) & 0xFFu] ^ (crc >> 8);
        size += got;
    }
    // Reaching the end sets failbit, which is expected here; only badbit, a read error, gives
    // nothing.
    if (in.bad()) return std::nullopt;
    return ScanIdentity{
        .name = file.filename().string(), .size = size, .checksum = crc ^ 0xFFFFFFFFu};
}

std::string levelledHeader(const ScanIdentity& scan, const std::string& programName) {
    char checksum[16];
    // Eight lowercase hex digits, zero-padded, which levelledWith reads back in base 16.
    std::snprintf(checksum, sizeof checksum, "%08x", scan.checksum);
    return std::string(kHeaderStart) + sanitized(scan.name) + ", " + std::to_string(scan.size) +
           std::string(kBytes) + checksum + "\n" + std::string(kFromStart) + sanitized(programName);
}

std::optional<std::string> levelledFrom(const std::filesystem::path& program) {
    return headerLine(program, kFromStart);
}

std::optional<ScanIdentity> levelledWith(const std::filesystem::path& program) {
    const std::optional<std::string> line = headerLine(program, kHeaderStart);
    if (!line) return std::nullopt;
    const std::string_view text = *line;
    // Both searches run from the right, so a name containing ", " still splits at the last one:
    // "a, b.xyz, 1200 bytes, CRC-32 1a2b3c4d" gives the name "a, b.xyz" and the size "1200".
    const std::size_t bytes = text.rfind(kBytes);
    if (bytes == std::string_view::npos) return std::nullopt;
    const std::size_t comma = text.rfind(", ", bytes);
    if (comma == std::string_view::npos) return std::nullopt;
    ScanIdentity scan;
    scan.name = std::string(text.substr(0, comma));
    const std::string_view size = text.substr(comma + 2, bytes - comma - 2);
    const std::string_view checksum = text.substr(bytes + kBytes.size());
    const auto sizeRead = std::from_chars(size.data(), size.data() + size.size(), scan.size);
    const auto checksumRead =
        std::from_chars(checksum.data(), checksum.data() + checksum.size(), scan.checksum, 16);
    // Each number must fill its whole field, so trailing text or an empty field rejects the
    // header.
    if (sizeRead.ec != std::errc() || sizeRead.ptr != size.data() + size.size() ||
        checksumRead.ec != std::errc() || checksumRead.ptr != checksum.data() + checksum.size())
        return std::nullopt;
    return scan;
}

}  // namespace vantor
