#pragma once

#include <array>
#include <csignal>
#include <string>

namespace vantor {

// SIGTERM, SIGINT and SIGHUP (a shutdown of the PC, Ctrl+C in the terminal, the terminal
// closing) ask the program to end in order, through its exit sequence, instead of dying with
// the machine's outputs on. The handler only writes the signal's number into a pipe, the one
// thing a signal handler may safely do; the event loop watches the pipe's read end and runs the
// exit from there. One object at a time; the destructor puts the previous handlers back.
class TerminationSignals {
  public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up (the signals then end the program as
    // they always do).
    bool installed() const { return installed_; }
    // Readable when a signal arrived.
    int readDescriptor() const { return readEnd_; }
    // The first signal received since the last call, 0 when none; empties the pipe.
    int takeSignal();

    // "SIGTERM", "SIGINT", "SIGHUP", else "signal <n>".
    static std::string nameOf(int signal);

  private:
    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

    int readEnd_ = -1;
    int writeEnd_ = -1;
    bool installed_ = false;
    std::array<struct sigaction, kSignals.size()> previous_{};
};

}  // namespace vantor
