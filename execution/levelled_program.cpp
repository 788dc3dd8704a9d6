/*
 * Ties a part program to the levelled copy made from it and to the scan it was levelled with.
 * levellingNote and levellingAccepted read the scan identity a program records through
 * levelledWith. levellingAccepted checks that identity against the scan file of that name in the
 * program's folder; for an unlevelled program, it instead looks in the folder for a file whose
 * levelledFrom names the program, and asks the operator before going on. levelProgramBeside names
 * its output with levelledProgramPath and refuses an already levelled input or a foreign output
 * before handing the work to levelProgramFile.
 */
#include "execution/levelled_program.h"

#include <filesystem>

#include "preprocessor/program_levelling.h"
#include "program_files/levelled_header.h"
#include "program_files/program_files.h"

namespace vantor {
namespace {

// A levelled program in the program's folder made from it; nothing when there is none.
std::optional<std::filesystem::path> levelledVersionOf(const std::filesystem::path& program) {
    // The error_code form means a folder that cannot be listed, or a failed step, ends the loop
    // and yields nothing instead of throwing.
    std::error_code error;
    std::filesystem::directory_iterator entry(program.parent_path(), error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::filesystem::path& path = entry->path();
        // The program itself, names programBaseName rejects and non-regular entries are passed
        // over; the first match in the unspecified directory order wins.
        if (path.filename() == program.filename() || !programBaseName(path.string()) ||
            !entry->is_regular_file(error))
            continue;
        // The match is by bare file name, so the copy's record must equal the program's name
        // exactly.
        if (levelledFrom(path) == program.filename().string()) return path;
    }
    return std::nullopt;
}

}  // namespace

// For example, a scan "plate.txt" of 2048 bytes gives "Levelled with the scan plate.txt (2048
// bytes)".
std::string levellingNote(const std::string& programPath) {
    const std::optional<ScanIdentity> scan = levelledWith(programPath);
    if (!scan) return {};
    return "Levelled with the scan " + scan->name + " (" + std::to_string(scan->size) + " bytes)";
}

bool levellingAccepted(const std::string& programPath, const std::string& programName,
                       OperatorDialogs& dialogs) {
    const std::optional<ScanIdentity> levelled = levelledWith(programPath);
    if (!levelled) {
        // An unlevelled program is questioned only when a levelled copy of it stands beside it; an
        // unreadable scan record in that copy shows as "?".
        const std::optional<std::filesystem::path> version = levelledVersionOf(programPath);
        if (!version) return true;
        const std::optional<ScanIdentity> scan = levelledWith(*version);
        return dialogs.showOperatorMessage(
                   programName + " is not levelled, but " + version->filename().string() +
                       " was levelled from it with the scan " + (scan ? scan->name : "?") +
                       ".\r\n\r\n  Start the unlevelled program anyway?",
                   MessageLevel::Question) == MessageAnswer::Yes;
    }
    // The scan is looked for under its recorded name in the program's own folder; when it is gone
    // or its identity cannot be read, the run goes on unasked.
    const std::filesystem::path beside =
        std::filesystem::path(programPath).parent_path() / levelled->name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(beside, error)) return true;
    const std::optional<ScanIdentity> now = scanIdentityOf(beside);
    // Any difference in the compared identity, such as a size grown from 2048 to 2050 bytes, leads
    // to the question.
    if (!now || *now == *levelled) return true;
    return dialogs.showOperatorMessage(programName + " was levelled with the scan " +
                                           levelled->name +
                                           ", which has changed since: the plate was scanned "
                                           "again.\r\nLevel the program with the new scan "
                                           "first.\r\n\r\n  Start with the old levelling anyway?",
                                       MessageLevel::Question) == MessageAnswer::Yes;
}

std::filesystem::path levelledProgramPath(const std::filesystem::path& program) {
    // The stem keeps inner dots and an absent ending stays absent: "a.b.nc" gives
    // "a.b-levelled.nc", "probe" gives "probe-levelled".
    return program.parent_path() /
           (program.stem().string() + "-levelled" + program.extension().string());
}

LevelBesideResult levelProgramBeside(const std::filesystem::path& program,
                                     const std::filesystem::path& scan, bool machineMetric) {
    const std::string name = program.filename().string();
    const std::filesystem::path output = levelledProgramPath(program);
    const std::string outputName = output.filename().string();
    // Every refusal carries no path, so callers tell success from the optional alone.
    auto refused = [&](const std::string& why) {
        return LevelBesideResult{
            std::nullopt, name + " was not levelled:\r\n" + why + "\r\nNothing was written."};
    };
    // Both refusals are decided before levelProgramFile is called, so a refused request writes
    // nothing.
    if (const std::optional<ScanIdentity> already = levelledWith(program))
        return refused(name + " is levelled already, with the scan " + already->name +
                       ". Level the program it was made from" +
                       (levelledFrom(program) ? " (" + *levelledFrom(program) + ")" : "") + ".");
    std::error_code error;
    // With the error ignored, an output whose existence cannot be checked counts as not there.
    const bool replacing = std::filesystem::exists(output, error);
    // An output with no record, or one made from another program, is refused; only this program's
    // earlier levelling is overwritten.
    if (replacing && levelledFrom(output) != name)
        return refused(outputName + " stands in the folder and was not levelled from " + name +
                       "; it is left as it is.");
    const LevelOutcome outcome =
        levelProgramFile(scan, program, output, LevelSettings{.machineMetric = machineMetric});
    // Any exit code other than kPreprocessOk passes the library's own message to the operator.
    if (outcome.exitCode != kPreprocessOk) return refused(outcome.message);
    return {output, name + " was levelled with the scan " + outcome.scan.name + " into " +
                        outputName + (replacing ? ", which replaces the earlier levelling" : "") +
                        ":\r\n" + std::to_string(outcome.totals.feedMoves) +
                        " feed moves follow the surface in " +
                        std::to_string(outcome.totals.piecesWritten) + " pieces."};
}

}  // namespace vantor
