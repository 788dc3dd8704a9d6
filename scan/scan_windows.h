#pragma once

#include <string>

namespace vantor {

// A file save dialog: the folder it opens in and its file types, as "description|pattern"
// pairs joined by "|".
struct SaveFileRequest {
    std::string title;
    std::string folder;
    std::string filter;
};

// The dialogs of the probing subsystem. The Qt build shows a real one; tests script the answer.
class ScanWindows {
  public:
    virtual ~ScanWindows() = default;
    // The full path the operator chose, empty after Cancel.
    virtual std::string chooseSaveFile(const SaveFileRequest& request) = 0;
};

}  // namespace vantor
