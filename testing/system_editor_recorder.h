#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/system_editor.h"

namespace vantor {

// A test editor: remembers which files it was asked to open and starts nothing. A test can make
// it refuse, as a missing editor program would.
class RecordingSystemEditor final : public SystemEditor {
  public:
    Outcome openFile(const std::filesystem::path& file) override;

    void refuseWith(std::string reason) { refusal_ = std::move(reason); }
    const std::vector<std::filesystem::path>& opened() const { return opened_; }

  private:
    std::vector<std::filesystem::path> opened_;
    std::string refusal_;
};

}  // namespace vantor
