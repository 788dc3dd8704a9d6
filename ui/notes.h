#pragma once

#include <QDialog>
#include <QPointer>
#include <QTableWidget>

#include "execution/operator_notes.h"

class QPlainTextEdit;
class QPushButton;

namespace vantor::ui {

// The notes table: label and text per record, the text edited in a multi-line box laid exactly
// over its cell.
class NotesGrid : public QTableWidget {
    Q_OBJECT
  public:
    using QTableWidget::QTableWidget;

    // Copies the text being edited into its cell and hides the edit box.
    void commitOpenEditor();
    void editorOpened(QWidget* editor) { editor_ = editor; }

  private:
    QPointer<QWidget> editor_;
};

// The notes dialog ("Notes", caption "Operator's NOTES - " and the program's name): the
// operator reads and fills in the program's notes. "SAVE Changes" writes them (the text being
// edited included), "CANCEL Changes" leaves the file as it was.
class Notes : public QDialog {
    Q_OBJECT
  public:
    Notes(NotesSession& session, QWidget* parent);

    // The row height on screen for a record (its twips, at least one pixel).
    static int rowPixels(const NotesRecord& record);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void save();
    void placeControls();

    NotesSession& session_;
    NotesGrid* grid_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace vantor::ui
