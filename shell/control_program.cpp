#include "shell/control_program.h"

#include "shell/build_info.h"

namespace vantor {

ControlProgram::ControlProgram(PlatformServices services)
    : platform(std::move(services)),
      identity(builtIdentity()),
      configStore(platform.programFolder, platform.ui),
      log(platform.programFolder, platform.clock,
          [this] { return configStore.config.disableLogging; }),
      dialogs(platform.ui, log, run, mainWindow, identity),
      board(platform.driver),
      motionEnvironment{board,       configStore,      log,         dialogs,        run,
                        mainWindow,  platform.clock,   platform.ui, platform.input, motionHooks,
                        coordinates, platform.priority},
      io(motionEnvironment),
      chips(motionEnvironment, io),
      motion(motionEnvironment, chips, io),
      spindleCoolantSelectors(motionEnvironment, io),
      diagnostics(motionEnvironment, chips),
      serialLinks(configStore, SerialLinkEnvironment{platform.clock, dialogs, mainWindow,
                                                     platform.openSerialPort,
                                                     [this] { shell.closeRequested = true; }}) {
    if (!platform.openSerialPort)
        platform.openSerialPort = [folder = platform.programFolder](int comNumber) {
            return openComPort(folder, comNumber);
        };
    connectMotion();
    connectSerialLinks();
}

// The shell reaches the motion controller through its hooks.
void ControlProgram::connectMotion() {
    hooks.homeSwitchActive = [this](int axis) { return io.homeSwitchActive(axis); };
    hooks.initializeController = [this](bool keep, bool skipEnable) {
        chips.initializeController(keep, skipEnable);
    };
    hooks.desiredPosition = [this](int axis) { return chips.desiredPosition(axis); };
    hooks.workOrigin = [this](int axis) {
        return coordinates.workOrigin[static_cast<std::size_t>(axis)];
    };
    hooks.readChipStatus = [this](int axis) { return static_cast<int>(chips.readStatus(axis)); };
    hooks.reportControllerError = [this] { motion.reportControllerError(); };
    hooks.controllerNotAnswering = [this] { return chips.anyNotAnswering(); };
    hooks.powerDisabled = [this] { return !io.controllerPowered(); };
    hooks.spindleOffNow = [this] { io.spindleOff(true); };
    hooks.remoteStartPressed = [this] { return io.remoteStartPressed(); };
    hooks.spindleOptionChosen = [this](int option) {
        spindleCoolantSelectors.spindleChosen(option);
    };
    hooks.coolantOptionChosen = [this](int option) {
        spindleCoolantSelectors.coolantChosen(option);
    };
    hooks.controllerEnabled = [this] { return motion.ensureControllerEnabled() == 0; };
}

// Start-up, exit and the spindle and coolant commands reach the serial devices through hooks.
void ControlProgram::connectSerialLinks() {
    hooks.toolchangerLinkUp = [this] { return serialLinks.toolchangerLinkUp(); };
    hooks.openToolchangerLink = [this] {
        serialLinks.openToolchangerLink();
        return serialLinks.toolchangerLinkUp();
    };
    hooks.sendToToolchanger = [this](const std::string& command) {
        serialLinks.sendToToolchanger(command);
    };
    hooks.ioControllerLinkUp = [this] { return serialLinks.ioControllerLinkUp(); };
    hooks.openIoControllerLink = [this] {
        serialLinks.openIoControllerLink();
        return serialLinks.ioControllerLinkUp();
    };
    hooks.closeSerialLinks = [this] { serialLinks.closeAtExit(); };
    motionHooks.toolchangerLinkUp = hooks.toolchangerLinkUp;
    motionHooks.sendToToolchanger = hooks.sendToToolchanger;
}

AppIdentity builtIdentity() {
    AppIdentity identity;
    identity.majorVersion = kBuildMajorVersion;
    identity.minorVersion = kBuildMinorVersion;
    identity.revision = kBuildRevision;
    return identity;
}

}  // namespace vantor
