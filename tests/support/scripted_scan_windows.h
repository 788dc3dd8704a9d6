#pragma once

#include <string>
#include <vector>

#include "scan/scan_windows.h"

namespace vantor::test {

// The scan points' file dialogs, answered from a script: each opening takes the next answer (a
// full path), or is cancelled when none is left. Saving and opening have scripts of their own.
struct ScriptedScanWindows final : ScanWindows {
    std::vector<std::string> answers;
    int asked = 0;
    std::vector<std::string> openAnswers;
    std::vector<SaveFileRequest> openRequests;
    std::string chooseSaveFile(const SaveFileRequest&) override {
        const auto next = static_cast<std::size_t>(asked++);
        return next < answers.size() ? answers[next] : std::string();
    }
    std::string chooseOpenFile(const SaveFileRequest& request) override {
        openRequests.push_back(request);
        const std::size_t next = openRequests.size() - 1;
        return next < openAnswers.size() ? openAnswers[next] : std::string();
    }
};

}  // namespace vantor::test
