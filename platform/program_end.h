#pragma once

namespace vantor {

// How the program ends once its exit sequence has left the machine safe (brake engaged, outputs
// off, card closed, recovery file and log written). The exit can be asked for from deep inside a
// machine operation (Cancel in the controller error dialog during a supervised move, a
// toolchanger that stops answering in the middle of a tool change); the operation that asked
// must never go on, so this never returns to its caller.
class ProgramEnd {
  public:
    virtual ~ProgramEnd() = default;
    [[noreturn]] virtual void endProgram(int status) = 0;
};

// Ends the process at once with `status`. Every file the program keeps is closed after each
// use, the card was closed by the exit sequence and the kernel drops the instance lock, so
// nothing is lost by skipping the unwinding of the windows and nested event loops that may
// still be on the stack (unwinding them would run the machine operations they belong to).
class ProcessProgramEnd final : public ProgramEnd {
  public:
    [[noreturn]] void endProgram(int status) override;
};

}  // namespace vantor
