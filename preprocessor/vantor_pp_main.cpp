// vantor-pp: the preprocessor's command-line front end, the same engine as libvantorcm1.so.
//   vantor-pp PROGRAM [FOLDER]
//   vantor-pp --settings-from CONFIG [FOLDER]
//   vantor-pp --level SCAN PROGRAM OUTPUT [FOLDER]
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "config/config_store.h"
#include "platform/program_locations.h"
#include "platform/temporary_files.h"
#include "preprocessor/machine_settings.h"
#include "preprocessor/preprocess_errors.h"
#include "preprocessor/preprocessor.h"
#include "preprocessor/program_levelling.h"
#include "program_files/program_files.h"
#include "program_files/ziridiv_config.h"
#include "program_files/ziridiv_format.h"

namespace {

// Printed to stdout for --help and to stderr whenever the arguments do not fit; the exit codes it
// lists are the ones main and its helpers return.
constexpr const char* kUsage =
    "Usage: vantor-pp PROGRAM [FOLDER]\n"
    "  or:  vantor-pp --settings-from CONFIG [FOLDER]\n"
    "  or:  vantor-pp --level SCAN PROGRAM OUTPUT [FOLDER]\n"
    "Preprocesses the part program PROGRAM (.nc or .ncd) into its op (.BRK), motion data (.CM)\n"
    "and event (.EV) files beside it, with the machine settings in FOLDER/ziridiv.cfg. FOLDER\n"
    "defaults to the program folder: for an installed vantor-pp the user's\n"
    "$XDG_DATA_HOME/vantor (~/.local/share/vantor), where vantor writes ziridiv.cfg before\n"
    "every preprocess; otherwise the folder of vantor-pp.\n"
    "\n"
    "  --settings-from CONFIG   write FOLDER/ziridiv.cfg from the configuration file CONFIG (a\n"
    "                           program folder's default.cfg) as the program writes it before\n"
    "                           every preprocess; FOLDER defaults to the folder of CONFIG\n"
    "  --level SCAN PROGRAM OUTPUT\n"
    "                           write OUTPUT, a new program: PROGRAM with its feed moves split\n"
    "                           along the surface a 3D scan measured (SCAN, its TXT points\n"
    "                           file) and raised by the surface's height; rapids stay as they\n"
    "                           are. The machine's units come from FOLDER/ziridiv.cfg when it\n"
    "                           is there. OUTPUT may be neither PROGRAM nor SCAN\n"
    "  --help                   show this text and end\n"
    "\n"
    "Exit status:\n"
    "  0   done\n"
    "  1   an error in the G-code\n"
    "  2   ziridiv.cfg missing or malformed (with --settings-from: CONFIG unusable)\n"
    "  3   a file error\n"
    "  4   bad arguments\n"
    "  5   an internal error\n"
    "  6   SCAN is not a grid of heights\n";

std::string clockText(double seconds) {
    // Seconds are rounded to whole seconds and the hours are not wrapped: 3725.4 s becomes 3725,
    // printed 01:02:05.
    const long total = std::lround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                  total % 60);
    return text;
}

int writeSettings(const std::filesystem::path& configFile, const std::filesystem::path& folder) {
    vantor::MachineConfig config;
    try {
        // A CONFIG that cannot be read ends with the settings error code, while a failure writing
        // ziridiv.cfg ends with the file error code.
        config = vantor::readConfigFile(configFile);
    } catch (const vantor::ConfigFileError& error) {
        std::fprintf(stderr, "vantor-pp: %s\n", error.what());
        return vantor::kPreprocessSettingsError;
    }
    const vantor::Outcome written = vantor::writeZiridivConfig(folder, config);
    if (written.failed()) {
        std::fprintf(stderr, "vantor-pp: %s\n", written.reason().c_str());
        return vantor::kPreprocessFileError;
    }
    std::printf("wrote %s from %s\n", (folder / vantor::ziridiv::kFileName).c_str(),
                configFile.c_str());
    return 0;
}

// A time-out or a closed terminal ends a long preprocess with SIGTERM, SIGHUP or SIGINT. The
// files it was writing (possibly gigabytes) are only temporaries until the end; this removes
// them, then lets the signal end the process as it would have. A thread waits for the signal, so
// the removal runs outside a signal handler; the signals are blocked everywhere else.
void removeTemporariesOnSignal(std::vector<std::string> names) {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaddset(&signals, signal);
    // The mask is set before the waiting thread starts, so that thread and any thread created
    // later inherit it; when masking fails, no waiter runs and the signals keep their default
    // action.
    if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    std::thread([signals, names = std::move(names)] {
        int signal = 0;
        // sigwait returns the first of the three signals to arrive, whichever thread it was sent
        // to.
        if (::sigwait(&signals, &signal) != 0) return;
        // Only the temporaries tagged with this process's id are removed, so those of another
        // preprocess running at the same time are left alone.
        for (const std::string& name : names)
            vantor::removeTemporariesOf(name, static_cast<long>(::getpid()));
        ::signal(signal, SIG_DFL);
        ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
        ::raise(signal);
    }).detach();
}

