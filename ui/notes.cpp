/*
 * Shows a session's notes records as a two-column table of bold read-only labels and editable
 * texts, then writes the edited texts back into the session when the operator saves. Each text
 * cell is edited in a QPlainTextEdit that NotesDelegate creates and reports to NotesGrid. That
 * lets scrolling and saving push the open box's text into its cell first. The dialog's size comes
 * from the primary screen, and placeControls lays out the table and the two buttons at that size
 * and again on every resize. Texts are held with LF line breaks on screen and CR LF in the
 * records.
 */
#include "ui/notes.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

#include "core/window_model.h"

namespace vantor::ui {

namespace {

// Sizes are in twips and only become pixels through toPixels. The table is the dialog less the
// narrower and shorter margins, and the buttons stand kButtonsAboveBottomTwips above the dialog's
// bottom.
constexpr double kMinimumWidthTwips = 4500;
constexpr double kMinimumHeightTwips = 3500;
constexpr double kTableNarrowerTwips = 205;
constexpr double kTableShorterTwips = 820;
constexpr double kButtonsAboveBottomTwips = 635;
constexpr double kButtonWidthTwips = 2400;
constexpr double kButtonHeightTwips = 495;
// Wide enough for both columns and the table's scroll bar.
constexpr double kWidthTwips = kNotesLabelColumnTwips + kNotesTextColumnTwips + 600;
// No row taller than this on screen, however many lines a template asks for.
constexpr int kTallestRowPixels = 2000;

// Rounds to the nearest pixel instead of truncating, so a size worth 2.5 pixels becomes 3, because
// lround rounds halves away from zero.
int toPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

// The file's line breaks are CR LF; the edit box works with LF.
QString forDisplay(const std::string& text) {
    return QString::fromStdString(text).replace("\r\n", "\n");
}
// Every break style is first made LF and then turned into CR LF. For example, "a\r\nb\rc\nd"
// becomes "a\nb\nc\nd" and then "a\r\nb\r\nc\r\nd". Doing the CR LF replacement first keeps one CR
// LF from turning into two breaks.
std::string forFile(const QString& text) {
    QString t = text;
    t.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
    return t.toStdString();
}

// Places a multi-line edit box exactly over the text cell, one pixel in from its left edge.
class NotesDelegate : public QStyledItemDelegate {
  public:
    // The delegate is parented to the grid, so it is deleted with it. It reports each box it opens
    // to the grid so commitOpenEditor can reach that box later.
    explicit NotesDelegate(NotesGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* editor = new QPlainTextEdit(parent);
        editor->setObjectName("Text1");
        editor->setFrameShape(QFrame::NoFrame);
        grid_->editorOpened(editor);
        return editor;
    }
    // Text moves in and out through EditRole, which is the same text the cell shows and that save
    // reads back with item()->text().
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QPlainTextEdit*>(editor)->setPlainText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        model->setData(index, static_cast<QPlainTextEdit*>(editor)->toPlainText(), Qt::EditRole);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        editor->setGeometry(option.rect.adjusted(1, 0, 0, 0));
    }

  private:
    NotesGrid* grid_;
};

}  // namespace

