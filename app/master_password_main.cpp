// vantor-master-password: sets or removes the shop's master password for the setup dialog.
//
//   sudo vantor-master-password [FOLDER]          asks for the new password twice
//   sudo vantor-master-password --remove [FOLDER]
//
// The folder defaults to the one the program reads (platform/program_locations.h): /etc/vantor
// for an installed program, else this tool's own folder, the program folder. The password is
// stored as a salted hash in "setup-master.pwd"; the program only honours that file
// while root owns it and nobody else may write it, so this must run as root.
#include <termios.h>
#include <unistd.h>

#include <sys/stat.h>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/master_password.h"
#include "platform/program_locations.h"

namespace {

// One line from the terminal without echo (or from standard input when it is no terminal).
bool readSecret(const char* prompt, std::string& line) {
    const bool terminal = ::isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (terminal) {
        std::cerr << prompt << std::flush;
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << "\n";
    }
    return read;
}

// The setup dialog compares answers trimmed and in lower case.
std::string normalised(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    std::string out(text.substr(first, last - first + 1));
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

constexpr const char* kUsage =
    "Usage: vantor-master-password [--remove] [FOLDER]\n"
    "Sets the shop's master password, which opens vantor's setup dialog whatever password the\n"
    "setup stores. It asks for the new password twice (at least eight characters) and keeps a\n"
    "salted hash of it in FOLDER/setup-master.pwd. vantor honours that file only while root owns\n"
    "it and nobody else may write it, so this must run as root.\n"
    "\n"
    "  --remove       remove the master password\n"
    "  --help         show this text and end\n"
    "\n"
    "FOLDER defaults to the folder vantor reads: /etc/vantor for an installed vantor, otherwise\n"
    "the folder of vantor-master-password (the program folder).\n";

int fail(const std::string& text) {
    std::cerr << "vantor-master-password: " << text << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool remove = false;
    std::filesystem::path folder = vantor::locateRunningProgram().shopFolder;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--remove") {
            remove = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else {
            folder = arg;
        }
    }
    const std::filesystem::path file = folder / vantor::MasterPassword::kFileName;
    if (::geteuid() != 0)
        return fail(
            "run this as root: the program ignores a master password file that root "
            "does not own");
    if (remove) {
        std::error_code error;
        std::filesystem::remove(file, error);
        if (error) return fail(file.string() + ": " + error.message());
        std::cout << "No master password any more.\n";
        return 0;
    }

    std::string first;
    std::string second;
    if (!readSecret("New master password: ", first) || !readSecret("Once more: ", second))
        return fail("no password given");
    const std::string password = normalised(first);
    if (password != normalised(second)) return fail("the two entries differ; nothing changed");
    if (password.size() < 8) return fail("use at least eight characters; nothing changed");

    std::error_code folderError;
    std::filesystem::create_directories(folder, folderError);
    if (folderError) return fail(folder.string() + ": " + folderError.message());
    std::string hashed;
    if (const vantor::Outcome made = vantor::hashPassword(password, hashed); made.failed())
        return fail(made.reason());
    hashed += "\n";
    const vantor::Outcome written = vantor::replaceFileContents(
        file, {reinterpret_cast<const std::uint8_t*>(hashed.data()), hashed.size()});
    if (written.failed()) return fail(written.reason());
    if (::chown(file.c_str(), 0, 0) != 0 || ::chmod(file.c_str(), 0644) != 0)
        return fail(file.string() + ": cannot make it root's and read-only for others");
    std::cout << "Master password set in " << file.string() << "\n";
    return 0;
}
