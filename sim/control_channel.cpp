/*
 * Runs the card's control socket server and the one-shot client that talks to it. The constructor
 * checks the path for a live listener, removes a leftover file and then binds a non-blocking
 * listening socket. Each poll() accepts waiting clients and serves every connection, dropping
 * those that serve() reports done. A connection first reads its line in receive() and then sends
 * the handler's reply in sendReply(), after which the server closes it. That close is how
 * sendControlCommand, which writes one line and half-closes its side, knows the reply is complete.
 */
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

// How long the client waits for its command to be taken by the socket.
constexpr int kSendTimeoutMs = 200;
// New connections taken per poll, so a flood of them cannot hold up the program's call.
constexpr int kAcceptsPerPoll = 8;

// Reads errno, so it must be called straight after the failing call, before anything else can
// overwrite errno.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The name must leave room for its terminating NUL, so only names shorter than sun_path are
// accepted.
sockaddr_un socketAddress(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof address.sun_path)
        throw std::runtime_error("the socket path " + name + " is too long for a socket (" +
                                 std::to_string(sizeof address.sun_path - 1) + " bytes at most)");
    // Copies size() + 1 bytes so the NUL terminator comes along.
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    return address;
}

// Owns one descriptor and closes it on scope exit, so the throwing paths in the constructor and
// the client leak nothing; release() hands ownership out and leaves -1 so the destructor skips the
// close.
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

// A successful connect means some process accepts at the path, while a file left by an ended
// process refuses the connection. If no probe socket can be made, it reports that nobody listens.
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
        // A positive count means ready and 0 means timeout; a negative result with EINTR retries
        // with the full timeout again.
        if (ready >= 0) return ready > 0;
        if (errno != EINTR) return false;
    }
}

// Loops over partial sends until every byte is out; MSG_NOSIGNAL turns a vanished peer into an
// error return instead of SIGPIPE.
bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, kSendTimeoutMs)) return false;
            continue;
        }
        // A zero-byte send also counts as failure, so the loop cannot spin without progress.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ControlServer::ControlServer(std::filesystem::path socketPath, Handler handler)
    : path_(std::move(socketPath)), handler_(std::move(handler)), ownerProcess_(::getpid()) {
    const sockaddr_un address = socketAddress(path_);
    // The probe must come before the unlink, so a live card's socket file is never removed from
    // under it.
    if (someoneListens(address))
        throw std::runtime_error("another simulated card already listens at " + path_.string());
    ::unlink(address.sun_path);  // left behind by a process that ended without closing the card

    // Non-blocking, so accept4 in acceptNew() returns at once when nobody waits.
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) throw std::runtime_error(systemError("socket"));
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error(systemError("cannot bind " + path_.string()));
    // Only the user who runs the program may reach into its machine.
    ::chmod(address.sun_path, S_IRUSR | S_IWUSR);
    // On failure the already bound file is unlinked so the next start does not find it; the
    // descriptor itself is closed by Descriptor.
    if (::listen(fd.get(), 8) != 0) {
        ::unlink(address.sun_path);
        throw std::runtime_error(systemError("cannot listen on " + path_.string()));
    }
    // Ownership passes to socket_ only once every step has succeeded.
    socket_ = fd.release();
}

ControlServer::~ControlServer() {
    for (const Connection& connection : connections_)
        ::close(connection.fd);
    if (socket_ < 0) return;
    ::close(socket_);
    // A forked child that inherits this object closes its copies but leaves the parent's socket
    // file in place.
    if (::getpid() == ownerProcess_) ::unlink(path_.c_str());
}

void ControlServer::poll(SimTime now) {
    // Accepting first lets a new connection get its first serve in the same call.
    acceptNew(now);
    std::erase_if(connections_, [this, now](Connection& connection) {
        if (serve(connection, now)) return false;
        // The descriptor may already be -1 when receive() closed it on an empty, ended connection.
        if (connection.fd >= 0) ::close(connection.fd);
        return true;
    });
}

