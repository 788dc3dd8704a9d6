/*
 * Qt front end for a FileDialog. The widgets mirror the dialog's state and send the operator's
 * actions to it, then redraw through showDrives, showFolder or showFind. FoundListModel reads the
 * dialog's found list directly but caches the row count until reload. The updating_ flag makes
 * handlers ignore the signals the form itself causes while it refills widgets. After the first
 * show, a zero-interval timer runs the search slice by slice and a one-second timer rechecks
 * drives. done stops the search on any close, and each show and resize places controls from the
 * dialog's proportional layout.
 */
#include "ui/fileform.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <cmath>

#include "core/window_model.h"

namespace vantor::ui {

namespace {

// How often the found list on screen catches up with the search (it grows in between): every
// so many slices, about a quarter of a second.
constexpr int kSlicesPerFoundListRefresh = 30;
// How often the drive list looks for media that came or went.
constexpr int kDriveRefreshMs = 1000;

int toPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

int FoundListModel::rowCount(const QModelIndex& parent) const {
    // Reports the cached rows_, not the live list size, so views see only what was there at the
    // last reload.
    return parent.isValid() ? 0 : rows_;
}

int FoundListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant FoundListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const auto row = static_cast<std::size_t>(index.row());
    // The bounds check covers rows the view still shows but the live list no longer has.
    if (!index.isValid() || row >= dialog_.found().size()) return {};
    const FoundProgram& entry = dialog_.found()[row];
    if (role == Qt::ToolTipRole) return text(entry.path());
    return text(index.column() == 0 ? entry.name : entry.folder);
}

QVariant FoundListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The count comes from the live list, so during a search it can run ahead of the rows shown.
    if (section == 0) return QString("Name   (%1)").arg(dialog_.found().size());
    return searching_ ? QString("Folder   (searching...)") : QString("Folder");
}

void FoundListModel::reload() {
    beginResetModel();
    rows_ = static_cast<int>(dialog_.found().size());
    endResetModel();
}

void FoundListModel::setSearching(bool searching) {
    searching_ = searching;
    // Only the folder column's header text depends on searching_, so only section 1 is refreshed.
    emit headerDataChanged(Qt::Horizontal, 1, 1);
}