// editor_ is a QPointer, so a box that has been destroyed reads as null here. The pointer is
// cleared before the box is closed, so a second call made while closing finds nothing to commit.
void NotesGrid::commitOpenEditor() {
    // An edit box the view closed itself (the focus went elsewhere) has been copied already.
    if (!editor_ || state() != QAbstractItemView::EditingState) return;
    QWidget* editor = editor_;
    editor_ = nullptr;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// The record's height in twips is converted, then kept between 1 and kTallestRowPixels. A zero or
// negative height gives a one-pixel row, and a height worth 5000 pixels gives 2000.
int Notes::rowPixels(const NotesRecord& record) {
    return std::clamp(toPixels(record.heightTwips()), 1, kTallestRowPixels);
}

Notes::Notes(NotesSession& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName("Notes");
    setWindowTitle(QString::fromStdString(session.caption()));
    setModal(true);
    setMinimumSize(toPixels(kMinimumWidthTwips), toPixels(kMinimumHeightTwips));

    grid_ = new NotesGrid(this);
    grid_->setObjectName("Grid1");
    grid_->setColumnCount(2);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setColumnWidth(0, toPixels(kNotesLabelColumnTwips));
    grid_->setColumnWidth(1, toPixels(kNotesTextColumnTwips));
    grid_->setWordWrap(true);
    // With CurrentChanged, moving the current cell into a text cell opens its box at once, without
    // a click. Label cells cannot open one because their flags leave out ItemIsEditable.
    grid_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::DoubleClicked);
    grid_->setItemDelegateForColumn(1, new NotesDelegate(grid_));
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The rows and their labels come from the template: only the texts are filled in.
    grid_->blockSignals(true);
    const std::vector<NotesRecord>& records = session.records();
    grid_->setRowCount(static_cast<int>(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const int row = static_cast<int>(i);
        auto* label = new QTableWidgetItem(QString::fromStdString(records[i].label));
        // With only ItemIsEnabled set, a label can neither be selected nor edited.
        label->setFlags(Qt::ItemIsEnabled);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid_->setItem(row, 0, label);
        auto* text = new QTableWidgetItem(forDisplay(records[i].text));
        text->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid_->setItem(row, 1, text);
        grid_->setRowHeight(row, rowPixels(records[i]));
    }
    grid_->blockSignals(false);
    // Scrolling puts the text being edited into its cell and hides the box.
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, grid_,
            &NotesGrid::commitOpenEditor);

    save_ = new QPushButton("SAVE Changes", this);
    save_->setObjectName("Command1");
    save_->setAutoDefault(false);
    cancel_ = new QPushButton("CANCEL Changes", this);
    cancel_->setObjectName("Command2");
    cancel_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, &Notes::save);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    // Top at 3 % of the screen, 90 % of its height, centred across it.
    QRect area(0, 0, 1024, 768);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) area = screen->geometry();
    const int width = std::min(area.width(), toPixels(kWidthTwips));
    // The dialog is as wide as the screen allows, up to kWidthTwips, and takes 90 % of the
    // screen's height but never less than the minimum. On a 1920 by 1080 screen the height is 972
    // and the top is 1080 * 3 / 100 = 32, using integer division.
    const int height = std::max(toPixels(kMinimumHeightTwips), area.height() * 90 / 100);
    setGeometry(area.left() + (area.width() - width) / 2, area.top() + area.height() * 3 / 100,
                width, height);
    placeControls();
}

// Both table sides are held to at least one pixel. The pair of buttons is centred. For example, a
// width of 800 with 160-pixel buttons and a 16-pixel gap gives left = (800 - 320 - 16) / 2 = 232,
// so the second button starts at 408.
void Notes::placeControls() {
    const int inside = toPixels(kTableNarrowerTwips);
    grid_->setGeometry(0, 0, std::max(1, width() - inside),
                       std::max(1, height() - toPixels(kTableShorterTwips)));
    const int top = height() - toPixels(kButtonsAboveBottomTwips);
    const int w = toPixels(kButtonWidthTwips);
    const int h = toPixels(kButtonHeightTwips);
    const int gap = toPixels(240);
    const int left = (width() - 2 * w - gap) / 2;
    save_->setGeometry(left, top, w, h);
    cancel_->setGeometry(left + w + gap, top, w, h);
}

// The base handler runs first, so width() and height() already hold the new size when
// placeControls reads them.
void Notes::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeControls();
}

// The open box is committed first, so the text still being typed reaches its cell before the cells
// are copied. A row without a text item keeps its record's old text.
void Notes::save() {
    grid_->commitOpenEditor();
    std::vector<NotesRecord>& records = session_.records();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (const QTableWidgetItem* item = grid_->item(static_cast<int>(i), 1))
            records[i].text = forFile(item->text());
    // A file that could not be written leaves the dialog open, with everything typed.
    if (session_.save()) accept();
}

}  // namespace vantor::ui