void ControlServer::acceptNew(SimTime now) {
    // Nobody waiting is the usual case: poll says so cheaply, where a failed accept has the
    // kernel build and drop a socket every 10 ms of the card's time.
    pollfd waiting{socket_, POLLIN, 0};
    if (::poll(&waiting, 1, 0) <= 0) return;
    // At most kAcceptsPerPoll clients are taken per call; the rest stay queued for the next poll.
    for (int taken = 0; taken < kAcceptsPerPoll; ++taken) {
        const int fd = ::accept4(socket_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // nobody waiting (EAGAIN) or a transient error
        // Refused clients still count against the per-poll limit; the busy line is sent
        // best-effort without waiting.
        if (connections_.size() >= kMaxConnections) {
            static constexpr char kBusy[] = "error: the card serves too many connections\n";
            [[maybe_unused]] const ssize_t ignored =
                ::send(fd, kBusy, sizeof kBusy - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
            ::close(fd);
            continue;
        }
        // lastActivity starts at acceptance, so a client that never writes is dropped kIdleLimit
        // after connecting.
        connections_.push_back(Connection{fd, {}, {}, false, now});
    }
}

// Reads until a reply exists, then sends; sendReply() returns false both when the reply is fully
// sent and when the client is gone.
bool ControlServer::serve(Connection& connection, SimTime now) {
    if (!connection.answered) receive(connection, now);
    if (connection.fd < 0) return false;
    if (connection.answered && !sendReply(connection, now)) return false;
    // Idle means no bytes received or sent for more than kIdleLimit of the caller's clock.
    return now - connection.lastActivity <= kIdleLimit;
}

void ControlServer::receive(Connection& connection, SimTime now) {
    char buffer[256];
    bool ended = false;
    // The length check runs before each read, so with kLongestCommand 1024 a read may start at
    // 1024 bytes and leave up to 1280 buffered before the refusal below.
    while (connection.received.find('\n') == std::string::npos &&
           connection.received.size() <= kLongestCommand) {
        const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            ended = true;  // the client has sent all it will (or the connection broke)
            break;
        }
        connection.received.append(buffer, static_cast<std::size_t>(n));
        connection.lastActivity = now;
    }
    const std::size_t lineEnd = connection.received.find('\n');
    if (lineEnd == std::string::npos && connection.received.size() > kLongestCommand) {
        connection.reply = "error: command too long\n";
    } else if (lineEnd != std::string::npos) {
        // Only the first line is handled; anything after its newline is ignored.
        connection.reply = handler_(connection.received.substr(0, lineEnd));
    } else if (ended && !connection.received.empty()) {
        // A client that half-closed without a newline still gets its text run as the command.
        connection.reply = handler_(connection.received);
    } else if (ended) {
        ::close(connection.fd);
        // Marking -1 makes serve() report the connection done without a second close.
        connection.fd = -1;
        return;
    } else {
        return;  // the rest of the line is still to come
    }
    // answered stops further reading, and the fresh lastActivity gives the reply its own idle
    // window.
    connection.answered = true;
    connection.lastActivity = now;
}

bool ControlServer::sendReply(Connection& connection, SimTime now) {
    while (!connection.reply.empty()) {
        const ssize_t n = ::send(connection.fd, connection.reply.data(), connection.reply.size(),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;  // later
        if (n <= 0) return false;  // the client went away
        // Sent bytes are erased, so a partial send resumes on the next poll.
        connection.reply.erase(0, static_cast<std::size_t>(n));
        connection.lastActivity = now;
    }
    return false;  // all sent: closing the connection ends the reply
}

std::string sendControlCommand(const std::filesystem::path& socketPath, const std::string& line,
                               double timeoutSeconds) {
    const sockaddr_un address = socketAddress(socketPath);
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) throw std::runtime_error(systemError("socket"));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error(
            systemError("no simulated card listens at " + socketPath.string()));
    // The newline ends the line for receive(), and the shutdown after it lets the server see
    // end-of-stream as well.
    if (!writeAll(fd.get(), line + "\n")) throw std::runtime_error(systemError("cannot send"));
    ::shutdown(fd.get(), SHUT_WR);

    // The card answers the next time the program talks to it.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timeoutSeconds));
    std::string reply;
    char buffer[4096];
    // The single deadline covers the whole reply, and reading ends only at end-of-stream (n == 0),
    // which the server produces by closing after the last byte.
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // left is checked before waitFor because poll treats a negative timeout as waiting
        // forever; duration_cast truncates, so 0.4 ms left counts as 0 and times out.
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
