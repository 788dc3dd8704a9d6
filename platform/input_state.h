#pragma once

#include <string>

namespace vantor {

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
};

}  // namespace vantor
