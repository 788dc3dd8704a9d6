// vantor-pp: the preprocessor's command-line front end, the same engine as libvantorcm1.so.
//   vantor-pp PROGRAM [FOLDER]
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "preprocessor/preprocessor.h"
#include "run/program_files.h"

namespace {

constexpr const char* kUsage =
    "usage: vantor-pp PROGRAM [FOLDER]\n"
    "  Preprocesses the part program PROGRAM (.nc or .ncd) into its op (.BRK), motion data (.CM)\n"
    "  and event (.EV) files beside it, with the machine settings in FOLDER/ziridiv.cfg\n"
    "  (FOLDER defaults to the folder of vantor-pp).\n"
    "exit codes: 0 done, 1 error in the G-code, 2 ziridiv.cfg missing or malformed,\n"
    "  3 file error, 4 bad arguments, 5 internal error\n";

std::filesystem::path executableFolder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : self.parent_path();
}

std::string clockText(double seconds) {
    const long total = std::lround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                  total % 60);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2 || argc > 3) {
        std::fputs(kUsage, stderr);
        return vantor::kPreprocessBadArguments;
    }
    const std::string program = argv[1];
    const std::filesystem::path folder = argc == 3 ? argv[2] : executableFolder();
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    const vantor::PreprocessProgress progress = [terminal](int phase, int amount) {
        if (!terminal) return;
        const int percent = phase <= 4 ? phase * 10 + amount / 10 : 50 + amount / 2;
        std::fprintf(stderr, "\rPreprocessing %3d%%", percent);
        std::fflush(stderr);
    };

    const vantor::PreprocessOutcome outcome = vantor::preprocessProgram(program, folder, progress);
    if (terminal) std::fputs("\r                    \r", stderr);
    if (outcome.exitCode != vantor::kPreprocessOk) {
        std::fprintf(stderr, "vantor-pp: %s: %s\n", program.c_str(), outcome.message.c_str());
        return outcome.exitCode;
    }
    const vantor::ProgramTotals& t = outcome.totals;
    const std::string base = *vantor::programBaseName(program);
    std::printf("%s: %ld lines, %ld ops, %ld motion blocks, %ld event marks\n", program.c_str(),
                outcome.lines, t.ops, t.blocks, t.eventLines);
    std::printf("run time about %s (continuous motion %s, dwells %s, rapids %s)\n",
                clockText(t.motionSeconds + t.dwellSeconds + t.rapidSeconds).c_str(),
                clockText(t.motionSeconds).c_str(), clockText(t.dwellSeconds).c_str(),
                clockText(t.rapidSeconds).c_str());
    std::printf("wrote %s.BRK, %s.CM (%llu bytes), %s.EV\n", base.c_str(), base.c_str(),
                static_cast<unsigned long long>(t.motionBytes), base.c_str());
    return 0;
}
