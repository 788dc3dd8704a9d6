#include "execution/levelled_program.h"

#include <filesystem>

#include "program_files/levelled_header.h"

namespace vantor {

std::string levellingNote(const std::string& programPath) {
    const std::optional<ScanIdentity> scan = levelledWith(programPath);
    if (!scan) return {};
    return "Levelled with the scan " + scan->name + " (" + std::to_string(scan->size) + " bytes)";
}

bool levelledScanAccepted(const std::string& programPath, const std::string& programName,
                          OperatorDialogs& dialogs) {
    const std::optional<ScanIdentity> levelled = levelledWith(programPath);
    if (!levelled) return true;
    const std::filesystem::path beside =
        std::filesystem::path(programPath).parent_path() / levelled->name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(beside, error)) return true;
    const std::optional<ScanIdentity> now = scanIdentityOf(beside);
    if (!now || *now == *levelled) return true;
    return dialogs.showOperatorMessage(programName + " was levelled with the scan " +
                                           levelled->name +
                                           ", which has changed since: the plate was scanned "
                                           "again.\r\nLevel the program with the new scan "
                                           "first.\r\n\r\n  Start with the old levelling anyway?",
                                       MessageLevel::Question) == MessageAnswer::Yes;
}

}  // namespace vantor
