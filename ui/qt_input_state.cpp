#include "ui/qt_input_state.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "ui/model_widgets.h"
#include "ui/x11_query.h"

namespace vantor::ui {

struct QtInputState::X11 {
    void* display = nullptr;
    int escape = 0;
};

QtInputState::QtInputState() {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (void* display = x11->display()) x11_ = new X11{display, x11::escapeKeyCode(display)};
    }
    qGuiApp->installEventFilter(this);
}

QtInputState::~QtInputState() {
    if (qGuiApp != nullptr) qGuiApp->removeEventFilter(this);
    delete x11_;
}

bool QtInputState::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                escapeSeen_ = event->type() == QEvent::KeyPress;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            buttonsSeen_ = static_cast<QMouseEvent*>(event)->buttons();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

bool QtInputState::shiftHeld() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool QtInputState::ctrlHeld() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool QtInputState::escapeHeld() {
    return x11_ != nullptr ? x11::keyDown(x11_->display, x11_->escape) : escapeSeen_;
}

bool QtInputState::leftButtonHeld() {
    return x11_ != nullptr ? x11::leftButtonDown(x11_->display)
                           : buttonsSeen_.testFlag(Qt::LeftButton);
}

bool QtInputState::rightButtonHeld() {
    return x11_ != nullptr ? x11::rightButtonDown(x11_->display)
                           : buttonsSeen_.testFlag(Qt::RightButton);
}

bool QtInputState::pointerInside(const std::string& controlName) {
    if (widgets_ == nullptr) return false;
    const QWidget* control = widgets_->widget(controlName);
    if (control == nullptr || !control->isVisible()) return false;
    return control->rect().contains(control->mapFromGlobal(QCursor::pos()));
}

bool QtInputState::pointerOutsideMainWindow() {
    // Only the X server tells where the pointer is while no events are handled; elsewhere (the
    // offscreen platform of a batch run) the pointer is taken to be on the window.
    if (x11_ == nullptr || widgets_ == nullptr || widgets_->window() == nullptr) return false;
    const QWidget* window = widgets_->window();
    return !window->rect().contains(window->mapFromGlobal(QCursor::pos()));
}

}  // namespace vantor::ui
