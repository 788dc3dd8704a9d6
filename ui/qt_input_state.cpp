/*
 * Answers "is this key or button held now" for the program's loops, in one of two ways. When Qt
 * runs on X11 with a display and a connection, it polls the X server through PolledInput, using
 * key codes looked up once at construction. Otherwise it relies on the state an application-wide
 * event filter records from key and mouse events. Pointer checks map the pointer into a widget
 * found through the attached ModelWidgets. The filter is installed in both cases and never
 * consumes an event.
 */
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
    int escape = 0;
    x11::JogKeyCodes jogKeys;
    x11::PolledInput polled;
};

// X11 state is created only when the platform gives both a display and a connection. Without
// either, x11_ stays null and every query falls back to the event-recorded state.
QtInputState::QtInputState() {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        void* display = x11->display();
        void* connection = x11->connection();
        if (display != nullptr && connection != nullptr)
            x11_ = new X11{x11::escapeKeyCode(display), x11::jogKeyCodes(display),
                           x11::PolledInput(connection, x11::rootWindow(display))};
    }
    qGuiApp->installEventFilter(this);
}

// qGuiApp is null once the application object is gone, so the filter is removed only while it
// still exists.
QtInputState::~QtInputState() {
    if (qGuiApp != nullptr) qGuiApp->removeEventFilter(this);
    delete x11_;
}

bool QtInputState::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool press = event->type() == QEvent::KeyPress;
            if (key->key() == Qt::Key_Escape) escapeSeen_ = press;
            const JogKey jog = jogKeyOf(key->key(), key->modifiers().testFlag(Qt::KeypadModifier));
            // Auto-repeat sends release and press pairs while a key is held. Skipping them keeps a
            // held jog key in the set instead of briefly dropping it.
            if (jog != JogKey::None && !key->isAutoRepeat()) {
                if (press) {
                    jogKeysSeen_.insert(jog);
                } else {
                    jogKeysSeen_.erase(jog);
                }
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            // buttons() gives the buttons held after this event. Releasing the left button while
            // the right one is held therefore leaves just RightButton.
            buttonsSeen_ = static_cast<QMouseEvent*>(event)->buttons();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

// queryKeyboardModifiers asks the platform for the present modifier state, not the state of the
// last event delivered, so this also works on the event-recorded path.
bool QtInputState::shiftHeld() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool QtInputState::ctrlHeld() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool QtInputState::escapeHeld() {
    return x11_ != nullptr ? x11_->polled.keyDown(x11_->escape) : escapeSeen_;
}

bool QtInputState::leftButtonHeld() {
    return x11_ != nullptr ? (x11_->polled.pointer().mask & x11::kLeftButtonMask) != 0
                           : buttonsSeen_.testFlag(Qt::LeftButton);
}

bool QtInputState::rightButtonHeld() {
    return x11_ != nullptr ? (x11_->polled.pointer().mask & x11::kRightButtonMask) != 0
                           : buttonsSeen_.testFlag(Qt::RightButton);
}

QPoint QtInputState::pointerPosition(const QWidget& widget) {
    if (x11_ == nullptr) return widget.mapFromGlobal(QCursor::pos());
    // The server's pixels; the widgets' coordinates are those divided by the screen's scale.
    const x11::PolledInput::Pointer p = x11_->polled.pointer();
    // For example, a pointer at server pixel (200, 100) on a screen with a scale of 2 maps to the
    // global point (100, 50) before it is made local to the widget.
    const QPointF global = QPointF(p.rootX, p.rootY) / widget.devicePixelRatioF();
    return widget.mapFromGlobal(global.toPoint());
}

// This is false when no window is attached, no control has that name, or the control is hidden.
bool QtInputState::pointerInside(const std::string& controlName) {
    if (widgets_ == nullptr) return false;
    const QWidget* control = widgets_->widget(controlName);
    if (control == nullptr || !control->isVisible()) return false;
    return control->rect().contains(pointerPosition(*control));
}

bool QtInputState::pointerOutsideMainWindow() {
    // Only the X server tells where the pointer is while no events are handled; elsewhere (the
    // offscreen platform of a batch run) the pointer is taken to be on the window.
    if (x11_ == nullptr || widgets_ == nullptr || widgets_->window() == nullptr) return false;
    const QWidget* window = widgets_->window();
    return !window->rect().contains(pointerPosition(*window));
}

}  // namespace vantor::ui

namespace vantor::ui {

JogKey QtInputState::jogKeyOf(int qtKey, bool keypad) {
    switch (qtKey) {
        case Qt::Key_Left:
            return JogKey::Left;
        case Qt::Key_Up:
            return JogKey::Up;
        case Qt::Key_Right:
            return JogKey::Right;
        case Qt::Key_Down:
            return JogKey::Down;
        case Qt::Key_Plus:
            // Only the keypad flag tells the two plus keys apart. The main keyboard's plus, minus
            // and equals keys all give MainPlusMinus.
            return keypad ? JogKey::KeypadPlus : JogKey::MainPlusMinus;
        case Qt::Key_Minus:
            return keypad ? JogKey::KeypadMinus : JogKey::MainPlusMinus;
        case Qt::Key_Equal:
            return JogKey::MainPlusMinus;
        case Qt::Key_Comma:
            return JogKey::Comma;
        case Qt::Key_Period:
            return JogKey::Period;
        default:
            return JogKey::None;
    }
}

bool QtInputState::jogKeyHeld(JogKey key) {
    if (key == JogKey::None) return false;
    if (x11_ == nullptr) return jogKeysSeen_.contains(key);
    // The jog key's offset from Left picks its row of X key codes. Any code in that row that is
    // held counts, and codes of 0 are skipped.
    const auto row = static_cast<int>(key) - static_cast<int>(JogKey::Left);
    for (int code : x11_->jogKeys.codes[row])
        if (code != 0 && x11_->polled.keyDown(code)) return true;
    return false;
}

}  // namespace vantor::ui
