#pragma once

#include <chrono>
#include <cstdint>

// Questions to the X server about the keyboard and pointer as they are right now. Kept apart from
// any Qt header: Xlib's macros (KeyPress, None, Status, ...) clash with Qt's names.
namespace vantor::ui::x11 {

// `display` is an Xlib Display*.
int escapeKeyCode(void* display);
// The key codes that carry a jog key (JogKey's order from Left, up to four each; 0 unused).
struct JogKeyCodes {
    int codes[9][4] = {};
};
JogKeyCodes jogKeyCodes(void* display);
// The default screen's root window.
std::uint32_t rootWindow(void* display);
// X's button masks (Button1Mask, Button3Mask).
inline constexpr std::uint16_t kLeftButtonMask = 1u << 8;
inline constexpr std::uint16_t kRightButtonMask = 1u << 10;

// The keymap and the pointer (buttons and position on the root window), asked of the server
// without waiting for its answer: a loop that polls them every tick of the point stream gets the
// answer of the question it sent one poll earlier and sends the next. A synchronous question waits
// for the server to finish everything queued before it (the images of a paint), which held the
// stream for tens of milliseconds. Only a first question, or one after a pause in the polling,
// waits: its answer would otherwise be old.
class PolledInput {
  public:
    // `connection` is the program's xcb_connection_t*, `root` the screen's root window.
    PolledInput(void* connection, std::uint32_t root);
    ~PolledInput();
    PolledInput(const PolledInput&) = delete;
    PolledInput& operator=(const PolledInput&) = delete;

    struct Pointer {
        std::uint16_t mask = 0;  // X's button mask: Button1Mask for the left button, ...
        int rootX = 0;           // on the root window, in the screen's pixels
        int rootY = 0;
    };

    bool keyDown(int keyCode);
    Pointer pointer();

    // A poll later than this after the previous one waits for a fresh answer.
    static constexpr std::chrono::milliseconds kStaleAfter{100};

  private:
    void refresh();
    void collect(bool wait);
    void ask();

    void* connection_;
    std::uint32_t root_;
    unsigned int keymapRequest_ = 0;
    unsigned int pointerRequest_ = 0;
    bool keymapPending_ = false;
    bool pointerPending_ = false;
    std::uint8_t keys_[32] = {};
    Pointer pointer_;
    std::chrono::steady_clock::time_point lastPoll_{};
};

}  // namespace vantor::ui::x11
