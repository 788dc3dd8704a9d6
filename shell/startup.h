#pragma once

#include "shell/control_program.h"
#include "shell/main_window_logic.h"

namespace vantor {

// Names a running program of the family carries, so that a second start finds it.
inline constexpr const char* kFamilyInstanceName = "vantorCNCINTERFACE_APPLICATION";
inline constexpr const char* kProgramInstanceName = "vantorZEPHRINAX_APPLICATION";

// A record without the PCI card: the program drives no other.
inline constexpr const char* kNoPciCardInConfig =
    "The config file is corrupt. Contact Tech Support with error code QX130509";

enum class StartupOutcome { Running, EndProgram };

// The main window's load: everything that must be true before the operator may touch the
// machine, in a fixed order (single instance, configuration, operating mode, tables, window,
// origin, limit switches, controller, serial devices, timers). Returns EndProgram, with the card
// untouched, when another instance is running, the single-instance lock cannot be taken, or the
// configuration names no PCI card.
StartupOutcome runStartup(ControlProgram& program, MainWindowLogic& mainWindow);

// The About window's title and text (the maker's text, or "oem.txt" under OEM branding), as
// the splash shows them.
SplashContent aboutContent(const ControlProgram& program);

}  // namespace vantor
