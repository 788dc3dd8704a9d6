#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QSizeF>

#include "execution/file_dialog.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QTimer;
class QTreeView;

namespace vantor::ui {

// The found list as a table of name and folder, read straight from the dialog's logic.
class FoundListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit FoundListModel(const FileDialog& dialog, QObject* parent)
        : QAbstractTableModel(parent), dialog_(dialog) {}

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The logic's list changed: show it afresh.
    void reload();
    void setSearching(bool searching);

  private:
    const FileDialog& dialog_;
    int rows_ = 0;
    bool searching_ = false;
};

// The file dialog ("fileform", caption "File"): renders FileDialog and hands it the operator's
// choices. The background search runs in slices from a timer, so the dialog takes its events
// between them; it ends when the dialog closes, however it closes.
class FileForm : public QDialog {
    Q_OBJECT
  public:
    // `mainWindowScale` is the main window's present size over its design size.
    FileForm(FileDialog& dialog, QSizeF mainWindowScale, QWidget* parent);
    ~FileForm() override;

    // The search still walks (its slices still run).
    bool searchRunning() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int result) override;

  private:
    void placeControls();
    void showDrives();
    void showFolder();
    void showFind();
    void searchSlice();
    void foundClicked(const QModelIndex& index);
    void ok();

    FileDialog& dialog_;
    QComboBox* drives_ = nullptr;
    QListWidget* folders_ = nullptr;
    QListWidget* files_ = nullptr;
    QTreeView* found_ = nullptr;
    FoundListModel* foundModel_ = nullptr;
    QPushButton* find_ = nullptr;
    QPushButton* copyNotice_ = nullptr;
    QTimer* searchTimer_ = nullptr;
    QTimer* driveTimer_ = nullptr;
    long shownRevision_ = -1;
    int slicesSinceReload_ = 0;
    bool searchArmed_ = false;
    bool updating_ = false;
};

}  // namespace vantor::ui
