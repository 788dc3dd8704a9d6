#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace vantor {

// The travel of the stick's first two axes, in the device's own units.
struct JoystickRange {
    int xMin = 0;
    int xMax = 0;
    int yMin = 0;
    int yMax = 0;
};

// The stick and its buttons at one moment: the first two axes (x grows to the right, y grows
// toward the operator) and the buttons held, bit n for button n + 1.
struct JoystickReading {
    int x = 0;
    int y = 0;
    unsigned buttons = 0;
};

// One joystick, opened once at start. Callers: the joystick's timer and a jog the joystick
// holds, which asks on every pass of its loop; so no call ever blocks. All calls come from the
// user-interface thread. Closing is destroying.
class JoystickDevice {
  public:
    virtual ~JoystickDevice() = default;

    // The stick and buttons as they stand after everything the device has reported so far.
    // Nothing once the joystick is gone (unplugged): it does not come back while it is open.
    virtual std::optional<JoystickReading> read() = 0;

    // The travel of x and y; fixed while the device is open.
    virtual JoystickRange range() const = 0;
};

// Opens the program's joystick; null when there is none. The program opens the first Linux
// joystick (openFirstJoystick below); tests hand in their own device.
using JoystickOpener = std::function<std::unique_ptr<JoystickDevice>()>;

// A joystick of the Linux joystick API at `path` (a /dev/input/js<n> node, or anything that
// delivers the same `struct js_event` records, such as a FIFO), opened without blocking; null
// when it cannot be opened. Its range is the API's: the kernel scales every axis to
// -32767..32767 through its calibration.
std::unique_ptr<JoystickDevice> openLinuxJoystick(const std::filesystem::path& path);

// The first of `folder`'s js<n> nodes, in number order, that opens; null when none does.
std::unique_ptr<JoystickDevice> openFirstJoystick(
    const std::filesystem::path& folder = "/dev/input");

}  // namespace vantor
