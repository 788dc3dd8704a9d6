#pragma once

#include <filesystem>
#include <string>

namespace vantor {

// Where keepFileAside put a file, or why it could not.
struct KeptFile {
    std::filesystem::path path;  // empty on failure
    std::string error;           // empty on success
};

// Moves `file` aside in its own folder under `preferredName` ("default.cfg.bad"). When a file of
// that name is already there, the name gets the moved file's date and time
// ("default.cfg.bad-20030305-140709", then "-2", "-3", ...): an earlier copy is never replaced.
KeptFile keepFileAside(const std::filesystem::path& file, const std::string& preferredName);

}  // namespace vantor
