#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/joystick.h"

namespace vantor {

// For tests: a joystick node that the test plays the kernel's part for. It is a FIFO at `path`
// into which the test writes `struct js_event` records, as the joystick driver hands them to a
// reader of /dev/input/js<n>; the program reads it through the real Linux joystick reader
// (`opener()`). It starts as the driver does after an open: one JS_EVENT_INIT record per axis
// and button, the stick centred and no button held. Values are the joystick API's
// (-32767..32767, y negative away from the operator).
class FakeJoystick {
  public:
    explicit FakeJoystick(std::filesystem::path path);
    ~FakeJoystick();
    FakeJoystick(const FakeJoystick&) = delete;
    FakeJoystick& operator=(const FakeJoystick&) = delete;

    // Opens the node as the program does (through openLinuxJoystick).
    JoystickOpener opener() const;

    // The stick moves to (x, y): one axis record for each axis that changed.
    void moveStick(int x, int y);
    // The buttons held become `mask` (bit n: button n + 1): one record per button that changed.
    void holdButtons(unsigned mask);
    // Raw bytes as the node delivers them (part of a record, say).
    void writeBytes(std::string_view bytes);
    // The joystick is pulled out: the reader finds the node gone.
    void unplug();

  private:
    void record(std::uint8_t type, std::uint8_t number, int value);

    std::filesystem::path path_;
    int fd_ = -1;
    std::uint32_t milliseconds_ = 0;
    int x_ = 0;
    int y_ = 0;
    unsigned buttons_ = 0;
};

}  // namespace vantor
