/*
 * Renders the setup dialog's model as a modal window and relays user input and timer ticks to it,
 * syncing after each. Most controls come from ModelWidgets. The tool grid is a QTableWidget built
 * here, refilled only when the grid's revision changes, and its key presses are filtered into
 * gridKey calls. A 50 ms timer also calls sync, so changes the logic makes on its own are shown.
 * The close box and Escape go through reject to the frame close, and done() follows once the model
 * reports that it is closed.
 */
#include "ui/setup_form_new.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <cmath>

namespace vantor::ui {

SetupFormNew::SetupFormNew(SetupDialog& dialog, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                              Qt::WindowCloseButtonHint),
      dialog_(dialog),
      widgets_(this, dialog.window()),
      timers_(this, dialog.window().timers, [this](const std::string& name) {
          dialog_.tick(name);
          sync();
      }) {
    setObjectName("SetupFormNew");
    setModal(true);
    const SetupWindowModel& m = dialog.window();
    QSize size(static_cast<int>(std::lround(m.scaleWidth() / kTwipsPerPixel)),
               static_cast<int>(std::lround(m.scaleHeight() / kTwipsPerPixel)));
    widgets_.build();
    refresh_ = new QTimer(this);
    refresh_->setInterval(50);
    connect(refresh_, &QTimer::timeout, this, &SetupFormNew::sync);
    refresh_->start();
    connectControls();
    buildToolGrid();
    resize(size);
    if (mainWindow != nullptr) {
        const QRect main = mainWindow->geometry();
        // The window is offset by 2.5 % of the main window's size in integer pixels: a main window
        // 1000 wide gives 25.
        move(main.left() + main.width() * 25 / 1000, main.top() + main.height() * 25 / 1000);
    }
    sync();
}

void SetupFormNew::connectControls() {
    for (const ControlState& c : dialog_.window().controls()) {
        QWidget* w = widgets_.widget(c.name);
        const std::string name = c.name;
        if (auto* box = qobject_cast<QLineEdit*>(w)) {
            connect(box, &QLineEdit::textEdited, this, [this, name](const QString& text) {
                dialog_.type(name, text.toLatin1().toStdString());
                sync();
            });
        } else if (auto* list = qobject_cast<QListView*>(w)) {
            // Only the page list is connected; other list views get no handler here.
            if (name != setupctl::kPageList) continue;
            connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    [this](const QModelIndex& row) {
                        dialog_.chooseRow(row.row());
                        sync();
                    });
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            button->setFocusPolicy(Qt::StrongFocus);
            connect(button, &QAbstractButton::clicked, this, [this, name] {
                dialog_.click(name);
                sync();
            });
        }
    }
}

void SetupFormNew::buildToolGrid() {
    QWidget* area = widgets_.widget(std::string(setupctl::kToolGridArea));
    // Without the area control no grid is built, and syncToolGrid then does nothing.
    if (area == nullptr) return;
    toolGrid_ = new QTableWidget(area);
    toolGrid_->setObjectName("Gr1");
    toolGrid_->setColumnCount(kGridColumns);
    toolGrid_->horizontalHeader()->setVisible(false);
    toolGrid_->verticalHeader()->setVisible(false);
    // The grid's own keys rules edit the cells; Qt's editor is never opened.
    toolGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    toolGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    toolGrid_->installEventFilter(this);
    // Only a cell that differs from the model's current one is reported, so the model's own choice
    // is not fed back through gridSelect.
    connect(toolGrid_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        const ToolGrid& grid = dialog_.toolGrid();
        if (row == grid.currentRow() && column == grid.currentColumn()) return;
        dialog_.gridSelect(row, column);
        sync();
    });
}

