/*
 * Turns a WindowModel's controls into Qt widgets and copies each control's state into its widget.
 * build() creates the widgets in model order, parenting each to the window or to its named
 * container, then calls sync(); sync() walks every control and syncOne() sets geometry, font,
 * colours, enabled state, tooltip, kind-specific content and visibility, changing a widget only
 * where it differs from the model. Signal blockers keep model-driven changes to buttons, lists and
 * scroll bars from firing the handlers that report operator changes. Helpers draw arrow glyphs on
 * jog buttons and convert values for bars whose range runs backwards.
 */
#include "ui/model_widgets.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <cmath>

namespace vantor::ui {

namespace {

// The property that marks a bar holding negated values.
constexpr const char* kRunsBackwards = "vantorRunsBackwards";

// A push button that shows an arrow glyph in place of text.
class GlyphButton : public QToolButton {
  public:
    using QToolButton::QToolButton;

  protected:
    // The glyph is painted over the standard button face; only the first character of the "glyph"
    // property counts, and an empty one draws nothing.
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        const QString code = property("glyph").toString();
        if (!code.isEmpty()) ModelWidgets::paintGlyph(this, code.at(0).toLatin1());
    }
};

// The rows of a list box. A view over a plain list of texts takes tens of thousands of rows (a
// long event log) in a few milliseconds, where an item object per row would take a tenth of a
// second and more.
class RowsModel : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;

    // enabled_ runs parallel to rows_, one flag per row, so flags() can index both by the same row
    // number.
    void setRows(const std::vector<ListItem>& items) {
        beginResetModel();
        rows_.clear();
        rows_.reserve(static_cast<qsizetype>(items.size()));
        enabled_.clear();
        for (const ListItem& item : items) {
            rows_.push_back(QString::fromLatin1(item.text));
            enabled_.push_back(item.enabled);
        }
        endResetModel();
    }
    // A flat list: only the invalid root index has children.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return rows_[index.row()];
    }
    // A disabled row gets no flags at all, so it can be neither selected nor activated.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid() || !enabled_[static_cast<std::size_t>(index.row())])
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

  private:
    QStringList rows_;
    std::vector<bool> enabled_;
};

// Rounds to the nearest pixel, where InputForm truncates.
int toPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

// Left and any value not listed fall through to left alignment, vertically centred.
Qt::Alignment alignmentOf(TextAlign align) {
    switch (align) {
        case TextAlign::Centre:
            return Qt::AlignCenter;
        case TextAlign::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case TextAlign::Left:
            break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

// A single '&' marks a mnemonic and is dropped, while "&&" yields one '&': "&OK" becomes "OK", "A
// && B" becomes "A & B", and a trailing '&' disappears.
QString withoutMnemonic(const std::string& caption) {
    QString text;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') text += '&', ++i;
            continue;
        }
        text += QChar::fromLatin1(caption[i]);
    }
    return text;
}

