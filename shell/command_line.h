#pragma once

#include <string>
#include <vector>

namespace vantor {

// The program's command line: a part program followed by batch options ("/home", "/zero",
// "/x 2", "/y -4", "/z -1", "/a 90", "/preprocess", "/run", "/exit"). The program file is the
// first argument unless that argument is an option, so absolute paths such as
// "/home/op/parts/bracket.nc" are program files, not options.
struct CommandLine {
    std::string text;                  // the arguments joined by blanks, as logged
    std::string programFile;           // empty when none was given
    std::vector<std::string> options;  // without the "/", with a coordinate joined: "x 2"
    bool exitRequested = false;        // "/exit" anywhere

    bool empty() const { return text.empty(); }
    // The command line is not empty but names no program file: the usage text is shown.
    bool needsUsage() const { return !empty() && programFile.empty(); }
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);

extern const char* const kCommandLineUsage;

}  // namespace vantor
