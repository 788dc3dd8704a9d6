#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/outcome.h"

namespace vantor {

// Reads the whole of a small file (a settings, machine, state or mesh file) into `contents`
// (left empty on failure). A failure's reason is the system's when it cannot be opened or read,
// "not a regular file" for a device, pipe or folder (a name that leads to /dev/zero or a FIFO
// must neither fill the memory nor hang the caller), or "larger than N bytes". Never blocks on a
// pipe and never reads more than `limit` + 1 bytes.
[[nodiscard]] Outcome readSmallFile(const std::filesystem::path& path, std::size_t limit,
                                    std::string& contents);

}  // namespace vantor
