/*
 * Plays the kernel's part for a joystick node. A FIFO is created at the path and held open, and
 * each stick or button change goes into it as one `js_event`, which the program reads back through
 * openLinuxJoystick. Construction announces two axes and two buttons with JS_EVENT_INIT records.
 * moveStick and holdButtons then record only what differs from the state kept in x_, y_ and
 * buttons_. After unplug, records are dropped without error, and the destructor also removes the
 * node.
 */
#include "testing/fake_joystick.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace vantor {

namespace {
constexpr int kButtons = 2;
}  // namespace

FakeJoystick::FakeJoystick(std::filesystem::path path) : path_(std::move(path)) {
    // mkfifo fails when anything already exists at the path, so each joystick needs a fresh path.
    if (::mkfifo(path_.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo " + path_.string() + ": " + std::strerror(errno));
    // Read and write: opening never waits for a reader, and the node stays alive until unplug.
    fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("open " + path_.string() + ": " + std::strerror(errno));
    for (std::uint8_t axis = 0; axis < 2; ++axis)
        record(JS_EVENT_AXIS | JS_EVENT_INIT, axis, 0);
    for (std::uint8_t button = 0; button < kButtons; ++button)
        record(JS_EVENT_BUTTON | JS_EVENT_INIT, button, 0);
}

FakeJoystick::~FakeJoystick() {
    unplug();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

JoystickOpener FakeJoystick::opener() const {
    return [path = path_] { return openLinuxJoystick(path); };
}

void FakeJoystick::moveStick(int x, int y) {
    if (x != x_) record(JS_EVENT_AXIS, 0, x);
    if (y != y_) record(JS_EVENT_AXIS, 1, y);
    x_ = x;
    y_ = y;
}

void FakeJoystick::holdButtons(unsigned mask) {
    for (std::uint8_t button = 0; button < 32; ++button) {
        const unsigned bit = 1u << button;
        // Only changed bits are written: going from mask 0b01 to 0b10 records button 0 released,
        // then button 1 pressed.
        if ((mask & bit) != (buttons_ & bit)) record(JS_EVENT_BUTTON, button, (mask & bit) ? 1 : 0);
    }
    buttons_ = mask;
}

void FakeJoystick::writeBytes(std::string_view bytes) {
    if (fd_ < 0) return;
    if (::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("the joystick FIFO took less than was written");
}

void FakeJoystick::unplug() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void FakeJoystick::record(std::uint8_t type, std::uint8_t number, int value) {
    js_event event{};
    // Event times start at 0 and advance by one millisecond per record, whatever the real time.
    event.time = milliseconds_++;
    event.value = static_cast<std::int16_t>(value);
    event.type = type;
    event.number = number;
    writeBytes(std::string_view(reinterpret_cast<const char*>(&event), sizeof event));
}

}  // namespace vantor
