#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vantor {

// One open serial port, as the serial device link uses it: 9600 baud, 8 data bits, no parity,
// 1 stop bit, no flow control, received bytes polled (no receive events). The port keeps what
// has arrived in a receive buffer until it is read. Every call returns at once; waiting is the
// caller's business (on the clock seam). Bytes are chars; the devices' bytes above 127 arrive as
// negative chars, so compare them with the protocol's constants, never with numbers.
// All calls come from the user-interface thread. Closing is destroying.
class SerialPort {
  public:
    virtual ~SerialPort() = default;

    // Sends `bytes`. A port that cannot take them all (a device that stopped reading) drops the
    // rest; the caller's acknowledge wait finds that out.
    virtual void write(std::string_view bytes) = 0;

    // Bytes received and not yet read.
    virtual std::size_t bytesWaiting() = 0;

    // Takes up to `maxBytes` of the received bytes, oldest first; fewer (or none) when fewer
    // have arrived.
    virtual std::string read(std::size_t maxBytes) = 0;

    // Forgets everything received and not yet read.
    virtual void discardInput() = 0;
};

// Opens COM port `comNumber` (1 is the first); null when there is no such port or it cannot be
// opened. The program opens the PC's ports (openComPort below); tests connect their devices.
using SerialPortOpener = std::function<std::unique_ptr<SerialPort>(int comNumber)>;

// Where COM port n is on this PC: "COM<n>" in the program folder when it exists (a symlink to
// any tty or pseudo-terminal), else /dev/ttyS<n-1>. Empty for n < 1.
std::filesystem::path comPortPath(const std::filesystem::path& programFolder, int comNumber);

// The PC's COM port n through termios (raw, 9600 8N1, no flow control); null when the device
// is missing, is not a terminal, or refuses the settings.
std::unique_ptr<SerialPort> openComPort(const std::filesystem::path& programFolder, int comNumber);

}  // namespace vantor
