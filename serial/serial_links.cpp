/*
 * Holds the two device links and opens or shuts them as the configuration says; the configuration
 * is read at each call, so a setting changed since construction governs the next open and the
 * exit.
 */
#include "serial/serial_links.h"

namespace vantor {

SerialLinks::SerialLinks(const ConfigStore& configStore, SerialLinkEnvironment environment)
    : configStore_(configStore),
      toolchanger_(kToolchangerTexts, SerialDeviceLink::SendTimeout::EndsProgram, environment),
      ioController_(kIoControllerTexts, SerialDeviceLink::SendTimeout::IsReported, environment) {}

void SerialLinks::openToolchangerLink() {
    const MachineConfig& c = configStore_.config;
    if (c.serialToolchanger) toolchanger_.open(c.toolchangerComPort);
}

void SerialLinks::openIoControllerLink() {
    const MachineConfig& c = configStore_.config;
    if (c.serialIoController) ioController_.open(c.ioControllerComPort);
}

void SerialLinks::closeAtExit() {
    if (configStore_.config.serialToolchanger) {
        toolchanger_.sendAtExit("spindleoff;");
        toolchanger_.sendAtExit("coolantoff;");
    }
    if (configStore_.config.serialIoController) ioController_.sendAtExit(kIoControllerOutputsOff);
    // The ports close only after the off commands, which go out through them, and they close even
    // for a device the configuration leaves out.
    toolchanger_.closePort();
    ioController_.closePort();
}

}  // namespace vantor
