#pragma once

#include <string>

namespace vantor {

// A file dialog, to save or to open: the folder it opens in and its file types, as
// "description|pattern" pairs joined by "|".
struct SaveFileRequest {
    std::string title;
    std::string folder;
    std::string filter;
};

// The file dialogs of the probing subsystem and of what uses its points files. The Qt build
// shows real ones; tests script the answers.
class ScanWindows {
  public:
    virtual ~ScanWindows() = default;
    // The full path the operator chose, empty after Cancel.
    virtual std::string chooseSaveFile(const SaveFileRequest& request) = 0;
    // The full path of an existing file the operator chose to read, empty after Cancel.
    virtual std::string chooseOpenFile(const SaveFileRequest& request) = 0;
};

}  // namespace vantor
