/*
 * Records each requested file, or fails every request with the set refusal, opening nothing.
 */
#include "testing/system_editor_recorder.h"

namespace vantor {

Outcome RecordingSystemEditor::openFile(const std::filesystem::path& file) {
    if (!refusal_.empty()) return Outcome::failure(refusal_);
    opened_.push_back(file);
    return Outcome::success();
}

}  // namespace vantor
