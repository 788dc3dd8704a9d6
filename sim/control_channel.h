#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sim/sim_time.h"

namespace vantor::sim {

// The control socket of a running simulated card, in the program folder beside the library.
inline constexpr const char* kControlSocketName = "vantorpnp-control.sock";

// A UNIX stream socket on which the card takes control commands from outside the process (the
// vantor-simctl tool). One connection carries one command line and its reply. The card has no
// thread of its own: the library serves the socket from its entry points, whenever the program
// talks to the card (the program polls the card at least every 100 ms while it runs).
//
// Those entry points are the program's register accesses, so serving never waits for a client:
// every read and write is non-blocking, a connection keeps what arrived of its line until the
// rest comes, and a client that is slow, idle or greedy costs the program nothing but a few
// system calls. At most kMaxConnections are served at once (more are turned away), a line longer
// than kLongestCommand is refused, and a connection that neither sends nor takes its reply for
// kIdleLimit is dropped. The socket file is created readable and writable by its owner only.
class ControlServer {
  public:
    using Handler = std::function<std::string(const std::string& line)>;

    static constexpr std::size_t kMaxConnections = 4;
    static constexpr std::size_t kLongestCommand = 1024;
    static constexpr SimTime kIdleLimit = 2 * kNanosecondsPerSecond;

    // Throws std::runtime_error with the reason when the socket cannot be made (path too long
    // for a socket name, another live card already listening there, no permission).
    ControlServer(std::filesystem::path socketPath, Handler handler);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Takes new connections, reads what has arrived, answers every complete command line and
    // sends what the clients take of the replies; never waits. `now` is the caller's clock (the
    // card's simulated time), against which idle connections are timed.
    void poll(SimTime now);

    const std::filesystem::path& path() const { return path_; }
    std::size_t connections() const { return connections_.size(); }

  private:
    struct Connection {
        int fd = -1;
        std::string received;  // the command line so far
        std::string reply;     // what is still to be sent
        bool answered = false;
        SimTime lastActivity = 0;
    };

    void acceptNew(SimTime now);
    // False when the connection is done with (answered in full, gone, or idle too long).
    bool serve(Connection& connection, SimTime now);
    void receive(Connection& connection, SimTime now);
    bool sendReply(Connection& connection, SimTime now);

    std::filesystem::path path_;
    Handler handler_;
    int socket_ = -1;
    int ownerProcess_;  // only the process that made the socket removes its file
    std::vector<Connection> connections_;
};

// Sends one command line to the card listening at `socketPath` and returns its reply. Throws
// std::runtime_error when no card answers within `timeoutSeconds`.
std::string sendControlCommand(const std::filesystem::path& socketPath, const std::string& line,
                               double timeoutSeconds);

}  // namespace vantor::sim
