#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "preprocessor/program_writer.h"

namespace vantor {

// Exit codes of a preprocess, shared by the library's entry point and vantor-pp.
enum PreprocessExitCode : int {
    kPreprocessOk = 0,
    kPreprocessProgramError = 1,   // the G-code is wrong; the message names the line
    kPreprocessSettingsError = 2,  // "ziridiv.cfg" is missing or malformed
    kPreprocessFileError = 3,      // the program cannot be read or the files cannot be written
    kPreprocessBadArguments = 4,   // no program path, or not a ".nc"/".ncd" file
    kPreprocessInternalError = 5,  // out of memory or a fault of the preprocessor itself
};

// Progress in the phases the program's progress bar knows: phase 0 reading the settings,
// phases 1 to 4 checking the program (a quarter of it each), phase 5 writing the files; the
// amount runs 0..100 within each phase.
using PreprocessProgress = std::function<void(int phase, int amount)>;

struct PreprocessOutcome {
    int exitCode = kPreprocessOk;
    std::string message;  // why it failed; empty on success
    long lines = 0;       // lines of G-code read
    std::uint8_t axisMask = 0;
    ProgramTotals totals;
};

// Preprocesses the part program at `programPath` with the settings in `programFolder`'s
// "ziridiv.cfg": the op, motion data and event files appear beside the program, all three
// complete, or (on any failure) none of them, not even older ones.
//
// Two passes: the first interprets the whole program without writing anything, so that an
// error is reported before any work and the axes that feed moves use are known; the second
// interprets it again and streams the files, planning with a bounded look-ahead, so memory stays
// flat in the size of the program.
PreprocessOutcome preprocessProgram(const std::string& programPath,
                                    const std::filesystem::path& programFolder,
                                    const PreprocessProgress& progress);

}  // namespace vantor
