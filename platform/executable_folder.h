#pragma once

#include <filesystem>

namespace vantor {

// The folder of the running executable, which is the program folder of each of the project's
// programs (the libraries, configuration and files beside them); the working folder when the
// executable's own path cannot be read.
std::filesystem::path executableFolder();

}  // namespace vantor