FileForm::FileForm(FileDialog& dialog, QSizeF mainWindowScale, QWidget* parent)
    : QDialog(parent), dialog_(dialog) {
    using namespace fileform;
    setObjectName("fileform");
    setWindowTitle("File");
    setModal(true);

    drives_ = new QComboBox(this);
    // Each widget's object name is its layout control's name, which is how placeControls finds it
    // with findChild.
    drives_->setObjectName(text(std::string(kDrives)));
    folders_ = new QListWidget(this);
    folders_->setObjectName(text(std::string(kFolderTree)));
    files_ = new QListWidget(this);
    files_->setObjectName(text(std::string(kFileList)));
    found_ = new QTreeView(this);
    found_->setObjectName(text(std::string(kFoundList)));
    foundModel_ = new FoundListModel(dialog_, found_);
    found_->setModel(foundModel_);
    found_->setRootIsDecorated(false);
    found_->setUniformRowHeights(true);
    found_->setTextElideMode(Qt::ElideMiddle);  // a long folder keeps its last part in sight
    found_->setSelectionMode(QAbstractItemView::SingleSelection);
    found_->header()->setStretchLastSection(true);
    found_->hide();

    auto button = [this](std::string_view name, std::string_view caption) {
        auto* b = new QPushButton(QString::fromStdString(std::string(caption)), this);
        b->setObjectName(text(std::string(name)));
        // No button becomes the default, so Enter never presses one; keyPressEvent decides what
        // Enter does.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* remember = button(kRemember, "&Remember this Folder");
    find_ = button(kFind, "Find");
    find_->setCheckable(true);
    QPushButton* level = button(kLevel, "&Level...");
    level->setToolTip(
        "Level the selected program with a 3D scan's points file (.TXT) into a new "
        "program beside it");
    QPushButton* preview = button(kPreview, "&Preview");
    QPushButton* okButton = button(kOk, "&OK");
    QPushButton* cancel = button(kCancel, "&Cancel");
    copyNotice_ = button(kCopyNotice, "PLEASE WAIT\nCOPYING FILE...");
    copyNotice_->hide();

    connect(drives_, &QComboBox::activated, this, [this](int index) {
        // Ignores the signal while the form itself is refilling the combo box.
        if (updating_) return;
        dialog_.chooseDrive(static_cast<std::size_t>(index));
        showFind();
        showFolder();
    });
    connect(folders_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The folder's full path comes from the UserRole data that showFolder stores on each item.
        dialog_.chooseFolder(item->data(Qt::UserRole).toString().toStdString());
        showFolder();
    });
    connect(files_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (updating_) return;
        // Clearing the list reports row -1, which becomes "no file selected".
        dialog_.selectFile(row < 0 ? std::nullopt
                                   : std::optional<std::size_t>(static_cast<std::size_t>(row)));
    });
    connect(files_, &QListWidget::itemDoubleClicked, this, [this] { ok(); });
    connect(found_, &QTreeView::clicked, this, &FileForm::foundClicked);
    // Selects the double-clicked program first, so ok acts on it.
    connect(found_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        foundClicked(index);
        ok();
    });
    connect(find_, &QPushButton::toggled, this, [this](bool on) {
        if (updating_) return;
        dialog_.setFind(on);
        showFind();
        showFolder();
    });
    connect(remember, &QPushButton::clicked, this, [this] { dialog_.rememberFolder(); });
    connect(level, &QPushButton::clicked, this, [this] {
        dialog_.levelSelected();
        showFind();
        showFolder();
    });
    connect(preview, &QPushButton::clicked, this, [this] { dialog_.preview(); });
    connect(okButton, &QPushButton::clicked, this, &FileForm::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The dialog logic calls this to redraw the form at once, for example to show the copy notice
    // while a copy runs.
    dialog_.repaint = [this] {
        copyNotice_->setVisible(dialog_.copyNoticeVisible());
        if (copyNotice_->isVisible()) copyNotice_->raise();
        repaint();
    };

    searchTimer_ = new QTimer(this);
    // With a zero interval, the timer fires whenever the event loop is idle, so operator events
    // are handled between slices.
    searchTimer_->setInterval(0);
    connect(searchTimer_, &QTimer::timeout, this, &FileForm::searchSlice);
    driveTimer_ = new QTimer(this);
    driveTimer_->setInterval(kDriveRefreshMs);
    connect(driveTimer_, &QTimer::timeout, this, [this] {
        // Redraws only when refreshDrives reports that the drive list changed.
        if (dialog_.refreshDrives()) showDrives();
    });
    driveTimer_->start();

    // The starting size scales with the main window, from its present size over its design size.
    const Rect size = FileDialog::sizeFor(mainWindowScale.width(), mainWindowScale.height());
    resize(toPixels(size.width), toPixels(size.height));
    showDrives();
    showFolder();
}

FileForm::~FileForm() {
    // The callback is dropped before close so the dialog cannot call back into a form being
    // destroyed.
    dialog_.repaint = nullptr;
    dialog_.close();
}

bool FileForm::searchRunning() const {
    return searchTimer_->isActive();
}

void FileForm::placeControls() {
    WindowModel& layout = dialog_.layout();
    // Widget pixels are turned into twips because the layout works in twips.
    layout.applyProportionalLayout(width() * kTwipsPerPixel, height() * kTwipsPerPixel);
    for (const ControlState& c : layout.controls()) {
        QWidget* w = findChild<QWidget*>(text(c.name));
        // Layout controls with no matching widget are skipped.
        if (w == nullptr) continue;
        w->setGeometry(toPixels(c.current.left), toPixels(c.current.top), toPixels(c.current.width),
                       toPixels(c.current.height));
        QFont font = w->font();
        // Keeps each font at 6 points or more however small the window is scaled.
        font.setPointSizeF(std::max(6.0, c.fontSize));
        font.setBold(c.bold);
        w->setFont(font);
    }
    // The name column takes two fifths of the found list, the folder the rest.
    found_->header()->resizeSection(0, found_->width() * 2 / 5);
}

void FileForm::showDrives() {
    // setCurrentIndex and refilling can emit signals; updating_ makes the handlers ignore them.
    updating_ = true;
    drives_->clear();
    for (const Drive& drive : dialog_.drives())
        drives_->addItem(style()->standardIcon(drive.removable ? QStyle::SP_DriveFDIcon
                                                               : QStyle::SP_DriveHDIcon),
                         text(drive.label));
    drives_->setCurrentIndex(static_cast<int>(dialog_.driveIndex()));
    updating_ = false;
}

