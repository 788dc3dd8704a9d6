#include "serial/serial_device_link.h"

#include <climits>
#include <cmath>

#include "core/number_format.h"
#include "platform/serial_device_protocol.h"

namespace vantor {

namespace {

namespace protocol = serial_protocol;

// The device answers "hello;" with its acknowledge, the 11-character word and its completion:
// more than 12 bytes means the whole answer is in.
constexpr std::size_t kHandshakeAnswerBytes = 12;
constexpr double kHandshakeWait = 1.0;
constexpr double kAcknowledgeWait = 1.0;  // per attempt, from the write
constexpr int kSendAttempts = 6;
constexpr double kDefaultCompletionWait = 3.0;
constexpr std::size_t kAnswerBytes = 2;  // the letter and the completion byte
constexpr double kAnswerWait = 0.2;
constexpr double kPauseBeforeAskingAgain = 0.3;
constexpr int kQuestionTries = 6;

constexpr const char* kLineBreak = "\r\n";

bool validAnswer(std::string_view answer) {
    return answer.size() == kAnswerBytes &&
           (answer[0] == protocol::kYes || answer[0] == protocol::kNo) &&
           answer[1] == protocol::kCompleted;
}

}  // namespace

SerialDeviceLink::SerialDeviceLink(const SerialDeviceTexts& texts, SendTimeout sendTimeout,
                                   SerialLinkEnvironment environment)
    : texts_(texts), sendTimeout_(sendTimeout), env_(std::move(environment)) {}

void SerialDeviceLink::open(double comPortSetting) {
    port_.reset();
    const double rounded = std::nearbyint(comPortSetting);
    const bool inRange = rounded >= 1 && rounded <= INT_MAX;  // false for NaN too
    if (inRange) port_ = env_.openPort(static_cast<int>(rounded));
    const std::string portName = formatShortest(rounded);
    if (!port_) {
        env_.dialogs.showOperatorMessage(
            std::string(texts_.errorTitle) + kLineBreak + "COM port " + portName + " not valid.",
            MessageLevel::Notice);
        return;
    }

    port_->discardInput();
    port_->write(protocol::kHandshakeCommand);
    pollUntil(env_.clock, kHandshakeWait,
              [this] { return bytesWaiting() > kHandshakeAnswerBytes; });
    const std::string received = readWaiting();
    if (received.find(protocol::kHandshakeWord) != std::string::npos) {
        up_ = true;
        return;
    }
    env_.dialogs.showOperatorMessage(std::string(texts_.errorTitle) + kLineBreak + kLineBreak +
                                         "No response on COM port " + portName + "." + kLineBreak +
                                         kLineBreak +
                                         "Make sure the power is turned on and try again.",
                                     MessageLevel::Notice, MessageStyle::EnlargedUnlogged);
}

std::size_t SerialDeviceLink::bytesWaiting() {
    return port_ ? port_->bytesWaiting() : 0;
}

std::optional<char> SerialDeviceLink::nextByte() {
    if (bytesWaiting() == 0) return std::nullopt;
    const std::string byte = port_->read(1);
    return byte.empty() ? std::nullopt : std::optional<char>(byte.front());
}

std::string SerialDeviceLink::readWaiting() {
    return port_ ? port_->read(port_->bytesWaiting()) : std::string();
}

void SerialDeviceLink::emptyReceiveBuffer() {
    // One pass takes all that has arrived; reading on while bytes keep coming would let a
    // chattering device hold the program here.
    readWaiting();
}

bool SerialDeviceLink::attemptSend(std::string_view command) {
    if (port_) port_->write(command);
    // One byte at a time: what follows the acknowledge (the completion, an answer) stays in the
    // receive buffer for the caller.
    return pollUntil(env_.clock, kAcknowledgeWait,
                     [this] { return nextByte() == protocol::kAcknowledge; });
}

void SerialDeviceLink::send(std::string_view command, double waitSeconds) {
    if (!active()) return;
    emptyReceiveBuffer();
    // A command whose acknowledge was lost is written again; the device may then carry it out
    // twice, which every command of the vocabulary tolerates.
    bool acknowledged = false;
    for (int attempt = 0; attempt < kSendAttempts && !acknowledged; ++attempt)
        acknowledged = attemptSend(command);
    if (!acknowledged) {
        if (sendTimeout_ == SendTimeout::EndsProgram) {
            endProgramAfter(texts_.sendTimeout);
            return;
        }
        env_.dialogs.showMarkedMessage(texts_.sendTimeout, MessageLevel::Notice);
    }
    // The operator is told of a failure or a timeout; a command sent this way is not checked.
    if (waitSeconds > 0) (void)waitDone(waitSeconds);
}

void SerialDeviceLink::sendAtExit(std::string_view command) {
    if (active()) {
        send(command, 0);
        return;
    }
    if (up_ && port_) port_->write(command);
}

DeviceWaitEnd SerialDeviceLink::waitDone(double timeoutSeconds) {
    if (!active()) return DeviceWaitEnd::LinkDown;
    const double limit = timeoutSeconds == 0 ? kDefaultCompletionWait : timeoutSeconds;
    bool failed = false;
    bool completed = false;
    // The clock is read on every pass, so a device that keeps sending other bytes cannot hold
    // the program here.
    pollUntil(env_.clock, limit, [&] {
        const std::optional<char> byte = nextByte();
        failed = byte == protocol::kFailed;
        completed = byte == protocol::kCompleted;
        return failed || completed;
    });
    if (failed) {
        env_.dialogs.showMarkedMessage(texts_.failure, MessageLevel::Notice);
        return DeviceWaitEnd::Failed;
    }
    if (completed) return DeviceWaitEnd::Completed;
    env_.dialogs.showMarkedMessage(texts_.waitTimeout, MessageLevel::Notice);
    return DeviceWaitEnd::TimedOut;
}

std::string SerialDeviceLink::awaitAnswer() {
    pollUntil(env_.clock, kAnswerWait, [this] { return bytesWaiting() >= kAnswerBytes; });
    return readWaiting();
}

bool SerialDeviceLink::query(std::string_view question, char expected) {
    if (!active()) return false;
    emptyReceiveBuffer();
    for (int tries = 0; tries < kQuestionTries;) {
        send(question, 0);
        if (!active()) return false;  // the send timed out and ended the program
        const std::string answer = awaitAnswer();
        // The operator sees that the device had to be asked again.
        if (tries > 0) env_.events.notifyQuestionRepeated(tries);
        ++tries;
        if (validAnswer(answer)) return answer[0] == expected;
        pauseFor(env_.clock, kPauseBeforeAskingAgain);
    }
    endProgramAfter(texts_.checkTimeout);
    return false;
}

void SerialDeviceLink::endProgramAfter(std::string_view message) {
    env_.dialogs.showMarkedMessage(message, MessageLevel::Notice);
    endedProgram_ = true;
    env_.events.requestExit(ExitReason::SerialDeviceLost);
}

}  // namespace vantor
