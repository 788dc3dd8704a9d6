#pragma once

namespace vantor {

// The operator's keys and mouse as they are at this moment, read while the program is busy in a
// loop and processes no events (Shift held at start, Escape or a mouse button held to stop a
// move). The Qt build asks the window system; tests script it.
class AsyncInputState {
  public:
    virtual ~AsyncInputState() = default;
    virtual bool shiftHeld() = 0;
};

// For tests: keys and buttons held as the test says.
class ScriptedInputState final : public AsyncInputState {
  public:
    bool shift = false;
    bool shiftHeld() override { return shift; }
};

}  // namespace vantor
