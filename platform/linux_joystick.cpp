#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/joystick.h"

namespace vantor {

namespace {

// The Linux joystick API's axis range after the kernel's calibration.
constexpr int kAxisLimit = 32767;
// Reads per call at most: a device that reports faster than it is read cannot hold the caller.
constexpr int kReadsPerCall = 16;

// A joystick node opened without blocking. The kernel hands each change as one `struct js_event`
// (axis or button, number, value), and right after opening one of each with JS_EVENT_INIT set,
// so the first read already gives the whole state. A node whose device was unplugged fails with
// ENODEV; a FIFO standing in for one reads end-of-file when its writer has gone.
class LinuxJoystick final : public JoystickDevice {
  public:
    explicit LinuxJoystick(int descriptor) : fd_(descriptor) {}
    ~LinuxJoystick() override { closeDevice(); }
    LinuxJoystick(const LinuxJoystick&) = delete;
    LinuxJoystick& operator=(const LinuxJoystick&) = delete;

    std::optional<JoystickReading> read() override {
        for (int reads = 0; fd_ >= 0 && reads < kReadsPerCall; ++reads) {
            js_event events[32];
            char* into = reinterpret_cast<char*>(events);
            std::memcpy(into, partial_, partialBytes_);
            const ssize_t got = ::read(fd_, into + partialBytes_, sizeof events - partialBytes_);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (got <= 0) {
                closeDevice();
                break;
            }
            const std::size_t bytes = partialBytes_ + static_cast<std::size_t>(got);
            const std::size_t whole = bytes / sizeof(js_event);
            for (std::size_t i = 0; i < whole; ++i)
                apply(events[i]);
            // A pipe may hand over part of a record; the rest follows with the next read.
            partialBytes_ = bytes - whole * sizeof(js_event);
            std::memcpy(partial_, into + whole * sizeof(js_event), partialBytes_);
        }
        if (fd_ < 0) return std::nullopt;
        return state_;
    }

    JoystickRange range() const override {
        return {.xMin = -kAxisLimit, .xMax = kAxisLimit, .yMin = -kAxisLimit, .yMax = kAxisLimit};
    }

  private:
    void apply(const js_event& event) {
        const int type = event.type & ~JS_EVENT_INIT;
        if (type == JS_EVENT_AXIS) {
            // -32768 can come from an uncalibrated device: it counts as the end of travel.
            const int value = std::max<int>(event.value, -kAxisLimit);
            if (event.number == 0) state_.x = value;
            if (event.number == 1) state_.y = value;
        } else if (type == JS_EVENT_BUTTON && event.number < 32) {
            const unsigned bit = 1u << event.number;
            state_.buttons = event.value != 0 ? state_.buttons | bit : state_.buttons & ~bit;
        }
    }

    void closeDevice() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_;
    JoystickReading state_;
    char partial_[sizeof(js_event)] = {};
    std::size_t partialBytes_ = 0;
};

// The number of a "js<n>" name, or -1.
int joystickNumber(const std::string& name) {
    if (name.size() < 3 || name.compare(0, 2, "js") != 0) return -1;
    int number = 0;
    for (std::size_t i = 2; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || number > 9999) return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

}  // namespace

std::unique_ptr<JoystickDevice> openLinuxJoystick(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info {};
    // Only a device node or a FIFO delivers events; a plain file is no joystick.
    if (::fstat(fd, &info) != 0 || !(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<LinuxJoystick>(fd);
}

std::unique_ptr<JoystickDevice> openFirstJoystick(const std::filesystem::path& folder) {
    std::vector<std::pair<int, std::filesystem::path>> nodes;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const int number = joystickNumber(it->path().filename().string());
        if (number >= 0) nodes.emplace_back(number, it->path());
    }
    std::sort(nodes.begin(), nodes.end());
    for (const auto& [number, path] : nodes)
        if (auto joystick = openLinuxJoystick(path)) return joystick;
    return nullptr;
}

}  // namespace vantor
