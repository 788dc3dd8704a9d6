// vantor-simctl: sends one command to the simulated card of a running program, for tests of
// the running GUI and for an operator trying out faults ("vantor-simctl jam 1 on").
//
//   vantor-simctl [--folder DIR] [--timeout SECONDS] COMMAND [ARGUMENTS...]
//
// DIR is the program folder whose card to reach (default: the program folder as the program
// decides it, platform/program_locations.h). Exit status: 0 done (also for --help), 1 the card
// refused the command, 2 no card answered, 3 the arguments are wrong.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/program_locations.h"
#include "sim/control_channel.h"
#include "sim/control_commands.h"

namespace {

constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kNoCard = 2;
constexpr int kBadArguments = 3;

constexpr const char* kUsage =
    "Usage: vantor-simctl [--folder DIR] [--timeout SECONDS] COMMAND [ARGUMENTS...]\n"
    "  or:  vantor-simctl --help\n"
    "Sends COMMAND to the simulated controller card of the running vantor whose program folder\n"
    "is DIR, and prints the card's answer.\n"
    "\n"
    "  --folder DIR        the program folder; by default the user's $XDG_DATA_HOME/vantor\n"
    "                      (~/.local/share/vantor) for an installed vantor-simctl, otherwise\n"
    "                      the folder of vantor-simctl\n"
    "  --timeout SECONDS   wait at most SECONDS for the answer (5)\n"
    "  --help              show this text and end\n";

constexpr const char* kExitStatus =
    "\n"
    "Exit status:\n"
    "  0   done\n"
    "  1   the card refused the command\n"
    "  2   no card answered\n"
    "  3   the arguments are wrong\n";

// The card's command list puts each command's text at column 28; a command that fills those
// columns gets a second blank, so that the text still stands apart from it.
std::string withTwoBlanksBeforeTheText(const std::string& line) {
    constexpr std::size_t kTextColumn = 28;
    if (line.size() <= kTextColumn || line[kTextColumn - 1] != ' ' || line[kTextColumn - 2] == ' ')
        return line;
    return line.substr(0, kTextColumn) + " " + line.substr(kTextColumn);
}

int usage() {
    std::cerr << kUsage << kExitStatus;
    return kBadArguments;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder = vantor::locateRunningProgram().programFolder;
    double timeout = 5.0;
    std::string command;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!command.empty()) {  // the command's own arguments
            command += " " + argument;
        } else if (argument == "--help" || argument == "-h") {
            std::cout << kUsage << "\nCommands (CHIP is 0 to 3, the chips of X, Y, Z and A):\n";
            std::istringstream commands(vantor::sim::controlCommandList());
            for (std::string line; std::getline(commands, line);)
                std::cout << "  " << withTwoBlanksBeforeTheText(line) << "\n";
            std::cout << kExitStatus;
            return kDone;
        } else if (argument == "--folder" && i + 1 < argc) {
            folder = argv[++i];
        } else if (argument == "--timeout" && i + 1 < argc) {
            char* end = nullptr;
            timeout = std::strtod(argv[++i], &end);
            if (end == nullptr || *end != '\0' || !(timeout > 0)) return usage();
        } else if (argument.rfind("-", 0) == 0) {
            return usage();  // an unknown option, or one without its value
        } else {
            command = argument;
        }
    }
    if (command.empty()) return usage();

    try {
        const std::string reply = vantor::sim::sendControlCommand(
            folder / vantor::sim::kControlSocketName, command, timeout);
        const auto firstLineEnd = reply.find('\n');
        const std::string first = reply.substr(0, firstLineEnd);
        if (first == "ok") {
            if (firstLineEnd != std::string::npos) std::cout << reply.substr(firstLineEnd + 1);
            return kDone;
        }
        std::cerr << "vantor-simctl: " << (first.empty() ? "no reply" : first) << "\n";
        return kRefused;
    } catch (const std::exception& e) {
        std::cerr << "vantor-simctl: " << e.what() << "\n";
        return kNoCard;
    }
}
