#pragma once

// Questions to the X server about the keyboard and pointer as they are right now. Kept apart from
// any Qt header: Xlib's macros (KeyPress, None, Status, ...) clash with Qt's names.
namespace vantor::ui::x11 {

// `display` is an Xlib Display*.
int escapeKeyCode(void* display);
bool keyDown(void* display, int keyCode);
bool leftButtonDown(void* display);
bool rightButtonDown(void* display);

}  // namespace vantor::ui::x11
