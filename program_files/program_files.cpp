/*
 * Derives a part program's base name and, from it, the names of the three preprocessed files
 * beside it.
 */
#include "program_files/program_files.h"

#include <cctype>

namespace vantor {

namespace {

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const auto a = static_cast<unsigned char>(tail[i]);
        const auto b = static_cast<unsigned char>(suffix[i]);
        // Bytes go through unsigned char so tolower gets a valid argument; "BRACKET.NC" counts as
        // ending in ".nc".
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> programBaseName(std::string_view programPath) {
    // "bracket.NCD" gives "bracket"; "bracket.txt" gives nothing.
    if (endsWithIgnoringCase(programPath, ".ncd"))
        return std::string(programPath.substr(0, programPath.size() - 4));
    if (endsWithIgnoringCase(programPath, ".nc"))
        return std::string(programPath.substr(0, programPath.size() - 3));
    return std::nullopt;
}

// The extensions are appended in upper case, whatever the case of the program's own extension.
ProgramFileNames programFileNames(const std::string& baseName) {
    return {baseName + std::string(kOpFileExtension),
            baseName + std::string(kMotionDataFileExtension),
            baseName + std::string(kEventFileExtension)};
}

}  // namespace vantor
