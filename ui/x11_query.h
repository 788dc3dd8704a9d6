#pragma once

// Questions to the X server about the keyboard and pointer as they are right now. Kept apart from
// any Qt header: Xlib's macros (KeyPress, None, Status, ...) clash with Qt's names.
namespace vantor::ui::x11 {

// `display` is an Xlib Display*.
int escapeKeyCode(void* display);
bool keyDown(void* display, int keyCode);
// The key codes that carry a jog key (JogKey's order from Left, up to four each; 0 unused).
struct JogKeyCodes {
    int codes[9][4] = {};
};
JogKeyCodes jogKeyCodes(void* display);
bool leftButtonDown(void* display);
bool rightButtonDown(void* display);

}  // namespace vantor::ui::x11
