/*
 * Hosts a ModelWindow's logic in a modal QDialog: ModelWidgets builds and mirrors the controls,
 * ModelTimers runs the model's timers, and each user action is forwarded to the window (click,
 * changeValue, key, focused, closeByFrame) and followed by sync(). sync() pushes the model back
 * into the widgets, the caption, the timers and the focus, and ends the dialog once the model
 * reports it closed. A 50 ms refresh timer also calls sync, so changes the logic makes during its
 * own waits still reach the screen. For its lifetime the dialog filters application-wide events to
 * see focus changes and clicks on labels.
 */
#include "ui/model_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <cmath>

#include "ui/window_placement.h"

namespace vantor::ui {

// Each model timer's timeout ticks that timer by name in the logic and then redraws.
ModelDialog::ModelDialog(ModelWindow& window, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                              Qt::WindowCloseButtonHint),
      window_(window),
      widgets_(this, window.model()),
      timers_(this, window.timers, [this](const std::string& name) {
          window_.tick(name);
          sync();
      }) {
    setObjectName("ModelDialog");
    setModal(true);
    const WindowModel& m = window.model();
    // The widgets must exist before connectControls and sync look them up by name.
    widgets_.build();
    // The logic may wait inside a handler (a countdown) while the window takes its events.
    refresh_.setInterval(50);
    connect(&refresh_, &QTimer::timeout, this, &ModelDialog::sync);
    refresh_.start();
    connectControls();
    setFixedSize(static_cast<int>(std::lround(m.scaleWidth() / kTwipsPerPixel)),
                 static_cast<int>(std::lround(m.scaleHeight() / kTwipsPerPixel)));
    placeDialog(*this, window.placement, placementReference(window.placement, mainWindow));
    // Application-wide because FocusIn and mouse presses go to the child widgets, not the dialog;
    // the destructor removes the filter again.
    qApp->installEventFilter(this);
    sync();
}

ModelDialog::~ModelDialog() {
    qApp->removeEventFilter(this);
}

void ModelDialog::connectControls() {
    // A QCheckBox is also a QAbstractButton, so it is tested first to report 1 or 0 through
    // changeValue rather than a click.
    for (const ControlState& c : window_.model().controls()) {
        QWidget* w = widgets_.widget(c.name);
        const std::string name = c.name;
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
            connect(box, &QCheckBox::clicked, this, [this, name](bool checked) {
                window_.changeValue(name, checked ? 1 : 0);
                sync();
            });
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // ModelWidgets creates buttons without focus; here they take it so Return, Enter or
            // Space can press the focused one.
            button->setFocusPolicy(Qt::StrongFocus);
            connect(button, &QAbstractButton::clicked, this, [this, name] {
                window_.click(name);
                sync();
            });
        } else if (auto* bar = qobject_cast<QScrollBar*>(w)) {
            // Changes made by syncOne are signal-blocked, so only the operator's moves reach the
            // model; modelValue undoes the negation of a backwards bar.
            connect(bar, &QScrollBar::valueChanged, this, [this, name, bar](int value) {
                window_.changeValue(name, ModelWidgets::modelValue(*bar, value));
                sync();
            });
        } else if (c.kind == ControlKind::Image) {
            w->installEventFilter(this);
        }
    }
}

void ModelDialog::sync() {
    widgets_.sync();
    const QString caption = QString::fromStdString(window_.caption);
    if (windowTitle() != caption) setWindowTitle(caption);
    timers_.sync(window_.timers);
    // The focus is pushed only when the model's choice changes, so the 50 ms refresh does not keep
    // pulling focus back.
    if (window_.focus != focusShown_) {
        focusShown_ = window_.focus;
        if (QWidget* w = widgets_.widget(window_.focus)) w->setFocus();
    }
    // The isVisible test stops done() from being called again by later syncs once the dialog has
    // closed.
    if (window_.closed() && isVisible()) done(QDialog::Accepted);
}

bool ModelDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Clearing focusShown_ makes the following sync reapply the model's focus even if its name
        // is unchanged: if the operator tabs to "Command2" while the logic keeps "Command1", focus
        // returns to "Command1".
        if (w != nullptr && w->window() == this && !w->objectName().isEmpty()) {
            focusShown_.clear();
            window_.focused(w->objectName().toStdString());
            sync();
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        // The application-wide filter sees every QLabel of this dialog, so a press on a plain
        // label is reported as a click just as on an image, and is consumed.
        auto* w = qobject_cast<QLabel*>(watched);
        if (w != nullptr && w->window() == this) {
            window_.click(w->objectName().toStdString());
            sync();
            return true;
        }
    }
    return false;
}

void ModelDialog::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        window_.key(ModelWindow::kEscapeKey);
    } else if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Letter keys reach the logic as upper-case characters, e.g. Qt::Key_C becomes 'C'.
        window_.key(static_cast<char>('A' + (key - Qt::Key_A)));
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        QDialog::keyPressEvent(event);  // the focused button's own click
        return;
    } else {
        // Any other key reaches the logic as 0.
        window_.key(0);
    }
    sync();
}

void ModelDialog::reject() {
    // The frame close is reported only if the logic has not already closed the window itself.
    if (!window_.closed()) window_.closeByFrame();
    sync();
    QDialog::reject();
}

}  // namespace vantor::ui
