/*
 * Opens the file dialog and the notes as modal forms over the attached main window, and returns
 * once each closes.
 */
#include "ui/qt_program_windows.h"

#include "ui/fileform.h"
#include "ui/notes.h"

namespace vantor::ui {

void QtProgramWindows::showFileDialog(FileDialog& dialog) {
    FileForm form(dialog, scale_ ? scale_() : QSizeF(1, 1), mainWindow_);
    form.exec();
}

void QtProgramWindows::showNotes(NotesSession& notes) {
    Notes form(notes, mainWindow_);
    form.exec();
}

}  // namespace vantor::ui
