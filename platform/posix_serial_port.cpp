#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/serial_port.h"

namespace vantor {

namespace {

// A terminal device opened without becoming the controlling terminal and without blocking, so
// that no call can hang on a device that does not answer.
class PosixSerialPort final : public SerialPort {
  public:
    explicit PosixSerialPort(int descriptor) : fd_(descriptor) {}
    ~PosixSerialPort() override { ::close(fd_); }
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    void write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;  // output buffer full or the line is gone: drop the rest
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    std::size_t bytesWaiting() override {
        receive();
        return received_.size();
    }

    std::string read(std::size_t maxBytes) override {
        receive();
        const std::size_t count = std::min(maxBytes, received_.size());
        std::string out = received_.substr(0, count);
        received_.erase(0, count);
        return out;
    }

    void discardInput() override {
        ::tcflush(fd_, TCIFLUSH);
        receive();
        received_.clear();
    }

  private:
    // Moves what the driver holds into our buffer. A read, unlike FIONREAD, also collects bytes
    // the kernel has taken from the line but not yet handed to the terminal (pseudo-terminals
    // deliver asynchronously), so a count of waiting bytes is never behind what was sent. The
    // buffer has a fixed size, as a serial driver's has: a device that floods the line loses
    // bytes instead of keeping the program reading.
    void receive() {
        char chunk[256];
        while (received_.size() < kReceiveBufferSize) {
            const std::size_t room = std::min(sizeof chunk, kReceiveBufferSize - received_.size());
            const ssize_t got = ::read(fd_, chunk, room);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return;
            received_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    static constexpr std::size_t kReceiveBufferSize = 4096;

    int fd_;
    std::string received_;
};

bool configureLine(int fd) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) return false;
    ::cfmakeraw(&settings);  // 8 data bits, no parity, no echo, no character translation
    settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::cfsetispeed(&settings, B9600) != 0 || ::cfsetospeed(&settings, B9600) != 0) return false;
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace

std::filesystem::path comPortPath(const std::filesystem::path& programFolder, int comNumber) {
    if (comNumber < 1) return {};
    const std::filesystem::path link = programFolder / ("COM" + std::to_string(comNumber));
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(link, error))) return link;
    return "/dev/ttyS" + std::to_string(comNumber - 1);
}

std::unique_ptr<SerialPort> openComPort(const std::filesystem::path& programFolder, int comNumber) {
    const std::filesystem::path path = comPortPath(programFolder, comNumber);
    if (path.empty()) return nullptr;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (!::isatty(fd) || !configureLine(fd)) {
        ::close(fd);
        return nullptr;
    }
    ::tcflush(fd, TCIOFLUSH);
    return std::make_unique<PosixSerialPort>(fd);
}

}  // namespace vantor
