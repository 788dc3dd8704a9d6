#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/outcome.h"

namespace vantor {

// Replaces the whole content of `path` so that the file on disk is always either the old one or
// the complete new one, never a truncated mixture: the bytes are written to a temporary file in
// the same folder, flushed to the disk, and renamed over `path`. On failure the temporary file
// is removed, the old file is untouched, and the failure says what went wrong. Temporaries of
// `path` that a killed writer left behind are removed first (platform/temporary_files.h).
[[nodiscard]] Outcome replaceFileContents(const std::filesystem::path& path,
                                          std::span<const std::uint8_t> bytes);

// Appends `bytes` to `path` (creating it) whole or not at all: a write that fails part of the way
// (a full disk) is cut back off, so the file never ends in the middle of what was appended.
[[nodiscard]] Outcome appendWholeOrNothing(const std::filesystem::path& path,
                                           std::span<const std::uint8_t> bytes);
// Puts `bytes` in front of the last `tailSize` bytes of `path` (a trailer such as a drawing's
// end marker), whole or not at all: the file always ends with its trailer, and a write that
// fails part of the way (a full disk) leaves the file as it was. A file shorter than its trailer
// is refused.
[[nodiscard]] Outcome writeBeforeTail(const std::filesystem::path& path, std::size_t tailSize,
                                      std::span<const std::uint8_t> bytes);
// The same with the bytes of the file `source`, read a piece at a time (a program copied from a
// removable medium may be larger than memory should hold at once).
[[nodiscard]] Outcome replaceFileWithCopy(const std::filesystem::path& path,
                                          const std::filesystem::path& source);

}  // namespace vantor
