/*
 * Finds the running executable's folder through the /proc/self/exe link, or the working folder
 * when that link cannot be read.
 */
#include "platform/executable_folder.h"

namespace vantor {

std::filesystem::path executableFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : self.parent_path();
}

}  // namespace vantor
