#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vantor {

// What identifies a 3D scan's points file, so that a later look can tell whether the file has
// changed since a program was levelled with it.
struct ScanIdentity {
    std::string name;  // the file name without its folder
    std::uint64_t size = 0;
    std::uint32_t checksum = 0;  // CRC-32 of the file's bytes

    bool operator==(const ScanIdentity&) const = default;
};

// The identity of the scan file `file` as it is now; nothing when it cannot be read.
std::optional<ScanIdentity> scanIdentityOf(const std::filesystem::path& file);

// The first two lines of a levelled program (joined by "\n", without the last line end):
// "; levelled with scan NAME, SIZE bytes, CRC-32 XXXXXXXX" and "; levelled from PROGRAM", the
// file name of the program it was made from.
std::string levelledHeader(const ScanIdentity& scan, const std::string& programName);
// The scan a program was levelled with, read from its header (which stands after a leading
// "%"); nothing for a program that was not levelled or cannot be read.
std::optional<ScanIdentity> levelledWith(const std::filesystem::path& program);
// The file name of the program a levelled program was made from; nothing for one that was not
// levelled.
std::optional<std::string> levelledFrom(const std::filesystem::path& program);

}  // namespace vantor
