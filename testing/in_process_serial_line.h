#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial_port.h"

namespace vantor {

// A serial cable inside one process, for tests: the program's end is a SerialPort, the device's
// end a function. The device is run before every access of the program's end with whatever the
// program wrote since the last run, and what it returns arrives at the program's end at once, so
// the device works in the program's own (virtual) time. Faults of the line can be switched on:
// lost replies, a stray byte, a device that stays silent. Every write is recorded, so a test
// sees the exact bytes on the wire.
class InProcessSerialLine {
  public:
    // Takes the bytes the program sent (often none) and returns the bytes the device sends.
    using Device = std::function<std::string(std::string_view fromProgram)>;

    explicit InProcessSerialLine(Device device);

    // The program's end of the line. Ports opened one after the other share the line.
    std::unique_ptr<SerialPort> connect();
    // How many of the program's ports are open on the line now.
    int openPorts() const;

    // ---- faults
    // What the device sends in reply to each of the next `writes` writes is lost on the line
    // (the device still gets and carries out the commands).
    void loseRepliesToNextWrites(int writes);
    // A stray `byte` arrives right after each of the next `count` acknowledges of the device.
    void addStrayByteAfterAcknowledges(char byte, int count);
    // Nothing the device sends arrives while silent (a device switched off, a cut wire).
    void setDeviceSilent(bool silent);

    // ---- the wire
    // Every write of the program, in order, as written.
    const std::vector<std::string>& writes() const;
    void clearWrites();

  private:
    struct Shared;
    class Port;
    std::shared_ptr<Shared> shared_;
};

}  // namespace vantor
