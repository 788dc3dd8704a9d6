#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <set>

#include "platform/input_state.h"

class QWidget;

namespace vantor::ui {

class ModelWidgets;

// Keys and mouse buttons held right now. On X11 the X server is asked directly, so the answer is
// right even while the program is busy in a loop that processes no events (the point stream);
// a loop that asks again and again gets the answer one round trip old and never waits for the
// server. Elsewhere the last key and button events seen stand in for it.
class QtInputState final : public QObject, public AsyncInputState {
  public:
    QtInputState();
    ~QtInputState() override;

    // The main window whose controls pointerInside looks for.
    void attachWindow(const ModelWidgets* widgets) { widgets_ = widgets; }

    bool shiftHeld() override;
    bool ctrlHeld() override;
    bool escapeHeld() override;
    bool leftButtonHeld() override;
    bool rightButtonHeld() override;
    bool pointerInside(const std::string& controlName) override;
    bool pointerOutsideMainWindow() override;
    bool jogKeyHeld(JogKey key) override;

    // The jog key a Qt key stands for (None for any other key).
    static JogKey jogKeyOf(int qtKey, bool keypad);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Where the pointer is, in `widget`'s coordinates.
    QPoint pointerPosition(const QWidget& widget);

    struct X11;
    X11* x11_ = nullptr;  // null when not running on X11
    const ModelWidgets* widgets_ = nullptr;
    bool escapeSeen_ = false;
    Qt::MouseButtons buttonsSeen_;
    std::set<JogKey> jogKeysSeen_;  // pressed and not yet released, as the events told
};

}  // namespace vantor::ui
