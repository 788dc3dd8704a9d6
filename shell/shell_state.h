#pragma once

#include <array>
#include <string>
#include <vector>

#include "shell/command_line.h"

namespace vantor {

// State of the application shell itself.
struct ShellState {
    std::vector<float> speedTable;
    std::array<double, 16> jogStepTable{};
    CommandLine commandLine;
    bool oemBranding = false;
    bool autoHomePending = false;
    int firstCheckTicks = 0;
    bool keyJogRunning = false;
    bool closeRequested = false;   // the main window is to close: the program ends
    bool demoModeEntered = false;  // the controller stopped answering: demo mode until restart
    std::string statusBeforeWait;  // the status line an operation's wait text replaced
    // Why the event log could not be written, until the operator has been told (once).
    std::string logFailureToShow;
    bool logFailureShown = false;
    // The enabled states of the panels a manual operation locks, as they were before each one
    // (operations nest: home all homes axis by axis).
    std::vector<std::vector<bool>> panelsBeforeManual;
};

}  // namespace vantor
