/*
 * Starts a program as a detached process without a shell. The editor's argument vector comes from
 * VISUAL, else EDITOR, else xdg-open, and the program is resolved on PATH before forking. A double
 * fork with a close-on-exec pipe then reports whether the exec worked, without ever waiting for
 * the started program.
 */
#include "platform/system_editor.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vantor {

namespace {

std::optional<std::string> processEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

Outcome cannotStart(const std::string& program, int error) {
    return Outcome::failure("Cannot start \"" + program + "\": " + std::strerror(error));
}

// Splits at any whitespace and honours no quotes, so "my editor" gives two words.
std::vector<std::string> splitAtBlanks(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

}  // namespace

// Resolved before forking, so that the child only has to call execv.
std::optional<std::string> findProgram(const std::string& program) {
    // A name holding a slash is returned as it is, even when no such file exists; the exec failure
    // is then reported through the pipe.
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    // When PATH is unset, a fixed list of folders is searched instead.
    std::istringstream folders(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty PATH entry stands for the current folder.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

DesktopSystemEditor::DesktopSystemEditor() : environment_(processEnvironment) {}

DesktopSystemEditor::DesktopSystemEditor(Environment environment)
    : environment_(std::move(environment)) {}

Outcome DesktopSystemEditor::openFile(const std::filesystem::path& file) {
    return startDetached(editorCommand(environment_("VISUAL"), environment_("EDITOR"), file));
}

std::vector<std::string> editorCommand(const std::optional<std::string>& visual,
                                       const std::optional<std::string>& editor,
                                       const std::filesystem::path& file) {
    std::vector<std::string> argv;
    for (const auto& variable : {visual, editor}) {
        if (variable) argv = splitAtBlanks(*variable);
        // A variable that is set but blank yields no words, so the search falls through to EDITOR
        // and then to xdg-open.
        if (!argv.empty()) break;
    }
    if (argv.empty()) argv.push_back("xdg-open");
    // An absolute path never starts with '-', so no editor can take it for an option.
    argv.push_back(std::filesystem::absolute(file).string());
    return argv;
}

Outcome startDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return Outcome::failure("No program to start");
    const std::optional<std::string> program = findProgram(argv[0]);
    if (!program) return Outcome::failure("Cannot find the program \"" + argv[0] + "\"");

    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return cannotStart(argv[0], errno);

    // Fork twice so that the editor is adopted by init and never lingers as our zombie: the
    // intermediate child exits at once and is reaped here.
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return cannotStart(argv[0], error);
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execv(program->c_str(), args.data());
            const int error = errno;
            // Only a failed exec reaches this line, and the errno it sends becomes the failure's
            // reason in the parent.
            [[maybe_unused]] ssize_t ignored = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        // A failed second fork is reported through the same pipe, even though the intermediate
        // child still exits with 0.
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] ssize_t ignored = ::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    // The intermediate child exits right after its fork, so reaping it (retried on EINTR) does not
    // wait for the editor.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // A whole int on the pipe means the exec or the fork failed. End of file means every write end
    // closed, the grandchild's through a successful exec, so the program started.
    if (got == static_cast<ssize_t>(sizeof error)) return cannotStart(argv[0], error);
    return Outcome::success();
}

}  // namespace vantor
