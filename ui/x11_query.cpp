#include "ui/x11_query.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>

namespace vantor::ui::x11 {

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

std::uint32_t rootWindow(void* display) {
    return static_cast<std::uint32_t>(XDefaultRootWindow(static_cast<Display*>(display)));
}

static_assert(kLeftButtonMask == Button1Mask && kRightButtonMask == Button3Mask);

namespace {

xcb_connection_t* xcb(void* connection) {
    return static_cast<xcb_connection_t*>(connection);
}

// The answer to `request` when it has come (or, with `wait`, once it comes); null while it has not
// or when the server answered with an error. `done` tells whether the request is finished.
void* replyTo(void* connection, unsigned int request, bool wait, bool& done) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (wait) {
        reply = xcb_wait_for_reply(xcb(connection), request, &error);
        done = true;
    } else {
        done = xcb_poll_for_reply(xcb(connection), request, &reply, &error) != 0;
    }
    std::free(error);
    return reply;
}

}  // namespace

PolledInput::PolledInput(void* connection, std::uint32_t root)
    : connection_(connection), root_(root) {}

PolledInput::~PolledInput() {
    // Answers still on their way are taken and dropped, so that libxcb keeps nothing for them.
    if (keymapPending_ || pointerPending_) collect(true);
}

void PolledInput::ask() {
    if (!keymapPending_) {
        keymapRequest_ = xcb_query_keymap(xcb(connection_)).sequence;
        keymapPending_ = true;
    }
    if (!pointerPending_) {
        pointerRequest_ = xcb_query_pointer(xcb(connection_), root_).sequence;
        pointerPending_ = true;
    }
    xcb_flush(xcb(connection_));
}

void PolledInput::collect(bool wait) {
    bool done = false;
    if (keymapPending_) {
        if (auto* reply = static_cast<xcb_query_keymap_reply_t*>(
                replyTo(connection_, keymapRequest_, wait, done))) {
            std::memcpy(keys_, reply->keys, sizeof keys_);
            std::free(reply);
        }
        if (done) keymapPending_ = false;
    }
    if (pointerPending_) {
        if (auto* reply = static_cast<xcb_query_pointer_reply_t*>(
                replyTo(connection_, pointerRequest_, wait, done))) {
            pointer_ = {reply->mask, reply->root_x, reply->root_y};
            std::free(reply);
        }
        if (done) pointerPending_ = false;
    }
}

void PolledInput::refresh() {
    const auto now = std::chrono::steady_clock::now();
    const bool stale = now - lastPoll_ > kStaleAfter;
    lastPoll_ = now;
    if (stale) {
        // What is on its way was asked too long ago: ask afresh and wait for that answer.
        if (keymapPending_ || pointerPending_) collect(true);
        ask();
        collect(true);
    } else {
        collect(false);
    }
    ask();
}

bool PolledInput::keyDown(int keyCode) {
    refresh();
    return keyCode > 0 && keyCode < 256 && (keys_[keyCode / 8] & (1 << (keyCode % 8))) != 0;
}

PolledInput::Pointer PolledInput::pointer() {
    refresh();
    return pointer_;
}

}  // namespace vantor::ui::x11
