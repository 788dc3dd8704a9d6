/*
 * Saves the points by copying the work file that matches the chosen name's ending over that name;
 * only a copy that succeeds clears scanUnsaved.
 */
#include "scan/points_save.h"

#include <filesystem>

#include "core/number_format.h"
#include "platform/atomic_file.h"

namespace vantor {

std::optional<WorkFile> workFileForName(std::string_view fileName) {
    // Only the final name is matched, upper-cased: "out/scan.Dxf" ends in ".DXF" and gives Dxf.
    const std::string name = upperCase(std::filesystem::path(fileName).filename().string());
    auto endsWith = [&name](std::string_view ending) {
        return name.size() >= ending.size() &&
               name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
    };
    if (endsWith(".TXT")) return WorkFile::Txt;
    if (endsWith(".NC")) return WorkFile::Nc;
    if (endsWith(".DXF")) return WorkFile::Dxf;
    if (endsWith(".STL")) return WorkFile::Stl;
    return std::nullopt;
}

void PointsSave::save(ScanWindows& windows) {
    const std::string chosen =
        windows.chooseSaveFile({.title = "Save", .folder = programFolder_, .filter = kFilter});
    // An empty name saves nothing and leaves scanUnsaved as it was.
    if (chosen.empty()) return;
    auto tell = [this](const std::string& text) {
        ui_.systemMessageBox({.title = title_, .text = text, .icon = SystemIcon::Warning});
    };
    const std::optional<WorkFile> file = workFileForName(chosen);
    if (!file) {
        tell(kUnknownEnding);
        return;
    }
    if (const Outcome copied = replaceFileWithCopy(chosen, files_.path(*file)); copied.failed()) {
        tell(kNotSaved + copied.reason());
        return;
    }
    state_.scanUnsaved = false;
}

}  // namespace vantor
