#include "platform/preprocessor_library.h"

#include <dlfcn.h>

#include <vector>

#include "platform/preprocessor_abi.h"
#include "platform/program_locations.h"

namespace vantor {

namespace {

// The library's progress callback carries no pointer of the caller's, so the progress function
// of the call in progress is reached through this one slot. It is set only for the duration of
// a call on this thread and put back afterwards (calls do not nest, but a callback that handles
// window events could start another preprocess: the guard keeps each call's own function).
thread_local const PreprocessorLibrary::Progress* activeProgress = nullptr;

void forwardProgress(std::int32_t phase, std::int32_t amount) {
    if (activeProgress != nullptr && *activeProgress) (*activeProgress)(phase, amount);
}

class ActiveProgress {
  public:
    explicit ActiveProgress(const PreprocessorLibrary::Progress& progress)
        : previous_(activeProgress) {
        activeProgress = &progress;
    }
    ~ActiveProgress() { activeProgress = previous_; }
    ActiveProgress(const ActiveProgress&) = delete;
    ActiveProgress& operator=(const ActiveProgress&) = delete;

  private:
    const PreprocessorLibrary::Progress* previous_;
};

std::string loaderText(const std::string& fallback) {
    const char* text = dlerror();
    return text != nullptr ? std::string(text) : fallback;
}

}  // namespace

PreprocessCall LoadedPreprocessorLibrary::preprocess(const std::string& programPath,
                                                     const Progress& progress,
                                                     const std::filesystem::path& programFolder) {
    PreprocessCall call;
    const std::filesystem::path libraryFile = firstExistingFile(candidates_);
    void* handle = dlopen(libraryFile.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        call.errorText = loaderText("cannot load " + libraryFile.string());
        return call;
    }
    dlerror();
    auto* entry = reinterpret_cast<decltype(&p)>(dlsym(handle, kPreprocessorEntryPoint));
    if (entry == nullptr) {
        call.errorText = loaderText(std::string("missing entry point ") + kPreprocessorEntryPoint);
        dlclose(handle);
        return call;
    }
    auto* lastError = reinterpret_cast<decltype(&vantorcm1_last_error)>(
        dlsym(handle, kPreprocessorLastErrorSymbol));
    {
        const ActiveProgress scope(progress);
        call.exitCode = entry(programPath.c_str(), &forwardProgress, programFolder.c_str());
        call.called = true;
    }
    if (lastError != nullptr) {
        std::vector<char> text(1024);
        const std::int32_t length = lastError(text.data(), static_cast<std::int32_t>(text.size()));
        if (length >= static_cast<std::int32_t>(text.size())) {
            text.resize(static_cast<std::size_t>(length) + 1);
            lastError(text.data(), static_cast<std::int32_t>(text.size()));
        }
        call.errorText = text.data();
    }
    if (call.exitCode != 0 && call.errorText.empty())
        call.errorText = "exit code " + std::to_string(call.exitCode);
    dlclose(handle);
    return call;
}

}  // namespace vantor
