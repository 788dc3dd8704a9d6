#pragma once

#include "platform/program_end.h"

namespace vantor {

// Thrown where the program would have ended: it unwinds the test out of whatever machine
// operation asked for the exit, so that a test sees the operation never went on.
struct ProgramEnded {
    int status = 0;
};

// For tests: records that the program ended and throws ProgramEnded instead of ending the
// process.
class ThrowingProgramEnd final : public ProgramEnd {
  public:
    int ends = 0;
    int lastStatus = -1;

    [[noreturn]] void endProgram(int status) override {
        ++ends;
        lastStatus = status;
        throw ProgramEnded{status};
    }
};

}  // namespace vantor
