// The C entry points of libvantorcm1.so over the preprocessor engine.
#include "platform/preprocessor_abi.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "preprocessor/preprocessor.h"

namespace {

// The text behind vantorcm1_last_error. A C caller has no object to hold it, so like errno it
// is the library's only state, one per calling thread.
thread_local std::string lastError;

}  // namespace

extern "C" __attribute__((visibility("default"))) int16_t p(const char* programPath,
                                                            VantorPreprocessProgress callback,
                                                            const char* programFolder) {
    try {
        lastError.clear();
        if (programPath == nullptr || programFolder == nullptr) {
            lastError = "the program path and the program folder are both needed";
            return vantor::kPreprocessBadArguments;
        }
        vantor::PreprocessProgress progress;
        if (callback != nullptr)
            progress = [callback](int phase, int amount) { callback(phase, amount); };
        const vantor::PreprocessOutcome outcome =
            vantor::preprocessProgram(programPath, programFolder, progress);
        if (outcome.exitCode != vantor::kPreprocessOk)
            lastError = std::string(programPath) + ": " + outcome.message;
        return static_cast<int16_t>(outcome.exitCode);
    } catch (...) {
        // Nothing may unwind into a C caller.
        return vantor::kPreprocessInternalError;
    }
}

extern "C" __attribute__((visibility("default"))) int32_t vantorcm1_last_error(char* buffer,
                                                                               int32_t size) {
    if (buffer != nullptr && size > 0) {
        const std::size_t room = static_cast<std::size_t>(size) - 1;
        const std::size_t length = std::min(room, lastError.size());
        std::memcpy(buffer, lastError.data(), length);
        buffer[length] = '\0';
    }
    return static_cast<int32_t>(lastError.size());
}