// Reads the value as 0xRRGGBB and ignores the top byte, e.g. 0x00FF8000 gives red 255, green 128,
// blue 0.
QColor toColor(std::uint32_t rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

ModelWidgets::ModelWidgets(QWidget* window, WindowModel& model) : window_(window), model_(model) {}

QWidget* ModelWidgets::widget(const std::string& name) const {
    auto it = widgets_.find(name);
    return it == widgets_.end() ? nullptr : it->second;
}

QWidget* ModelWidgets::create(const ControlState& c, QWidget* parent) {
    QWidget* w = nullptr;
    switch (c.kind) {
        case ControlKind::Panel:
        case ControlKind::PictureBox: {
            auto* frame = new QFrame(parent);
            frame->setFrameShape(c.kind == ControlKind::Panel ? QFrame::Panel : QFrame::Box);
            frame->setFrameShadow(QFrame::Raised);
            w = frame;
            break;
        }
        case ControlKind::Label:
        case ControlKind::Image:
            w = new QLabel(parent);
            break;
        case ControlKind::Button: {
            auto* button = new QPushButton(parent);
            // Buttons, options and bars start without keyboard focus; ModelDialog later gives
            // every button except checkboxes StrongFocus.
            button->setFocusPolicy(Qt::NoFocus);
            w = button;
            break;
        }
        case ControlKind::OptionButton: {
            auto* option = new QRadioButton(parent);
            option->setAutoExclusive(false);  // the model decides which option is chosen
            option->setFocusPolicy(Qt::NoFocus);
            w = option;
            break;
        }
        case ControlKind::GraphicalOption: {
            auto* button = new GlyphButton(parent);
            button->setFocusPolicy(Qt::NoFocus);
            w = button;
            break;
        }
        case ControlKind::ScrollBar: {
            // A bar drawn taller than wide stands upright (the spindle speed scroller).
            const Qt::Orientation orientation =
                c.design.height > c.design.width ? Qt::Vertical : Qt::Horizontal;
            auto* bar = new QScrollBar(orientation, parent);
            bar->setFocusPolicy(Qt::NoFocus);
            w = bar;
            break;
        }
        case ControlKind::Shape:
            w = new QFrame(parent);
            break;
        case ControlKind::TextBox:
            w = new QLineEdit(parent);
            break;
        case ControlKind::CheckBox:
            w = new QCheckBox(parent);
            break;
        case ControlKind::ListBox: {
            auto* list = new QListView(parent);
            list->setModel(new RowsModel(list));
            list->setUniformItemSizes(true);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setEditTriggers(QAbstractItemView::NoEditTriggers);
            // Starting at -1 makes the first sync load the rows whenever the model's itemsRevision
            // differs from -1.
            list->setProperty("revision", -1);
            w = list;
            break;
        }
        case ControlKind::Frame:
            w = new QGroupBox(parent);
            break;
    }
    // The object name is the control's name, which ModelDialog's focus and click handling reports
    // back to the logic.
    w->setObjectName(QString::fromStdString(c.name));
    // Without background filling the palette's Window colour set in syncOne would not be painted.
    w->setAutoFillBackground(true);
    return w;
}

void ModelWidgets::build() {
    // Containers come before their controls in the model.
    for (const ControlState& c : model_.controls()) {
        QWidget* parent = c.parent.empty() ? window_ : widget(c.parent);
        widgets_[c.name] = create(c, parent);
    }
    sync();
}

void ModelWidgets::syncOne(const ControlState& c, QWidget* w) {
    const QRect geometry(toPixels(c.current.left), toPixels(c.current.top),
                         toPixels(c.current.width), toPixels(c.current.height));
    // Each setter is guarded by a comparison because ModelDialog syncs every 50 ms and
    // unconditional sets would relayout and repaint constantly.
    if (w->geometry() != geometry) w->setGeometry(geometry);
    QFont font = w->font();
    if (c.fixedPitch) font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    font.setPointSizeF(c.fontSize);
    font.setBold(c.bold);
    if (w->font() != font) w->setFont(font);
    if (w->isEnabled() != c.enabled) w->setEnabled(c.enabled);
    const QString toolTip = QString::fromStdString(c.toolTip);
    if (w->toolTip() != toolTip) w->setToolTip(toolTip);

    QPalette palette = w->palette();
    const QColor background = toColor(c.background);
    const QColor foreground = toColor(c.foreground);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Button, background);
    // A disabled control keeps the style's grey text, so it never looks live.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, foreground);
        palette.setColor(group, QPalette::ButtonText, foreground);
    }
    if (w->palette() != palette) w->setPalette(palette);

    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (c.kind == ControlKind::Image) {
            label->setScaledContents(true);
            // The "image" property caches the last loaded path, so the pixmap is read from disk
            // only when the caption changes; an empty caption keeps the current picture.
            if (!c.caption.empty() &&
                label->property("image").toString() != QString::fromStdString(c.caption)) {
                label->setProperty("image", QString::fromStdString(c.caption));
                label->setPixmap(QPixmap(QString::fromStdString(c.caption)));
                label->setScaledContents(true);
            }
        } else {
            const QString text = withoutMnemonic(c.caption);
            if (label->text() != text) label->setText(text);
            if (label->wordWrap() != c.wordWrap) label->setWordWrap(c.wordWrap);
            label->setAlignment(alignmentOf(c.align));
        }
    } else if (auto* glyph = qobject_cast<QToolButton*>(w)) {
        const QString code = QString::fromStdString(c.caption);
        if (glyph->property("glyph").toString() != code) {
            glyph->setProperty("glyph", code);
            glyph->update();
        }
        // A jog button shows pressed while its jog runs (a key jog too).
        if (glyph->isDown() != c.checked &&
            (c.checked || QGuiApplication::mouseButtons() == Qt::NoButton))
            glyph->setDown(c.checked);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // A caption of several lines (the setup dialog's cover button) breaks at each CR LF.
        const QString text = QString::fromStdString(c.caption).replace("\r\n", "\n");
        if (button->text() != text) button->setText(text);
        if (button->isChecked() != c.checked) {
            // The blocker keeps toggled from reaching handlers, so a model-driven change is not
            // reported back as an operator action.
            const QSignalBlocker quiet(button);
            button->setChecked(c.checked);
        }
    } else if (auto* box = qobject_cast<QLineEdit*>(w)) {
        // Texts of the configuration are single-byte characters.
        const QString text = QString::fromLatin1(c.caption);
        if (box->text() != text) box->setText(text);
        // A limit of zero or less means no limit and maps to 32767, QLineEdit's default.
        const int maxLength = c.maxLength > 0 ? c.maxLength : 32767;
        if (box->maxLength() != maxLength) box->setMaxLength(maxLength);
        const QLineEdit::EchoMode echo = c.secret ? QLineEdit::Password : QLineEdit::Normal;
        if (box->echoMode() != echo) box->setEchoMode(echo);
        if (box->isReadOnly() != c.readOnly) box->setReadOnly(c.readOnly);
    } else if (auto* list = qobject_cast<QListView*>(w)) {
        auto* rows = static_cast<RowsModel*>(list->model());
        // Blocking the selection model keeps setCurrentIndex below from reporting a selection the
        // model itself made.
        const QSignalBlocker quiet(list->selectionModel());
        // Rows are reloaded only when the model's itemsRevision changes; shownRow is then set to
        // -2, which no selection of -1 or above equals, so the selection is applied again to the
        // fresh rows.
        if (list->property("revision").toInt() != c.itemsRevision) {
            list->setProperty("revision", c.itemsRevision);
            rows->setRows(c.items);
            list->setProperty("shownRow", -2);
        }
        // After a reload with selected 5, shownRow -2 differs, so row 5 becomes current and is
        // scrolled into view; a selection of -1 gives an invalid index, which clears the current
        // row without scrolling.
        if (list->currentIndex().row() != c.selected ||
            list->property("shownRow").toInt() != c.selected) {
            list->setProperty("shownRow", c.selected);
            const QModelIndex row = rows->index(c.selected, 0);
            list->setCurrentIndex(row);
            if (row.isValid()) list->scrollTo(row);
        }
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        const QString title = QString::fromStdString(c.caption);
        if (group->title() != title) group->setTitle(title);
    } else if (auto* bar = qobject_cast<QScrollBar*>(w)) {
        // A bar whose minimum exceeds its maximum runs backwards (the feed override: left is a
        // larger divisor, slower). Qt's bar holds the negated values, so that its minimum end,
        // where the left (or top) arrow and a page click before the thumb go, is the model's
        // minimum; inverting only the appearance would leave the arrows stepping the wrong way.
        const bool backwards = c.min > c.max;
        const QSignalBlocker quiet(bar);
        bar->setProperty(kRunsBackwards, backwards);
        // With min 10 and max 1 the bar spans -10 to -1 and a model value of 4 is shown as -4;
        // modelValue turns -4 back into 4.
        bar->setRange(backwards ? -c.min : c.min, backwards ? -c.max : c.max);
        bar->setValue(backwards ? -c.value : c.value);
        bar->setSingleStep(c.smallChange);
        bar->setPageStep(c.largeChange);
    }
    // isVisibleTo compares the widget's own visibility flag, so a control inside a hidden
    // container is not shown or hidden needlessly.
    if (w->isVisibleTo(w->parentWidget()) != c.visible) w->setVisible(c.visible);
}

