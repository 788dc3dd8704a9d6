#pragma once

#include <functional>

#include "execution/file_dialog.h"
#include "execution/operator_notes.h"
#include "execution/program_windows.h"

namespace vantor::test {

// The file and notes dialogs as a test plays them: each is handed to the test's function, which
// acts as the operator would (selects, presses OK, edits and saves), then the dialog is closed.
class ScriptedProgramWindows final : public ProgramWindows {
  public:
    std::function<void(FileDialog&)> onFileDialog;
    std::function<void(NotesSession&)> onNotes;
    int fileDialogsShown = 0;
    int notesShown = 0;

    void showFileDialog(FileDialog& dialog) override {
        ++fileDialogsShown;
        if (onFileDialog) onFileDialog(dialog);
    }
    void showNotes(NotesSession& notes) override {
        ++notesShown;
        if (onNotes) onNotes(notes);
    }
};

}  // namespace vantor::test