void FileForm::showFolder() {
    updating_ = true;
    folders_->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    for (const FolderTreeEntry& entry : dialog_.folderTree()) {
        auto* item = new QListWidgetItem(entry.open ? open : closed,
                                         QString(entry.depth * 3, ' ') + text(entry.name));
        item->setData(Qt::UserRole, text(entry.path.string()));
        folders_->addItem(item);
        // Only an open entry whose path is the current folder is highlighted.
        if (entry.open && entry.path == dialog_.folder()) folders_->setCurrentItem(item);
    }
    files_->clear();
    for (const std::string& name : dialog_.files())
        files_->addItem(text(name));
    if (const auto selected = dialog_.selectedFile())
        files_->setCurrentRow(static_cast<int>(*selected));
    drives_->setCurrentIndex(static_cast<int>(dialog_.driveIndex()));
    updating_ = false;
}

void FileForm::showFind() {
    updating_ = true;
    // The flag stops the toggled handler from sending this programmatic change back to the dialog.
    find_->setChecked(dialog_.findOn());
    updating_ = false;
    found_->setVisible(dialog_.findOn());
    files_->setVisible(!dialog_.findOn());
    if (dialog_.findOn()) found_->raise();
}

void FileForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    placeControls();
    // Only the first show starts a search; later shows only place controls again.
    if (!searchArmed_) {
        searchArmed_ = true;
        // The search starts once the dialog is on the screen: when the event loop next looks
        // at its timers.
        QTimer::singleShot(0, this, [this] {
            dialog_.startSearch();
            found_->setCursor(Qt::BusyCursor);
            foundModel_->setSearching(true);
            repaint();
            searchTimer_->start();
        });
    }
}

void FileForm::searchSlice() {
    const bool more = dialog_.continueSearch();
    ++slicesSinceReload_;
    // The first programs show at once, later ones in batches.
    const bool firstFound = foundModel_->rowCount(QModelIndex()) == 0;
    // Reloads when the search has finished, when the shown list is still empty, or on every 30th
    // slice otherwise.
    if (!more || firstFound || slicesSinceReload_ >= kSlicesPerFoundListRefresh) {
        slicesSinceReload_ = 0;
        // Keep the operator's place in the list while it grows; a list not scrolled stays at
        // its beginning.
        const QModelIndex top = found_->indexAt(QPoint(0, 0));
        const auto& list = dialog_.found();
        // Keeps a copy of the top entry, not its row, because publishFound may change the list and
        // shift the rows.
        const std::optional<FoundProgram> topEntry =
            top.isValid() && top.row() > 0 && static_cast<std::size_t>(top.row()) < list.size()
                ? std::optional<FoundProgram>(list[static_cast<std::size_t>(top.row())])
                : std::nullopt;
        // publishFound runs first. The revision check also catches changes that were published
        // another way; either one updates shownRevision_.
        if (dialog_.publishFound() || dialog_.foundRevision() != shownRevision_) {
            shownRevision_ = dialog_.foundRevision();
            foundModel_->reload();
            if (const auto selected = dialog_.selectedFound())
                found_->setCurrentIndex(foundModel_->index(static_cast<int>(*selected), 0));
            if (topEntry) {
                // Requires the list to be sorted by foundBefore. It finds where the old top entry
                // sits now, or where it would go, and scrolls that row back to the top.
                const auto at = std::lower_bound(list.begin(), list.end(), *topEntry, foundBefore);
                found_->scrollTo(foundModel_->index(static_cast<int>(at - list.begin()), 0),
                                 QAbstractItemView::PositionAtTop);
            }
        }
    }
    if (!more) {
        // Stops the timer only after a final reload has shown the complete list.
        searchTimer_->stop();
        found_->unsetCursor();
        foundModel_->setSearching(false);
    }
}

void FileForm::foundClicked(const QModelIndex& index) {
    if (!index.isValid()) return;
    dialog_.selectFound(static_cast<std::size_t>(index.row()));
    // Redraws the folder and file lists from the dialog's state after the selection.
    showFolder();
}

void FileForm::ok() {
    // Stops the slices before dialog_.ok runs, so no search step follows the choice.
    searchTimer_->stop();
    dialog_.ok();
    accept();
}

void FileForm::done(int result) {
    // However the dialog closes, the search ends with it.
    searchTimer_->stop();
    dialog_.close();
    QDialog::done(result);
}

void FileForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeControls();
}

void FileForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Acts only when the form gains activation, not when it loses it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // On activation the file list is read afresh and the copy notice goes.
        dialog_.refreshFiles();
        copyNotice_->hide();
        showFolder();
    }
}

void FileForm::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter in the file list opens the selected file; without a selection it is ignored like any
    // other Enter.
    if (enter && files_->hasFocus() && dialog_.selectedFile()) {
        ok();
        return;
    }
    if (enter) return;              // Enter elsewhere chooses nothing
    QDialog::keyPressEvent(event);  // Escape is Cancel
}

}  // namespace vantor::ui
