/*
 * Shows a modal dialog that asks the operator for one number: a prompt, a line edit and OK and
 * Cancel buttons, laid out by a WindowModel scaled from a fixed design size to the main window's
 * present scale. Keys typed into the entry go through eventFilter, which turns Return or Enter
 * into ok(), Escape into reject() and swallows any character numericEntryAccepts refuses; text
 * that arrives any other way is cut down by NumericFilter. showEvent clears the result each time
 * the dialog opens, so result() is empty unless ok() ran after the latest show.
 */
#include "ui/input_form.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <cmath>

#include "core/operator_dialogs.h"
#include "core/window_model.h"

namespace vantor::ui {

namespace {

// The layout's design size, in the units that are divided by kTwipsPerPixel to get pixels; the
// design rectangles of the four controls below lie within it.
constexpr double kDesignWidth = 4050;
constexpr double kDesignHeight = 2655;
// The size the form takes at a main-window scale of 1; a scale of 0.5 by 0.5 gives floor(1480) by
// floor(1050) units before conversion to pixels.
constexpr double kShownWidth = 2960;
constexpr double kShownHeight = 2100;

// Whatever way text reaches the entry (a paste from the context menu, a middle click, a drop),
// only its digits and decimal points stay; keys are filtered before they get here.
class NumericFilter final : public QValidator {
  public:
    using QValidator::QValidator;
    // Refilters the whole text; when characters were dropped, the caret moves to the count of kept
    // characters that stood before it, e.g. "1a2" with the caret at 3 becomes "12" with the caret
    // at 2. It always reports Acceptable because the text is corrected in place.
    State validate(QString& input, int& position) const override {
        const std::string kept = numericEntryFiltered(input.toStdString());
        if (kept.size() != static_cast<std::size_t>(input.size())) {
            const std::string before = numericEntryFiltered(input.left(position).toStdString());
            input = QString::fromStdString(kept);
            position = static_cast<int>(before.size());
        }
        return Acceptable;
    }
};

}  // namespace

InputForm::InputForm(const NumericEntryRequest& request, QSizeF mainWindowScale, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("inputform");
    setModal(true);
    // Sized with the main window; every control scales from the design size with it.
    const double width = std::floor(kShownWidth * mainWindowScale.width());
    const double height = std::floor(kShownHeight * mainWindowScale.height());
    WindowModel layout(kDesignWidth, kDesignHeight);
    layout.add({.name = "Label1", .design = {120, 120, 3810, 900}, .designFontSize = 9.75});
    layout.add({.name = "Text1", .design = {120, 1110, 3810, 480}, .designFontSize = 14.25});
    layout.add({.name = "Command1", .design = {360, 1800, 1500, 495}, .designFontSize = 9.75});
    layout.add({.name = "Command2", .design = {2190, 1800, 1500, 495}, .designFontSize = 9.75});
    // Fills in each control's current rectangle and font size, which place() reads, so it must run
    // before any widget is placed.
    layout.applyProportionalLayout(width, height);
    setFixedSize(static_cast<int>(width / kTwipsPerPixel),
                 static_cast<int>(height / kTwipsPerPixel));
    // Converts a laid-out rectangle to pixels by truncating division and applies the scaled font
    // size; boldness comes from the caller, not the layout.
    auto place = [&](QWidget* w, const char* name, bool bold) {
        const ControlState& c = layout[name];
        w->setObjectName(name);
        w->setGeometry(static_cast<int>(c.current.left / kTwipsPerPixel),
                       static_cast<int>(c.current.top / kTwipsPerPixel),
                       static_cast<int>(c.current.width / kTwipsPerPixel),
                       static_cast<int>(c.current.height / kTwipsPerPixel));
        QFont font = w->font();
        font.setPointSizeF(c.fontSize);
        font.setBold(bold);
        w->setFont(font);
    };

    auto* prompt = new QLabel(QString::fromStdString(request.prompt), this);
    prompt->setWordWrap(true);
    place(prompt, "Label1", false);
    text_ = new QLineEdit(QString::fromStdString(request.initialText), this);
    place(text_, "Text1", true);
    // The filter sees each key before the line edit does, so the validator only ever meets text
    // from pastes, drops and similar routes.
    text_->installEventFilter(this);
    text_->setValidator(new NumericFilter(text_));
    auto* okButton = new QPushButton("&OK", this);
    place(okButton, "Command1", false);
    auto* cancelButton = new QPushButton("&Cancel", this);
    place(cancelButton, "Command2", false);
    connect(okButton, &QPushButton::clicked, this, &InputForm::ok);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // With an empty title the prompt also serves as the window caption.
    setWindowTitle(QString::fromStdString(request.title.empty() ? request.prompt : request.title));
}

void InputForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Clearing here means a dialog shown again and then cancelled reports empty, not the previous
    // answer.
    result_.clear();
    text_->selectAll();
    text_->setFocus();
}

bool InputForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != text_ || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        ok();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    const QString text = key->text();
    // Backspace is passed on as '\b' so numericEntryAccepts can allow deletion; keys without
    // exactly one character of text (arrows, Delete) arrive as 0 and pass or are swallowed as that
    // function decides.
    const char typed =
        key->key() == Qt::Key_Backspace ? '\b' : (text.size() == 1 ? text.at(0).toLatin1() : 0);
    return !numericEntryAccepts(typed);  // swallow everything else
}

void InputForm::ok() {
    // Surrounding spaces are trimmed, so an entry of " 12 " yields "12".
    result_ = text_->text().trimmed();
    accept();
}

}  // namespace vantor::ui
