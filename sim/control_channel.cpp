#include "sim/control_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace vantor::sim {

namespace {

// A command line is short; anything longer is not one of ours.
constexpr std::size_t kLongestCommand = 1024;
// How long the card waits for the command line of a connection it accepted.
constexpr int kReadTimeoutMs = 200;

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

sockaddr_un socketAddress(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof address.sun_path)
        throw std::runtime_error("the socket path " + name + " is too long for a socket (" +
                                 std::to_string(sizeof address.sun_path - 1) + " bytes at most)");
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    return address;
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

bool someoneListens(const sockaddr_un& address) {
    Descriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (probe.get() < 0) return false;
    return ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// Waits until `fd` is ready for `events`; false on timeout.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd entry{fd, events, 0};
    while (true) {
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready >= 0) return ready > 0;
        if (errno != EINTR) return false;
    }
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, kReadTimeoutMs)) return false;
            continue;
        }
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ControlServer::ControlServer(std::filesystem::path socketPath, Handler handler)
    : path_(std::move(socketPath)), handler_(std::move(handler)), ownerProcess_(::getpid()) {
    const sockaddr_un address = socketAddress(path_);
    if (someoneListens(address))
        throw std::runtime_error("another simulated card already listens at " + path_.string());
    ::unlink(address.sun_path);  // left behind by a process that ended without closing the card

    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) throw std::runtime_error(systemError("socket"));
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error(systemError("cannot bind " + path_.string()));
    // Only the user who runs the program may reach into its machine.
    ::chmod(address.sun_path, S_IRUSR | S_IWUSR);
    if (::listen(fd.get(), 8) != 0) {
        ::unlink(address.sun_path);
        throw std::runtime_error(systemError("cannot listen on " + path_.string()));
    }
    socket_ = fd.release();
}

ControlServer::~ControlServer() {
    if (socket_ < 0) return;
    ::close(socket_);
    if (::getpid() == ownerProcess_) ::unlink(path_.c_str());
}

void ControlServer::poll() {
    while (true) {
        const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0) return;  // nobody waiting (EAGAIN) or a transient error
        Descriptor guard(connection);
        serve(connection);
    }
}

void ControlServer::serve(int connection) {
    std::string line;
    char buffer[256];
    while (line.find('\n') == std::string::npos && line.size() <= kLongestCommand) {
        if (!waitFor(connection, POLLIN, kReadTimeoutMs)) return;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    if (line.size() > kLongestCommand) {
        writeAll(connection, "error: command too long\n");
        return;
    }
    line = line.substr(0, line.find('\n'));
    writeAll(connection, handler_(line));
}

std::string sendControlCommand(const std::filesystem::path& socketPath, const std::string& line,
                               double timeoutSeconds) {
    const sockaddr_un address = socketAddress(socketPath);
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) throw std::runtime_error(systemError("socket"));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error(
            systemError("no simulated card listens at " + socketPath.string()));
    if (!writeAll(fd.get(), line + "\n")) throw std::runtime_error(systemError("cannot send"));
    ::shutdown(fd.get(), SHUT_WR);

    // The card answers the next time the program talks to it.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timeoutSeconds));
    std::string reply;
    char buffer[4096];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !waitFor(fd.get(), POLLIN, static_cast<int>(left.count())))
            throw std::runtime_error("the simulated card did not answer within " +
                                     std::to_string(timeoutSeconds) +
                                     " s (is the program talking to the card?)");
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error(systemError("cannot read the reply"));
        if (n == 0) return reply;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace vantor::sim