int levelProgram(const std::vector<std::string>& args) {
    // The arguments are --level SCAN PROGRAM OUTPUT [FOLDER], so args[1] is the scan, args[2] the
    // program and args[3] the output.
    const std::filesystem::path folder = args.size() == 5
                                             ? std::filesystem::path(args[4])
                                             : vantor::locateRunningProgram().programFolder;
    vantor::LevelSettings settings;
    std::error_code error;
    // ziridiv.cfg is optional here: when it is missing, or its existence cannot be checked (error
    // set, false returned), the default LevelSettings are used; only a file that is present but
    // malformed is an error.
    if (std::filesystem::exists(folder / vantor::ziridiv::kFileName, error)) {
        try {
            settings.machineMetric = vantor::readMachineSettings(folder).metricUnits;
        } catch (const vantor::SettingsError& wrong) {
            std::fprintf(stderr, "vantor-pp: %s\n", wrong.what());
            return vantor::kPreprocessSettingsError;
        }
    }
    // Only OUTPUT is written, so its temporaries are the only ones to remove on a signal.
    removeTemporariesOnSignal({args[3]});
    const vantor::LevelOutcome outcome =
        vantor::levelProgramFile(args[1], args[2], args[3], settings);
    if (outcome.exitCode != vantor::kPreprocessOk) {
        std::fprintf(stderr, "vantor-pp: %s: %s\n", args[2].c_str(), outcome.message.c_str());
        return outcome.exitCode;
    }
    std::printf("%s: %ld lines, %ld feed moves levelled into %ld pieces with %s\n", args[2].c_str(),
                outcome.totals.lines, outcome.totals.feedMoves, outcome.totals.piecesWritten,
                args[1].c_str());
    std::printf("wrote %s\n", args[3].c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // --help or -h counts only as the sole argument; combined with others, it falls through to the
    // checks below.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!args.empty() && args[0] == "--settings-from") {
        if (args.size() < 2 || args.size() > 3) {
            std::fputs(kUsage, stderr);
            return vantor::kPreprocessBadArguments;
        }
        const std::filesystem::path configFile = args[1];
        // Without FOLDER, ziridiv.cfg is written beside CONFIG, whose folder is made absolute
        // first so that a bare file name still has a parent.
        const std::filesystem::path folder =
            args.size() == 3 ? std::filesystem::path(args[2])
                             : std::filesystem::absolute(configFile).parent_path();
        return writeSettings(configFile, folder);
    }
    if (!args.empty() && args[0] == "--level") {
        if (args.size() < 4 || args.size() > 5) {
            std::fputs(kUsage, stderr);
            return vantor::kPreprocessBadArguments;
        }
        return levelProgram(args);
    }
    // rfind at position 0 is a prefix test: any first argument starting with "-" is an unknown
    // option here and is rejected.
    if (args.empty() || args.size() > 2 || args[0].rfind("-", 0) == 0) {
        std::fputs(kUsage, stderr);
        return vantor::kPreprocessBadArguments;
    }
    const std::string& program = args[0];
    const std::filesystem::path folder = args.size() == 2
                                             ? std::filesystem::path(args[1])
                                             : vantor::locateRunningProgram().programFolder;
    // The temporaries can be registered only when the program name yields a base name for the
    // output files.
    if (const auto base = vantor::programBaseName(program)) {
        const vantor::ProgramFileNames names = vantor::programFileNames(*base);
        removeTemporariesOnSignal({names.opFile, names.motionDataFile, names.eventFile});
    }
    // Progress is shown only when stderr is a terminal, so logs and pipes get no carriage-return
    // lines.
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    const vantor::PreprocessProgress progress = [terminal](int phase, int amount) {
        if (!terminal) return;
        // Phases 0 to 4 each cover 10 % (phase 2 at amount 50 gives 25 %); any later phase maps
        // its amount onto 50 to 100 %, so amount 60 gives 80 %.
        const int percent = phase <= 4 ? phase * 10 + amount / 10 : 50 + amount / 2;
        std::fprintf(stderr, "\rPreprocessing %3d%%", percent);
        std::fflush(stderr);
    };

    const vantor::PreprocessOutcome outcome = vantor::preprocessProgram(program, folder, progress);
    // Twenty spaces cover the longest progress text, "Preprocessing 100%", before the cursor
    // returns to the line's start.
    if (terminal) std::fputs("\r                    \r", stderr);
    if (outcome.exitCode != vantor::kPreprocessOk) {
        std::fprintf(stderr, "vantor-pp: %s: %s\n", program.c_str(), outcome.message.c_str());
        std::error_code error;
        // The hint is added only for a settings error while ziridiv.cfg is absent, which is the
        // case where --settings-from can help.
        if (outcome.exitCode == vantor::kPreprocessSettingsError &&
            !std::filesystem::exists(folder / vantor::ziridiv::kFileName, error))
            std::fprintf(stderr,
                         "vantor-pp: the program writes %s into its folder before every "
                         "preprocess; to make one without it: vantor-pp --settings-from "
                         "FOLDER/default.cfg %s\n",
                         std::string(vantor::ziridiv::kFileName).c_str(), folder.c_str());
        return outcome.exitCode;
    }
    const vantor::ProgramTotals& t = outcome.totals;
    const std::string base = *vantor::programBaseName(program);
    std::printf("%s: %ld lines, %ld ops, %ld motion blocks, %ld event marks\n", program.c_str(),
                outcome.lines, t.ops, t.blocks, t.eventLines);
    // The run time is the sum of the three estimates, each rounded separately by clockText, so the
    // parts need not add up to the total exactly.
    std::printf("run time about %s (continuous motion %s, dwells %s, rapids %s)\n",
                clockText(t.motionSeconds + t.dwellSeconds + t.rapidSeconds).c_str(),
                clockText(t.motionSeconds).c_str(), clockText(t.dwellSeconds).c_str(),
                clockText(t.rapidSeconds).c_str());
    std::printf("wrote %s.BRK, %s.CM (%llu bytes), %s.EV\n", base.c_str(), base.c_str(),
                static_cast<unsigned long long>(t.motionBytes), base.c_str());
    return 0;
}
