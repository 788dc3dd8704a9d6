#pragma once

#include <string>

namespace vantor {

// The keys that jog an axis while held: the arrows, the numeric keypad's plus and minus, the main
// keyboard's plus-or-equals and minus keys (either one), comma and period.
enum class JogKey {
    None,
    Left,
    Up,
    Right,
    Down,
    KeypadPlus,
    KeypadMinus,
    MainPlusMinus,
    Comma,
    Period
};

// The operator's keys and mouse as they are at this moment, read while the program is busy in a
// loop and processes no events (Shift held at start, Escape or a mouse button held to stop a
// move). The Qt build asks the window system; tests script it.
class AsyncInputState {
  public:
    virtual ~AsyncInputState() = default;
    virtual bool shiftHeld() = 0;
    virtual bool ctrlHeld() = 0;
    virtual bool escapeHeld() = 0;
    virtual bool leftButtonHeld() = 0;
    virtual bool rightButtonHeld() = 0;
    // The mouse pointer lies inside the main window's control of that name ("Command4").
    virtual bool pointerInside(const std::string& controlName) = 0;
    // The mouse pointer lies outside the main window's client area (the run loop takes that as
    // the operator's interrupt).
    virtual bool pointerOutsideMainWindow() = 0;
    // The jog key is held down right now. A jog asks this on every pass, so a key release the
    // window never saw (lost with a focus change or to auto-repeat) still ends it.
    virtual bool jogKeyHeld(JogKey key) = 0;
};

}  // namespace vantor
