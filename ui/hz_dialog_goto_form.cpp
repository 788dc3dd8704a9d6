/*
 * Runs two small modal dialogs, the home/zero chooser and the goto form, each built from a window
 * model through ModelWidgets and driven by its model object. Button presses, keys and focus
 * changes go to the model first. sync() then writes the model back to the widgets and accepts the
 * dialog once the model reports closed. A close from the window frame goes through reject(), which
 * informs the model before closing. sizeAndPlace sizes both dialogs from the model's scale size
 * and anchors them over the main window.
 */
#include "ui/hz_dialog_goto_form.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <cmath>

namespace vantor::ui {

namespace {

constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;

// Sizes the dialog from its model and places it over the main window: its bottom edge at
// `placement.bottomFraction` of the main window's height, its left edge at `leftFraction` of
// its width.
void sizeAndPlace(QDialog& dialog, const WindowModel& model, const DialogPlacement& placement,
                  const QWidget* mainWindow) {
    const QSize size(static_cast<int>(std::lround(model.scaleWidth() / kTwipsPerPixel)),
                     static_cast<int>(std::lround(model.scaleHeight() / kTwipsPerPixel)));
    dialog.setFixedSize(size);
    if (mainWindow == nullptr) return;
    const QRect main = mainWindow->geometry();
    // Example: a main window with top 100 and height 800, bottomFraction 0.5 and a dialog 200 high
    // gives a dialog top of 100 + 400 - 200 = 300.
    dialog.move(
        main.left() + static_cast<int>(placement.leftFraction * main.width()),
        main.top() + static_cast<int>(placement.bottomFraction * main.height()) - size.height());
}

char letterOf(const QKeyEvent* key) {
    if (key->key() == Qt::Key_Escape) return 0x1B;
    if (key->key() == Qt::Key_Backspace) return '\b';
    const QString text = key->text();
    // Text that is empty or longer than one character, such as a modifier key alone, gives 0.
    return text.size() == 1 ? text.at(0).toLatin1() : 0;
}

}  // namespace

HZDialog::HZDialog(HomeZeroChooser& chooser, QWidget* mainWindow)
    : QDialog(mainWindow, kDialogFlags), chooser_(chooser), widgets_(this, chooser.window()) {
    setObjectName("HZDialog");
    setModal(true);
    setWindowTitle(QString::fromStdString(chooser.command()));
    widgets_.build();
    for (int i = 0; i < 6; ++i) {
        auto* button = widgets_.as<QAbstractButton>(HomeZeroChooser::kButtons[i]);
        if (button == nullptr) continue;
        button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(this);
        // Acts on press, and sync() may end the dialog at once if the chooser closes.
        connect(button, &QAbstractButton::pressed, this, [this, i] {
            chooser_.pressButton(i);
            sync();
        });
    }
    sizeAndPlace(*this, chooser.window(), chooser.placement(), mainWindow);
    sync();
}

bool HZDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        auto* cancel = widgets_.widget(HomeZeroChooser::kButtons[5]);
        // Whenever a button other than Cancel (button 5) gains focus, focus is moved to Cancel.
        if (watched != cancel && cancel != nullptr) cancel->setFocus();
    } else if (event->type() == QEvent::KeyPress) {
        // Key presses on the buttons are routed to the chooser and consumed, so Space or Enter
        // never fires the focused button.
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void HZDialog::keyPressEvent(QKeyEvent* event) {
    // Escape is passed to the chooser as 0x1B instead of reaching QDialog's own Escape handling.
    chooser_.keyDown(letterOf(event));
    sync();
}

void HZDialog::reject() {
    chooser_.closeByFrame();
    QDialog::reject();
}

void HZDialog::sync() {
    widgets_.sync();
    // Accepts only while visible, so a second sync after closing does not end the dialog again.
    if (chooser_.closed() && isVisible()) done(QDialog::Accepted);
}

GotoForm::GotoForm(GotoDialog& dialog, QWidget* mainWindow)
    : QDialog(mainWindow, kDialogFlags), dialog_(dialog), widgets_(this, dialog.window()) {
    setObjectName("GotoForm");
    setModal(true);
    setWindowTitle("Goto Position");
    widgets_.build();
    for (int i = 0; i < 4; ++i) {
        auto* field = widgets_.as<QLineEdit>(GotoDialog::kFields[i]);
        if (field == nullptr) continue;
        field->installEventFilter(this);
        // textEdited fires only on user edits, not on text set by widgets_.sync(), so the model's
        // own updates do not echo back.
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
            dialog_.typed(i, text.toLatin1().toStdString());
        });
    }
    // Plain functions rather than member pointers: GCC 12 under the sanitizers takes a member
    // pointer copied into a lambda for a maybe-uninitialized value.
    using Action = void (*)(GotoDialog&);
    const std::pair<std::string_view, Action> buttons[] = {
        {GotoDialog::kOriginButton, [](GotoDialog& d) { d.origin(); }},
        {GotoDialog::kGoButton, [](GotoDialog& d) { d.go(); }},
        {GotoDialog::kCancelButton, [](GotoDialog& d) { d.cancel(); }}};
    for (const auto& [name, action] : buttons) {
        auto* button = widgets_.as<QAbstractButton>(std::string(name));
        if (button == nullptr) continue;
        button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(this);
        connect(button, &QAbstractButton::pressed, this, [this, act = action] {
            act(dialog_);
            sync();
        });
    }
    sizeAndPlace(*this, dialog.window(), dialog.placement(), mainWindow);
    sync();
}

int GotoForm::fieldOf(const QObject* control) const {
    for (int i = 0; i < 4; ++i)
        if (widgets_.widget(GotoDialog::kFields[i]) == control) return i;
    return -1;
}

bool GotoForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* field = qobject_cast<QLineEdit*>(watched)) {
            // A field that takes the focus has its whole text selected.
            QMetaObject::invokeMethod(field, &QLineEdit::selectAll, Qt::QueuedConnection);
        } else if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
            dialog_.buttonFocused(button->objectName().toStdString());
            sync();
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const char letter = letterOf(key);
        const int field = fieldOf(watched);  // keys go to the control with the focus
        // Keys in a field that the model does not take fall through to QLineEdit for normal
        // typing; keys on buttons are always consumed.
        const bool taken = dialog_.keyDown(letter, field);
        // Enter never fires a button: the focus sits on "&Cancel" when it is on any button.
        if (field < 0 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            dialog_.cancel();
        sync();
        if (taken || field < 0) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void GotoForm::reject() {
    dialog_.cancel();
    QDialog::reject();
}

void GotoForm::sync() {
    widgets_.sync();
    if (dialog_.focusRequests != focusRequestsSeen_) {
        focusRequestsSeen_ = dialog_.focusRequests;
        // Each new focus request moves the focus once to the control the model names.
        if (QWidget* target = widgets_.widget(dialog_.focusTarget)) target->setFocus();
    }
    if (dialog_.closed() && isVisible()) done(QDialog::Accepted);
}

}  // namespace vantor::ui
