#include "platform/program_runner.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/system_editor.h"

namespace vantor {

namespace {

// How often the waiting side gets to paint while the program runs.
constexpr int kWaitSliceMs = 20;

// A descriptor that becomes readable when the process ends, or -1 on kernels without pidfd.
int openProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

}  // namespace

bool PosixProgramRunner::runAndWait(const std::vector<std::string>& argv,
                                    const std::function<void()>& whileWaiting) {
    if (argv.empty()) return false;
    const std::optional<std::string> program = findProgram(argv[0]);
    if (!program) return false;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    // The child reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls here: the parent has threads.
        ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execv(program->c_str(), args.data());
        const int error = errno;
        [[maybe_unused]] ssize_t ignored = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    const bool started = got != static_cast<ssize_t>(sizeof error);

    const int processDescriptor = openProcessDescriptor(child);
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR)) break;
        if (whileWaiting && started) whileWaiting();
        pollfd watch{processDescriptor, POLLIN, 0};
        ::poll(&watch, processDescriptor >= 0 ? 1 : 0, kWaitSliceMs);
    }
    if (processDescriptor >= 0) ::close(processDescriptor);
    return started;
}

}  // namespace vantor
