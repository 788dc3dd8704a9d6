/*
 * Runs the in-process cable. One Shared block holds the device function, the pending bytes in each
 * direction, the write log and the fault switches. Every Port from connect() holds that block
 * through a shared_ptr, so ports opened in turn see the same line. Each port call first runs
 * serveDevice, which hands the device whatever the program wrote since the last run. The device's
 * answer is then appended to the program's input, unless it is being lost or the device is silent.
 */
#include "testing/in_process_serial_line.h"

#include <algorithm>

#include "platform/serial_device_protocol.h"

namespace vantor {

struct InProcessSerialLine::Shared {
    Device device;
    std::string toProgram;    // arrived at the program's end, not read yet
    std::string fromProgram;  // written by the program, not yet taken by the device
    std::vector<std::string> writes;
    int openPorts = 0;

    int repliesToLose = 0;
    bool losingThisReply = false;  // the reply to the latest write is being lost
    char strayByte = 0;
    int strayBytesLeft = 0;
    bool deviceSilent = false;

    // Lets the device take what was written and answer.
    void serveDevice() {
        // The device also runs with nothing written, on every read and poll, so it can send
        // unprompted. Its commands take effect even when its reply is then dropped.
        const std::string sent = device(fromProgram);
        fromProgram.clear();
        if (deviceSilent || losingThisReply) return;
        for (char byte : sent) {
            toProgram += byte;
            // Each stray byte uses up one of the count: with count 1, a reply of two acknowledges
            // arrives as acknowledge, stray, acknowledge.
            if (byte == serial_protocol::kAcknowledge && strayBytesLeft > 0) {
                toProgram += strayByte;
                --strayBytesLeft;
            }
        }
    }
};

class InProcessSerialLine::Port final : public SerialPort {
  public:
    explicit Port(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
        ++shared_->openPorts;
    }
    ~Port() override { --shared_->openPorts; }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    void write(std::string_view bytes) override {
        Shared& s = *shared_;
        s.writes.emplace_back(bytes);
        s.fromProgram.append(bytes);
        // Decided per write. With repliesToLose at 2, this write and the next lose their replies.
        // Whatever the device sends on later polls is dropped too, until a write clears the flag.
        s.losingThisReply = s.repliesToLose > 0;
        if (s.losingThisReply) --s.repliesToLose;
        s.serveDevice();
    }

    std::size_t bytesWaiting() override {
        shared_->serveDevice();
        return shared_->toProgram.size();
    }

    std::string read(std::size_t maxBytes) override {
        Shared& s = *shared_;
        s.serveDevice();
        const std::size_t count = std::min(maxBytes, s.toProgram.size());
        std::string out = s.toProgram.substr(0, count);
        s.toProgram.erase(0, count);
        return out;
    }

    void discardInput() override {
        shared_->serveDevice();
        shared_->toProgram.clear();
    }

  private:
    std::shared_ptr<Shared> shared_;
};

InProcessSerialLine::InProcessSerialLine(Device device) : shared_(std::make_shared<Shared>()) {
    shared_->device = std::move(device);
}

std::unique_ptr<SerialPort> InProcessSerialLine::connect() {
    return std::make_unique<Port>(shared_);
}

int InProcessSerialLine::openPorts() const {
    return shared_->openPorts;
}

void InProcessSerialLine::loseRepliesToNextWrites(int writes) {
    shared_->repliesToLose = writes;
}

void InProcessSerialLine::addStrayByteAfterAcknowledges(char byte, int count) {
    shared_->strayByte = byte;
    shared_->strayBytesLeft = count;
}

void InProcessSerialLine::setDeviceSilent(bool silent) {
    shared_->deviceSilent = silent;
}

const std::vector<std::string>& InProcessSerialLine::writes() const {
    return shared_->writes;
}

void InProcessSerialLine::clearWrites() {
    shared_->writes.clear();
}

}  // namespace vantor
