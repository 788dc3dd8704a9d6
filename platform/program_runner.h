#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vantor {

// Starts an outside program (the toolpath viewer) and waits until it has ended. The program is
// started from an argument vector, never through a shell, so no character of a path is
// interpreted.
class ProgramRunner {
  public:
    virtual ~ProgramRunner() = default;

    // Starts `argv` (argv[0] a path, or a name found on PATH) and returns once its process has
    // ended, calling `whileWaiting` every few hundredths of a second meanwhile. False when the
    // program could not be started; then nothing else happened.
    [[nodiscard]] virtual bool runAndWait(const std::vector<std::string>& argv,
                                          const std::function<void()>& whileWaiting) = 0;
};

// The real one: fork and exec with the program's own descriptors only (the lock file, serial
// terminals and sockets of the control program are never inherited), then a wait on the
// process that wakes at once when it ends.
class PosixProgramRunner final : public ProgramRunner {
  public:
    [[nodiscard]] bool runAndWait(const std::vector<std::string>& argv,
                                  const std::function<void()>& whileWaiting) override;
};

}  // namespace vantor
