#include "testing/system_editor_recorder.h"

namespace vantor {

std::string RecordingSystemEditor::openFile(const std::filesystem::path& file) {
    if (!refusal_.empty()) return refusal_;
    opened_.push_back(file);
    return {};
}

}  // namespace vantor
