#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace vantor::sim {

// The control socket of a running simulated card, in the program folder beside the library.
inline constexpr const char* kControlSocketName = "vantorpnp-control.sock";

// A UNIX stream socket on which the card takes control commands from outside the process (the
// vantor-simctl tool). One connection carries one command line and its reply. The card has no
// thread of its own: the library serves waiting connections from its entry points, whenever the
// program talks to the card (the program polls the card at least every 100 ms while it runs).
// The socket file is created readable and writable by its owner only.
class ControlServer {
  public:
    using Handler = std::function<std::string(const std::string& line)>;

    // Throws std::runtime_error with the reason when the socket cannot be made (path too long
    // for a socket name, another live card already listening there, no permission).
    ControlServer(std::filesystem::path socketPath, Handler handler);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Answers every connection that is waiting; returns at once when there is none.
    void poll();

    const std::filesystem::path& path() const { return path_; }

  private:
    void serve(int connection);

    std::filesystem::path path_;
    Handler handler_;
    int socket_ = -1;
    int ownerProcess_;  // only the process that made the socket removes its file
};

// Sends one command line to the card listening at `socketPath` and returns its reply. Throws
// std::runtime_error when no card answers within `timeoutSeconds`.
std::string sendControlCommand(const std::filesystem::path& socketPath, const std::string& line,
                               double timeoutSeconds);

}  // namespace vantor::sim
