#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vantor {

// What one call of the preprocessor library gave.
struct PreprocessCall {
    bool called = false;        // the library was found and `p` ran to its return
    std::int16_t exitCode = 0;  // `p`'s exit code (0 = the three files stand complete)
    // Why it failed: the loader's text when `p` could not be called, else the library's own
    // last-error text (empty after a success).
    std::string errorText;

    bool failed() const { return !called || exitCode != 0 || !errorText.empty(); }
};

// The G-code preprocessor library (platform/preprocessor_abi.h) as the program sees it: one
// synchronous call on the user-interface thread. The real one loads "libvantorcm1.so" from the
// program folder for each call; tests script it.
class PreprocessorLibrary {
  public:
    using Progress = std::function<void(int phase, int amount)>;

    virtual ~PreprocessorLibrary() = default;
    virtual PreprocessCall preprocess(const std::string& programPath, const Progress& progress,
                                      const std::filesystem::path& programFolder) = 0;
};

// "libvantorcm1.so", opened for each call and closed after it, so a library replaced while the
// program runs is the one used next time. Each call takes the first of the candidate files that
// exists (the program folder's before the installed one: platform/program_locations.h).
class LoadedPreprocessorLibrary final : public PreprocessorLibrary {
  public:
    explicit LoadedPreprocessorLibrary(std::vector<std::filesystem::path> candidates)
        : candidates_(std::move(candidates)) {}

    PreprocessCall preprocess(const std::string& programPath, const Progress& progress,
                              const std::filesystem::path& programFolder) override;

  private:
    std::vector<std::filesystem::path> candidates_;
};

}  // namespace vantor