// Reads the property set in syncOne; a bar never synced reads false and passes the value
// unchanged.
int ModelWidgets::modelValue(const QScrollBar& bar, int shown) {
    return bar.property(kRunsBackwards).toBool() ? -shown : shown;
}

void ModelWidgets::sync() {
    for (const ControlState& c : model_.controls())
        if (QWidget* w = widget(c.name)) syncOne(c, w);
}

// Draws inside the button less 6 pixels on each side; size is the shorter side of that box and h
// half of it, e.g. a 40 by 30 button gives a 28 by 18 box, size 18, h 9. The arrow path points
// along +x from the centre and is rotated: 'A' 180 degrees, 'B' 0, 'C' -90 (upward, since Qt's y
// grows downward), 'D' 90.
void ModelWidgets::paintGlyph(QWidget* button, char glyph) {
    QPainter painter(button);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(button->rect()).adjusted(6, 6, -6, -6);
    const double size = std::min(box.width(), box.height());
    const QPointF c = box.center();
    const double h = size / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(button->isEnabled() ? QColor(0x20, 0x20, 0x20) : QColor(0x90, 0x90, 0x90));
    auto arrow = [&](double angleDegrees) {
        QPainterPath path;
        path.moveTo(h, 0);
        path.lineTo(0, -h * 0.8);
        path.lineTo(0, -h * 0.3);
        path.lineTo(-h, -h * 0.3);
        path.lineTo(-h, h * 0.3);
        path.lineTo(0, h * 0.3);
        path.lineTo(0, h * 0.8);
        path.closeSubpath();
        painter.save();
        painter.translate(c);
        painter.rotate(angleDegrees);
        painter.drawPath(path);
        painter.restore();
    };
    switch (glyph) {
        case 'A':
            arrow(180);
            break;
        case 'B':
            arrow(0);
            break;
        case 'C':
            arrow(-90);
            break;
        case 'D':
            arrow(90);
            break;
        case 'E':
        case 'F': {
            // A turning arrow: three quarters of a circle with a head at its end.
            const bool positive = glyph == 'E';
            // The arc's stroke is an eighth of the glyph size but never thinner than 2 pixels.
            QPen pen(painter.brush().color(), std::max(2.0, size / 8));
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const QRectF circle(c.x() - h * 0.7, c.y() - h * 0.7, h * 1.4, h * 1.4);
            // Both arcs start at twelve o'clock, Qt angles being sixteenths of a degree,
            // counter-clockwise positive; 'E' sweeps 270 degrees clockwise, 'F' counter-clockwise,
            // and the head at twelve o'clock faces left for 'E', right for 'F'.
            painter.drawArc(circle, positive ? 90 * 16 : 90 * 16, positive ? -270 * 16 : 270 * 16);
            painter.setPen(Qt::NoPen);
            painter.setBrush(pen.color());
            const QPointF tip(c.x(), c.y() - h * 0.7);
            const double d = positive ? -1 : 1;
            QPolygonF head{{tip.x() + d * h * 0.45, tip.y()},
                           {tip.x(), tip.y() - h * 0.35},
                           {tip.x(), tip.y() + h * 0.35}};
            painter.drawPolygon(head);
            break;
        }
        case 'G':
            // 'G' draws a filled square of side 0.9 h about the centre.
            painter.drawRect(QRectF(c.x() - h * 0.45, c.y() - h * 0.45, h * 0.9, h * 0.9));
            break;
        // Any other letter leaves the plain button face.
        default:
            break;
    }
}

}  // namespace vantor::ui
