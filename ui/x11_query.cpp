#include "ui/x11_query.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace vantor::ui::x11 {

namespace {

unsigned int pointerMask(void* display) {
    Display* d = static_cast<Display*>(display);
    Window root = DefaultRootWindow(d);
    Window child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(d, root, &root, &child, &rootX, &rootY, &x, &y, &mask);
    return mask;
}

}  // namespace

int escapeKeyCode(void* display) {
    return XKeysymToKeycode(static_cast<Display*>(display), XK_Escape);
}

bool keyDown(void* display, int keyCode) {
    char keys[32];
    XQueryKeymap(static_cast<Display*>(display), keys);
    return keyCode > 0 && keyCode < 256 && (keys[keyCode / 8] & (1 << (keyCode % 8))) != 0;
}

bool leftButtonDown(void* display) {
    return (pointerMask(display) & Button1Mask) != 0;
}

bool rightButtonDown(void* display) {
    return (pointerMask(display) & Button3Mask) != 0;
}

}  // namespace vantor::ui::x11
