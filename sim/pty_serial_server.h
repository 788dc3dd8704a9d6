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
//
// The link names the terminal through this process (/proc/<pid>/fd/<n>), not as /dev/pts/<n>:
// a program that is killed cannot remove its link, and the kernel soon gives a freed terminal
// number to someone else's session; a link through the process points nowhere once it is gone,
// so a later program finds that COM port missing instead of writing into a stranger's terminal.
class PtySerialServer {
  public:
    // Takes what the program wrote (possibly nothing) and returns the device's reply.
    using Exchange = std::function<std::string(std::string_view fromProgram)>;

    // Throws std::runtime_error with the reason when the terminal or the link cannot be made. A
    // "COM<n>" left by a card that no longer runs is replaced; one that a running card still
    // serves (a second program in the same folder), or anything else of that name, is left
    // alone and refused.
    PtySerialServer(const std::filesystem::path& folder, int comPort);
    // Removes the link when it is still ours.
    ~PtySerialServer();
    PtySerialServer(const PtySerialServer&) = delete;
    PtySerialServer& operator=(const PtySerialServer&) = delete;

    // Hands the device what arrived and sends its reply; never waits.
    void serve(const Exchange& exchange);

    int comPort() const { return comPort_; }
    const std::filesystem::path& linkPath() const { return link_; }
    const std::string& linkTarget() const { return target_; }
    const std::string& terminalName() const { return terminal_; }

  private:
    int comPort_;
    std::filesystem::path link_;
    std::string terminal_;  // "/dev/pts/N"
    std::string target_;    // what the link names: the terminal through this process
    int master_ = -1;
    // The terminal's own end, held open: without it every close of the program's port would
    // hang up the line, and nothing could be sent until the program opened it again.
    int slave_ = -1;
    int ownerProcess_;  // a forked child that exits must not remove the parent's link
};

}  // namespace vantor::sim
