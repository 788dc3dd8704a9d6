/*
 * Flushes all C streams, then ends the process at once without destructors or atexit handlers.
 */
#include "platform/program_end.h"

#include <cstdio>
#include <cstdlib>

namespace vantor {

void ProcessProgramEnd::endProgram(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace vantor
