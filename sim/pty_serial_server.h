#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace vantor::sim {

// A serial device served on a pseudo-terminal, so that the program reaches it through the real
// termios path: "COM<n>" in the program folder becomes a symbolic link to the terminal, which is
// where the program looks for COM port n, and the device's firmware is fed from the other end.
// There is no thread: the driver library calls serve() from its entry points while the program
// uses the card, as it serves the control socket.
class PtySerialServer {
  public:
    // Takes what the program wrote (possibly nothing) and returns the device's reply.
    using Exchange = std::function<std::string(std::string_view fromProgram)>;

    // Throws std::runtime_error with the reason when the terminal or the link cannot be made. A
    // "COM<n>" that is a link to another pseudo-terminal (left by an earlier run) is replaced;
    // anything else of that name is left alone and refused.
    PtySerialServer(const std::filesystem::path& folder, int comPort);
    // Removes the link when it is still ours.
    ~PtySerialServer();
    PtySerialServer(const PtySerialServer&) = delete;
    PtySerialServer& operator=(const PtySerialServer&) = delete;

    // Hands the device what arrived and sends its reply; never waits.
    void serve(const Exchange& exchange);

    int comPort() const { return comPort_; }
    const std::filesystem::path& linkPath() const { return link_; }
    const std::string& terminalName() const { return terminal_; }

  private:
    int comPort_;
    std::filesystem::path link_;
    std::string terminal_;  // "/dev/pts/N"
    int master_ = -1;
    // The terminal's own end, held open: without it every close of the program's port would
    // hang up the line, and nothing could be sent until the program opened it again.
    int slave_ = -1;
    int ownerProcess_;  // a forked child that exits must not remove the parent's link
};

}  // namespace vantor::sim
