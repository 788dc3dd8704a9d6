#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/operator_dialogs.h"

namespace vantor {

// A program levelled with a 3D scan names the scan in its first line (its name, size and
// checksum). What the main window says about it, empty for a program that was not levelled.
std::string levellingNote(const std::string& programPath);

// Before a run, the operator is asked whether to start all the same when the program was
// levelled with a scan that stands beside it in its folder and has changed since (the plate
// scanned again), or when it is not levelled but a levelled program made from it stands in its
// folder (the levelled one meant). True: go on.
bool levellingAccepted(const std::string& programPath, const std::string& programName,
                       OperatorDialogs& dialogs);

// The name a program levelled from `program` takes in its folder: "NAME-levelled" and the
// program's ending ("letters.nc" gives "letters-levelled.nc").
std::filesystem::path levelledProgramPath(const std::filesystem::path& program);

// What levelling a program for the operator came to: the new program, or nothing with the
// reason in the text; the text is what the operator is told either way.
struct LevelBesideResult {
    std::optional<std::filesystem::path> levelled;
    std::string text;
};

// Levels `program` with the scan points file `scan` into levelledProgramPath(program), in the
// machine's units (millimetres when `machineMetric`). The original is never written; a program
// that is levelled already is refused (its levelling would be added twice), and so is a file
// of the new name that was not levelled from this program (it is not ours to replace). A
// refusal leaves nothing behind and names the line where it has one.
LevelBesideResult levelProgramBeside(const std::filesystem::path& program,
                                     const std::filesystem::path& scan, bool machineMetric);

}  // namespace vantor
