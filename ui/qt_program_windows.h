#pragma once

#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>

#include "execution/program_windows.h"

namespace vantor::ui {

// Program execution's dialogs on Qt: the file dialog and the notes, modal over the main window.
class QtProgramWindows final : public ProgramWindows {
  public:
    // The main window the dialogs belong to and its present scale over its design scale.
    void attachMainWindow(QWidget* window, std::function<QSizeF()> scale) {
        mainWindow_ = window;
        scale_ = std::move(scale);
    }

    void showFileDialog(FileDialog& dialog) override;
    void showNotes(NotesSession& notes) override;

  private:
    QPointer<QWidget> mainWindow_;
    std::function<QSizeF()> scale_;
};

}  // namespace vantor::ui
