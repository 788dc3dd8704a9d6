// vantor-simctl: sends one command to the simulated card of a running program, for tests of
// the running GUI and for an operator trying out faults ("vantor-simctl jam 1 on").
//
//   vantor-simctl [--folder DIR] [--timeout SECONDS] COMMAND [ARGUMENTS...]
//
// DIR is the program folder whose card to reach (default: the folder of this tool, which sits
// in the program folder). Exit status: 0 done, 1 the card refused the command, 2 no card
// answered or the arguments are wrong.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "sim/control_channel.h"

namespace {

std::filesystem::path ownFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : self.parent_path();
}

int usage() {
    std::cerr << "usage: vantor-simctl [--folder DIR] [--timeout SECONDS] COMMAND [ARGUMENTS...]\n"
                 "       vantor-simctl help    lists the commands\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder = ownFolder();
    double timeout = 5.0;
    std::string command;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (command.empty() && argument == "--folder" && i + 1 < argc) {
            folder = argv[++i];
        } else if (command.empty() && argument == "--timeout" && i + 1 < argc) {
            char* end = nullptr;
            timeout = std::strtod(argv[++i], &end);
            if (end == nullptr || *end != '\0' || !(timeout > 0)) return usage();
        } else {
            command += (command.empty() ? "" : " ") + argument;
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
            return 0;
        }
        std::cerr << "vantor-simctl: " << (first.empty() ? "no reply" : first) << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "vantor-simctl: " << e.what() << "\n";
        return 2;
    }
}
