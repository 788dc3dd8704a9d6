#pragma once

#include <string>
#include <vector>

#include "scan/scan_windows.h"

namespace vantor::test {

// The scan points' save dialog, answered from a script: each opening takes the next answer (a
// full path), or is cancelled when none is left.
struct ScriptedScanWindows final : ScanWindows {
    std::vector<std::string> answers;
    int asked = 0;
    std::string chooseSaveFile(const SaveFileRequest&) override {
        const auto next = static_cast<std::size_t>(asked++);
        return next < answers.size() ? answers[next] : std::string();
    }
};

}  // namespace vantor::test
