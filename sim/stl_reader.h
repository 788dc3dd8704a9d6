#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "sim/triangle_mesh.h"

namespace vantor::sim {

// Triangles of an STL file, binary or ASCII. Throws SimFileError naming `fileName` and the line
// (ASCII) or the triangle (binary) for anything that is not a well-formed STL file: a truncated
// file, a count that does not match the size, a missing keyword, a number that is not finite.
std::vector<Triangle> parseStl(std::span<const std::uint8_t> bytes, const std::string& fileName);
// Reads and parses the file; one larger than kLargestStlFile (over a million triangles) or that
// is no regular file is refused before it is read.
std::vector<Triangle> readStlFile(const std::filesystem::path& path);

inline constexpr std::size_t kLargestStlFile = std::size_t{64} << 20;

}  // namespace vantor::sim
