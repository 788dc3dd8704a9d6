#pragma once

#include <string_view>

#include "config/config_store.h"
#include "serial/serial_device_link.h"

namespace vantor {

// The toolchanger controller's messages.
inline constexpr SerialDeviceTexts kToolchangerTexts{
    "SERIAL TOOLCHANGER ERROR:", "~SERIAL TOOLCHANGER SEND TIMEOUT",
    "SERIAL TOOLCHANGER POSITION ERROR.", "SERIAL TOOLCHANGER WAIT TIMEOUT",
    "~SERIAL TOOLCHANGER CHECK TIMEOUT"};

// The serial I/O controller's messages.
inline constexpr SerialDeviceTexts kIoControllerTexts{
    "SERIAL IO CONTROLLER ERROR:", "~SERIAL IO CONTROLLER SEND TIMEOUT",
    "SERIAL IO CONTROLLER MISC ERROR.", "SERIAL IO CONTROLLER WAIT TIMEOUT",
    "~SERIAL IO CONTROLLER CHECK TIMEOUT"};

// What switches every output of the serial I/O controller off: its only command that ends in a
// carriage return rather than ";".
inline constexpr std::string_view kIoControllerOutputsOff = "outoff\r";

// The two serial devices a machine may carry, each on its own COM port: the toolchanger
// controller (chuck, safety slide, cone cleaner, coolant, spindle, carousel) and the serial I/O
// controller. A device is used only when the configuration says it is there. A toolchanger
// that stops acknowledging commands ends the program (the tool change cannot go on safely
// without it); the I/O controller's send timeout is only reported.
class SerialLinks {
  public:
    SerialLinks(const ConfigStore& configStore, SerialLinkEnvironment environment);

    // ---- toolchanger controller
    // Opens the port and handshakes, when `serialToolchanger` is set.
    void openToolchangerLink();
    bool toolchangerLinkUp() const { return toolchanger_.up(); }
    bool toolchangerAnswering() const { return toolchanger_.answering(); }
    void sendToToolchanger(std::string_view command, double waitSeconds = 0) {
        toolchanger_.send(command, waitSeconds);
    }
    // Failed: the toolchanger reported a position error.
    [[nodiscard]] DeviceWaitEnd waitToolchangerDone(double timeoutSeconds) {
        return toolchanger_.waitDone(timeoutSeconds);
    }
    bool queryToolchanger(std::string_view question, char expected) {
        return toolchanger_.query(question, expected);
    }

    // ---- serial I/O controller
    void openIoControllerLink();
    bool ioControllerLinkUp() const { return ioController_.up(); }
    void sendToIoController(std::string_view command, double waitSeconds = 0) {
        ioController_.send(command, waitSeconds);
    }
    [[nodiscard]] DeviceWaitEnd waitIoControllerDone(double timeoutSeconds) {
        return ioController_.waitDone(timeoutSeconds);
    }
    bool queryIoController(std::string_view question, char expected) {
        return ioController_.query(question, expected);
    }

    // At exit: the toolchanger controller's spindle and coolant and the I/O controller's outputs
    // off (each when it is configured; a device that stopped answering is written to once,
    // without waiting for it), then both ports closed.
    void closeAtExit();

    // The toolchanger controller's carousel was homed and has not failed since: it homes again
    // before its next use when this is false (after a failure, or a controller that was
    // switched off and enabled again).
    bool carouselHomed() const { return carouselHomed_; }
    void setCarouselHomed(bool homed) { carouselHomed_ = homed; }

  private:
    const ConfigStore& configStore_;
    SerialDeviceLink toolchanger_;
    SerialDeviceLink ioController_;
    bool carouselHomed_ = false;
};

}  // namespace vantor
