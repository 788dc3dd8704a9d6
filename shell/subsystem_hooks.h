#pragma once

#include <functional>
#include <string>

namespace vantor {

// Operations that start-up and the main window call but other subsystems own (motion, jogging,
// homing, program runs, the toolchanger, scanning, shutdown). Each subsystem fills its entries
// when it joins the program; an entry left empty means that subsystem is not part of this
// build, and the caller skips the step rather than pretending it happened.
struct SubsystemHooks {
    // --- start-up ---
    std::function<void()> loadScanSettings;          // read the scan settings, empty the buffers
    std::function<void()> releaseTravelLimits;       // clear homed flags, open the travel limits
    std::function<bool()> restoreOrigin;             // read and check "recover.dat": restored?
    std::function<void()> takeOverRecoveredOrigin;   // after a restore: references, origin, tool
    std::function<bool(int axis)> homeSwitchActive;  // debounced home / limit input of an axis
    // Initialises the motion chips; ends by starting the first-check timer.
    std::function<void(bool keepPositions, bool skipEnable)> initializeController;
    std::function<void()> initJoystick;
    std::function<bool()> toolchangerLinkUp;
    std::function<bool()> openToolchangerLink;
    std::function<void(const std::string& command)> sendToToolchanger;
    std::function<bool()> ioControllerLinkUp;
    std::function<bool()> openIoControllerLink;

    // --- position display and first check ---
    std::function<double(int axis)> desiredPosition;  // commanded position, machine units
    std::function<double(int axis)> workOrigin;       // machine units
    std::function<int(int axis)> readChipStatus;      // status byte of an axis' chip
    std::function<void()> reportControllerError;
    std::function<bool()> controllerNotAnswering;  // a chip stopped answering since the last check
    std::function<bool()> powerDisabled;           // controller power off / amplifiers off
    std::function<void()> spindleOffNow;
    std::function<bool()> remoteStartPressed;
    std::function<void()> pressStart;

    // --- main window buttons and keys ---
    std::function<void(int button)> jogButtonPressed;     // command2(button), left mouse button
    std::function<void(int index)> speedBarChanged;       // HScroll1(index) moved
    std::function<void(int option)> spindleOptionChosen;  // Option2 mouse-down
    std::function<void(int option)> coolantOptionChosen;  // Option1 mouse-down
    std::function<void()> homeButton;
    std::function<void()> zeroButton;
    std::function<void()> gotoButton;
    std::function<bool()> controllerEnabled;  // checks (and may re-enable) the controller
    std::function<void()> homeAll;
    std::function<void()> zeroAll;
    std::function<void()> fileopen;
    std::function<void()> setupwindow;
    std::function<void()> preview;
    std::function<void()> programTitleChanged;  // resets the progress display

    // --- command-line batch (runs from the command-line timer) ---
    std::function<void()> runBatchCommands;

    // --- exit ---
    std::function<void()> closeSerialLinks;  // I/O controller outputs off, both ports closed
};

}  // namespace vantor
