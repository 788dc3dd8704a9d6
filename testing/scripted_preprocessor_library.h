#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/preprocessor_library.h"

namespace vantor {

// A test preprocessor: records each call (with "ziridiv.cfg" as it stood at that moment), reports
// the scripted progress steps and gives the scripted result. `onCall` may write the program's
// files as a real library would.
class ScriptedPreprocessorLibrary final : public PreprocessorLibrary {
  public:
    struct Call {
        std::string programPath;
        std::filesystem::path programFolder;
        bool settingsWritten = false;  // "ziridiv.cfg" stood in the folder during the call
    };

    std::vector<std::pair<int, int>> progressSteps;  // (phase, amount) reported in order
    PreprocessCall result{.called = true, .exitCode = 0, .errorText = {}};
    std::function<void(const std::string& programPath)> onCall;

    PreprocessCall preprocess(const std::string& programPath, const Progress& progress,
                              const std::filesystem::path& programFolder) override {
        std::error_code error;
        calls_.push_back({programPath, programFolder,
                          std::filesystem::exists(programFolder / "ziridiv.cfg", error)});
        for (const auto& [phase, amount] : progressSteps)
            if (progress) progress(phase, amount);
        if (onCall) onCall(programPath);
        return result;
    }

    const std::vector<Call>& calls() const { return calls_; }

  private:
    std::vector<Call> calls_;
};

}  // namespace vantor
