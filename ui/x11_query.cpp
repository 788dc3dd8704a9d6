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

JogKeyCodes jogKeyCodes(void* display) {
    Display* d = static_cast<Display*>(display);
    const KeySym keys[9][4] = {
        {XK_Left, XK_KP_Left, 0, 0},      {XK_Up, XK_KP_Up, 0, 0}, {XK_Right, XK_KP_Right, 0, 0},
        {XK_Down, XK_KP_Down, 0, 0},      {XK_KP_Add, 0, 0, 0},    {XK_KP_Subtract, 0, 0, 0},
        {XK_equal, XK_plus, XK_minus, 0}, {XK_comma, 0, 0, 0},     {XK_period, 0, 0, 0}};
    JogKeyCodes codes;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 4; ++j)
            codes.codes[i][j] = keys[i][j] == 0 ? 0 : XKeysymToKeycode(d, keys[i][j]);
    return codes;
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
