#include "platform/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vantor {

namespace {

// The pipe's write end as the handler sees it. A signal handler can reach no object, so this is
// the one process-wide variable here: set when the handlers are installed, cleared when they are
// taken away.
volatile std::sig_atomic_t handlerWriteEnd = -1;

extern "C" void onTerminationSignal(int signal) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe drops the byte: one waiting signal is enough to end the program.
    [[maybe_unused]] const ssize_t written = ::write(handlerWriteEnd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    handlerWriteEnd = writeEnd_;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed_ = true;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        installed_ = ::sigaction(kSignals[i], &action, &previous_[i]) == 0 && installed_;
}

TerminationSignals::~TerminationSignals() {
    if (readEnd_ < 0) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &previous_[i], nullptr);
    handlerWriteEnd = -1;
    ::close(readEnd_);
    ::close(writeEnd_);
}

int TerminationSignals::takeSignal() {
    if (readEnd_ < 0) return 0;
    int first = 0;
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(readEnd_, bytes, sizeof bytes);
        if (n <= 0) break;
        if (first == 0) first = bytes[0];
    }
    return first;
}

std::string TerminationSignals::nameOf(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

}  // namespace vantor
