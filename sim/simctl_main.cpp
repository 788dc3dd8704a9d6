// vantor-simctl: sends one command to the simulated card of a running program, for tests of
// the running GUI and for an operator trying out faults ("vantor-simctl jam 1 on").
//
//   vantor-simctl [--folder DIR] [--timeout SECONDS] COMMAND [ARGUMENTS...]
//
// DIR is the program folder whose card to reach (default: the folder of this tool, which sits
// in the program folder). Exit status: 0 done (also for --help), 1 the card refused the command,
// 2 no card answered, 3 the arguments are wrong.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "platform/executable_folder.h"
#include "sim/control_channel.h"

namespace {

constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kNoCard = 2;
constexpr int kBadArguments = 3;

constexpr const char* kUsage =
    "usage: vantor-simctl [--folder DIR] [--timeout SECONDS] COMMAND [ARGUMENTS...]\n"
    "  Sends COMMAND to the simulated card of the program running in DIR (default: the folder\n"
    "  of vantor-simctl), waiting at most SECONDS (5) for its answer.\n"
    "  vantor-simctl help    lists the commands\n"
    "exit codes: 0 done, 1 the card refused the command, 2 no card answered, 3 bad arguments\n";

int usage() {
    std::cerr << kUsage;
    return kBadArguments;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder = vantor::executableFolder();
    double timeout = 5.0;
    std::string command;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!command.empty()) {  // the command's own arguments
            command += " " + argument;
        } else if (argument == "--help" || argument == "-h") {
            std::cout << kUsage;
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
