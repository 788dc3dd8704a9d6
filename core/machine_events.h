#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vantor {

// Why the program must end now, from below the shell.
enum class ExitReason {
    ControllerErrorCancelled,  // Cancel in the controller error dialog
    SerialDeviceLost,          // a serial device stopped answering
    ChuckNotConfirmed,         // the chuck could not be confirmed after a tool change
};

// Calls from the machine's subsystems (motion, the serial devices, the toolchanger) up to the
// shell, which shows them in the main window or ends the program. The subsystems never touch
// the window; they say what happened. These are the only callbacks between layers: everything
// downward is a direct call on an object handed over at construction. An entry left empty (a
// test without a shell) does nothing.
struct MachineEvents {
    // The motion chips were (re)initialised: the main window's first check starts.
    std::function<void()> controllerInitialised;
    // The system went to demo mode while running (a chip did not answer); `reason` for the log.
    std::function<void(std::string_view reason)> demoModeEntered;
    // A status text for the status line while an operation waits ("Waiting for spindle");
    // an empty text puts back what the line showed before.
    std::function<void(std::string_view text)> statusText;
    // A serial question had to be asked again: the try number goes after the caption.
    std::function<void(int tries)> questionRepeated;
    // The program must end: the shell runs the exit sequence.
    std::function<void(ExitReason reason)> exitRequested;
    // A manual operation (a jog, homing, a goto) starts (true) or ends (false): the window locks
    // its panels meanwhile and puts them back as they were. Calls nest.
    std::function<void(bool running)> manualOperation;
    // The caption's status text ("BACKING OFF EOT"); empty clears it.
    std::function<void(std::string_view text)> captionStatus;

    void notifyControllerInitialised() const {
        if (controllerInitialised) controllerInitialised();
    }
    void notifyDemoModeEntered(std::string_view reason) const {
        if (demoModeEntered) demoModeEntered(reason);
    }
    void showStatus(std::string_view text) const {
        if (statusText) statusText(text);
    }
    void notifyQuestionRepeated(int tries) const {
        if (questionRepeated) questionRepeated(tries);
    }
    void requestExit(ExitReason reason) const {
        if (exitRequested) exitRequested(reason);
    }
    void notifyManualOperation(bool running) const {
        if (manualOperation) manualOperation(running);
    }
    void showCaptionStatus(std::string_view text) const {
        if (captionStatus) captionStatus(text);
    }
};

}  // namespace vantor
