#pragma once

#include <filesystem>
#include <string>

namespace vantor {

// The temporary files this program writes beside a file before renaming them over it
// (replaceFileContents, the preprocessor's staged files) are named "<target>.tmp-<pid>-XXXXXX":
// the writer's process id tells a later run which ones a killed writer left behind, and which
// a writer that still runs is filling.

// Creates a fresh temporary file beside `target`, readable and writable by its owner, and
// returns its descriptor (-1 with errno set on failure); `temporary` receives its name.
int createTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary);

// Removes the temporaries of `target` whose writer no longer runs, and those of the older
// naming without a process id ("<target>.tmp-XXXXXX") once they are an hour old. Returns how
// many it removed; a folder that cannot be read is left as it is.
int removeStaleTemporaries(const std::filesystem::path& target);

// Removes the temporaries of `target` written by process `pid` (this process, when it is being
// ended by a signal). Returns how many it removed.
int removeTemporariesOf(const std::filesystem::path& target, long pid);

}  // namespace vantor
