#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/machine_events.h"
#include "core/operator_dialogs.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

namespace vantor {

// The operator messages of one serial device. A leading "~" shows the message enlarged and keeps
// it out of the event log; the others are logged as errors.
struct SerialDeviceTexts {
    std::string_view errorTitle;    // heads the port messages: "... ERROR:"
    std::string_view sendTimeout;   // no acknowledge after every attempt
    std::string_view failure;       // the device reported failure while the program waited
    std::string_view waitTimeout;   // no completion within the wait
    std::string_view checkTimeout;  // no valid answer to a question after every try
};

// How a wait for a device's completion ended. Only Failed counts as a failure: a timeout is
// told to the operator and the caller goes on, and a link that is down waits for nothing.
enum class DeviceWaitEnd { Completed, Failed, TimedOut, LinkDown };

// What a link works with besides its port.
struct SerialLinkEnvironment {
    Clock& clock;
    OperatorDialogs& dialogs;
    const SerialPortOpener& openPort;
    // A question asked again is shown by its try number; a toolchanger that stops answering
    // ends the program.
    const MachineEvents& events;
};

// The link to one serial device (toolchanger controller or serial I/O controller): the port,
// the handshake that proves the device is there, commands with acknowledge and retries, the
// completion wait and yes/no questions. The link is up only after a successful handshake and
// stays up while the program runs; while it is down every command is skipped and every
// question answers no. Every wait polls the clock and has a limit, whatever the device sends.
class SerialDeviceLink {
  public:
    enum class SendTimeout { EndsProgram, IsReported };

    SerialDeviceLink(const SerialDeviceTexts& texts, SendTimeout sendTimeout,
                     SerialLinkEnvironment environment);

    // Opens the port named by `comPortSetting` (rounded to a whole number) and handshakes. The
    // operator is told when the port is not valid or the device does not answer; the port stays
    // open in the latter case (a later open starts afresh).
    void open(double comPortSetting);
    bool up() const { return up_; }
    // Up and not given up on: a device that stopped answering is not spoken to again.
    bool answering() const { return active(); }
    bool portOpen() const { return port_ != nullptr; }
    void closePort() { port_.reset(); }

    // Sends one command (written as given, nothing added) until the device acknowledges it;
    // with `waitSeconds` above 0 then waits that long at most for its completion.
    void send(std::string_view command, double waitSeconds);

    // At exit: the command sent as usual to a device that answers. A device that stopped
    // answering gets it written once, without waiting: only its replies may be lost (a wire cut
    // one way), and nothing else would switch off what it drives.
    void sendAtExit(std::string_view command);

    // Waits for the latest command to complete; 0 seconds means 3. A failure the device
    // reported and a timeout are told to the operator.
    [[nodiscard]] DeviceWaitEnd waitDone(double timeoutSeconds);

    // Asks a yes/no question; true when the answer letter is `expected` ('y' or 'n').
    bool query(std::string_view question, char expected);

  private:
    bool active() const { return up_ && !endedProgram_; }
    // The port's receive buffer; a closed port has received nothing.
    std::size_t bytesWaiting();
    std::optional<char> nextByte();
    std::string readWaiting();
    void emptyReceiveBuffer();
    bool attemptSend(std::string_view command);
    std::string awaitAnswer();
    void endProgramAfter(std::string_view message);

    SerialDeviceTexts texts_;
    SendTimeout sendTimeout_;
    SerialLinkEnvironment env_;
    std::unique_ptr<SerialPort> port_;
    bool up_ = false;
    // The link ended the program: nothing more goes to the device while the program winds up.
    bool endedProgram_ = false;
};

}  // namespace vantor