void SetupFormNew::syncToolGrid() {
    if (toolGrid_ == nullptr) return;
    // The grid is fitted to its area on every sync, before the revision test.
    if (QWidget* area = toolGrid_->parentWidget(); toolGrid_->geometry() != area->rect())
        toolGrid_->setGeometry(area->rect());
    const ToolGrid& grid = dialog_.toolGrid();
    if (grid.revision() == toolGridRevision_) return;
    toolGridRevision_ = grid.revision();
    // Signals are blocked while rows, texts and the current cell are set, so currentCellChanged
    // does not echo the model's values back to it.
    const QSignalBlocker quiet(toolGrid_);
    if (toolGrid_->rowCount() != grid.rowCount()) toolGrid_->setRowCount(grid.rowCount());
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int column = 0; column < kGridColumns; ++column) {
            QTableWidgetItem* item = toolGrid_->item(row, column);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                // Styling applies only when a cell is first created. The header row and the tool,
                // auto and carousel columns are centred. The header row and the tool column get a
                // button-face background, and only the header row is bold.
                const bool centred = row == 0 || column == kGridTool || column == kGridAuto ||
                                     column == kGridCarousel;
                item->setTextAlignment(centred ? Qt::AlignCenter
                                               : Qt::AlignLeft | Qt::AlignVCenter);
                if (row == 0 || column == kGridTool) {
                    item->setBackground(toColor(kButtonFace));
                    QFont bold = item->font();
                    bold.setBold(row == 0);
                    item->setFont(bold);
                }
                toolGrid_->setItem(row, column, item);
            }
            const QString text = QString::fromStdString(grid.cell(row, column));
            if (item->text() != text) item->setText(text);
        }
    }
    // Columns are fitted to their contents only while the name column is narrower than 120.
    // Setting it to 160 afterwards stops later fits.
    if (toolGrid_->columnWidth(kGridName) < 120) {
        toolGrid_->resizeColumnsToContents();
        toolGrid_->setColumnWidth(kGridName, 160);
    }
    toolGrid_->setCurrentCell(grid.currentRow(), grid.currentColumn());
}

bool SetupFormNew::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the grid are handled here; everything else passes on.
    if (watched != toolGrid_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        case Qt::Key_Backspace:
            dialog_.gridKey(GridKey::Backspace);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            dialog_.gridKey(GridKey::Enter);
            break;
        case Qt::Key_Escape:
            dialog_.gridKey(GridKey::Escape);
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
            return false;  // the grid moves; the chosen cell follows
        default: {
            const QString text = key->text();
            // Anything other than one printable ASCII character (32 to 126) is consumed without
            // reaching the dialog. For example 'A' (65) is passed on as GridKey::Character.
            if (text.size() != 1 || text[0].unicode() < 32 || text[0].unicode() > 126) return true;
            dialog_.gridKey(GridKey::Character, static_cast<char>(text[0].unicode()));
        }
    }
    sync();
    return true;
}

void SetupFormNew::sync() {
    const SetupWindowModel& m = dialog_.window();
    widgets_.sync();
    syncToolGrid();
    const QString caption = QString::fromStdString(m.caption);
    if (windowTitle() != caption) setWindowTitle(caption);
    timers_.sync(m.timers);
    // Focus moves only when the model's focus name changes, so the user's own focus changes are
    // not undone on every 50 ms tick.
    if (m.focus != focusShown_) {
        focusShown_ = m.focus;
        if (QWidget* w = widgets_.widget(m.focus)) {
            w->raise();
            w->setFocus();
        }
    }
    if (m.closed && isVisible()) done(QDialog::Accepted);
}

void SetupFormNew::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The new size is reported to the model in twips; sync then applies whatever the model
    // changed.
    dialog_.resize(width() * kTwipsPerPixel, height() * kTwipsPerPixel);
    sync();
}

void SetupFormNew::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // When the window becomes active while the dialog is still open, the logic is told and the
    // view updated.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !dialog_.closed()) {
        dialog_.activate();
        sync();
    }
}

void SetupFormNew::reject() {
    // Closes the model by frame unless it is already closed, and syncs before Qt hides the window.
    if (!dialog_.closed()) dialog_.closeByFrame();
    sync();
    QDialog::reject();
}

}  // namespace vantor::ui
