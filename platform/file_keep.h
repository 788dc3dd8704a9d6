#pragma once

#include <filesystem>
#include <string>

#include "platform/outcome.h"

namespace vantor {

// Moves `file` aside in its own folder under `preferredName` ("default.cfg.bad"). When a file of
// that name is already there, the name gets the moved file's date and time
// ("default.cfg.bad-20030305-140709", then "-2", "-3", ...): an earlier copy is never replaced.
// `keptAs` is where the file went (left as it was on failure).
[[nodiscard]] Outcome keepFileAside(const std::filesystem::path& file,
                                    const std::string& preferredName,
                                    std::filesystem::path& keptAs);

}  // namespace vantor
