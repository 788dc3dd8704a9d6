#pragma once

namespace vantor {

class FileDialog;
class NotesSession;

// The program execution's own dialogs, shown modally: the Qt windows render the logic object
// they are given and hand the operator's actions to it; tests script them.
class ProgramWindows {
  public:
    virtual ~ProgramWindows() = default;

    // Shows the file dialog (already opened) until the operator leaves it; the logic object
    // holds the outcome (its ok() was called, or its close()).
    virtual void showFileDialog(FileDialog& dialog) = 0;

    // Shows the notes dialog until it is closed; saving goes through the session.
    virtual void showNotes(NotesSession& notes) = 0;
};

}  // namespace vantor
