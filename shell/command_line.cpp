#include "shell/command_line.h"

#include <algorithm>
#include <cctype>

#include "core/number_format.h"

namespace vantor {

const char* const kCommandLineUsage =
    "Command line parameter format: \r\n\r\n"
    "Vantor {filename} [/home] [/zero] [/x {coord}] [/y {coord}] [/z {coord}] [/preprocess] [/run] "
    "[/exit]\r\n\r\n\r\n"
    "Example:\r\n\r\n"
    "Vantor C:\\NCfiles\\test.nc /home /zero /x 2 /y -4 /z -1 /zero /preprocess /run /home "
    "/exit\r\n\r\n"
    "vantor /home/operator/nc/test.nc /home /zero /x 2 /y -4 /z -1 /zero /preprocess /run /home "
    "/exit\r\n\r\n";

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An option is "/" and a word of no further "/" whose first letters name a batch command;
// "/x", "/y", "/z", "/a" take their coordinate in the same or the next argument.
bool isOption(const std::string& argument) {
    if (argument.size() < 2 || argument[0] != '/') return false;
    if (argument.find('/', 1) != std::string::npos) return false;
    const std::string word = lower(argument.substr(1));
    for (const char* command : {"ho", "ze", "pr", "ru", "ex"})
        if (word.rfind(command, 0) == 0) return true;
    return word.size() >= 1 && std::string("xyza").find(word[0]) != std::string::npos &&
           (word.size() == 1 || word[1] == ' ');
}

bool takesCoordinate(const std::string& option) {
    return option.size() == 1 &&
           std::string("xyza").find(static_cast<char>(std::tolower(option[0]))) !=
               std::string::npos;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    for (const std::string& argument : arguments) {
        if (!line.text.empty()) line.text += ' ';
        line.text += argument;
    }
    line.exitRequested = lower(line.text).find("/exit") != std::string::npos;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (isOption(argument)) {
            std::string option = trimmed(argument.substr(1));
            if (takesCoordinate(option) && i + 1 < arguments.size() && !isOption(arguments[i + 1]))
                option += " " + trimmed(arguments[++i]);
            line.options.push_back(option);
        } else if (i == 0) {
            line.programFile = trimmed(argument);
        }
        // Anything else that is not an option is skipped, as an unknown option is.
    }
    return line;
}

}  // namespace vantor
