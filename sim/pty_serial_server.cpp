#include "sim/pty_serial_server.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace vantor::sim {

namespace {

// What is taken off the line in one serve(): a serial device's receive buffer.
constexpr std::size_t kReceiveBufferSize = 4096;

std::runtime_error failure(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// No echo, no line editing, no character translation: the line carries bytes.
void makeRaw(int fd) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) return;
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B9600);
    ::cfsetospeed(&settings, B9600);
    ::tcsetattr(fd, TCSANOW, &settings);
}

enum class LinkKind { NotALink, Stale, Live, Foreign };

// What a "COM<n>" of an earlier card is now. A link through a process' descriptor is live while
// that descriptor still is a terminal (the card that made it still runs); once the process is
// gone it names nothing and is stale. A link straight to /dev/pts/N comes from an older build of
// the card, which no longer runs. Anything else is someone else's.
LinkKind linkKind(const std::filesystem::path& link) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(link, error)))
        return LinkKind::NotALink;
    const std::string target = std::filesystem::read_symlink(link, error).string();
    if (error) return LinkKind::Foreign;
    if (target.rfind("/dev/pts/", 0) == 0) return LinkKind::Stale;
    if (target.rfind("/proc/", 0) != 0 || target.find("/fd/") == std::string::npos)
        return LinkKind::Foreign;
    const std::string terminal = std::filesystem::read_symlink(target, error).string();
    if (!error) return terminal.rfind("/dev/pts/", 0) == 0 ? LinkKind::Live : LinkKind::Stale;
    // No such process or descriptor: stale. Not allowed to look: it may well be live.
    return error == std::errc::no_such_file_or_directory ? LinkKind::Stale : LinkKind::Live;
}

}  // namespace

PtySerialServer::PtySerialServer(const std::filesystem::path& folder, int comPort)
    : comPort_(comPort),
      link_(folder / ("COM" + std::to_string(comPort))),
      ownerProcess_(::getpid()) {
    std::error_code error;
    switch (linkKind(link_)) {
        case LinkKind::NotALink:
            if (std::filesystem::exists(std::filesystem::symlink_status(link_, error)))
                throw std::runtime_error(
                    link_.string() + " exists and is not a link to a pseudo-terminal; left alone");
            break;
        case LinkKind::Foreign:
            throw std::runtime_error(link_.string() +
                                     " links elsewhere than to a simulated card; left alone");
        case LinkKind::Live:
            // Another card in this folder serves the line; taking the name would cut its
            // program off its device, and removing it at our end would leave it none.
            throw std::runtime_error(link_.string() +
                                     " is served by another simulated card that is still running");
        case LinkKind::Stale:
            break;
    }

    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) throw failure("cannot open a pseudo-terminal");
    char name[64];
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        throw failure("cannot set up the pseudo-terminal");
    }
    terminal_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_ < 0) {
        ::close(master_);
        throw failure("cannot open " + terminal_);
    }
    makeRaw(slave_);
    target_ = "/proc/" + std::to_string(static_cast<long>(ownerProcess_)) + "/fd/" +
              std::to_string(slave_);

    // A new link under a temporary name, renamed over the old one: the name never points
    // nowhere.
    const std::filesystem::path fresh =
        link_.string() + ".new-" + std::to_string(static_cast<long>(ownerProcess_));
    std::filesystem::remove(fresh, error);
    std::filesystem::create_symlink(target_, fresh, error);
    if (!error) std::filesystem::rename(fresh, link_, error);
    if (error) {
        std::filesystem::remove(fresh, error);
        ::close(slave_);
        ::close(master_);
        throw std::runtime_error("cannot link " + link_.string() + " to " + target_);
    }
}

PtySerialServer::~PtySerialServer() {
    if (::getpid() == ownerProcess_) {
        std::error_code error;
        if (std::filesystem::read_symlink(link_, error) == target_ && !error)
            std::filesystem::remove(link_, error);
    }
    ::close(slave_);
    ::close(master_);
}

void PtySerialServer::serve(const Exchange& exchange) {
    std::string received;
    char chunk[256];
    while (received.size() < kReceiveBufferSize) {
        const ssize_t got = ::read(master_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        received.append(chunk, static_cast<std::size_t>(got));
    }
    const std::string reply = exchange(received);
    // A program that stopped reading fills the terminal's buffer; the rest of the reply is lost
    // as it would be on a real line.
    std::string_view unsent = reply;
    while (!unsent.empty()) {
        const ssize_t written = ::write(master_, unsent.data(), unsent.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        unsent.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace vantor::sim
