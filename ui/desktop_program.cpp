/*
 * Assembles the desktop program. It loads the driver library and picks a clock, then bundles the
 * platform services the control program is built on. It then builds the main window's logic and
 * window and hooks the Qt-facing services back to that window. Members are initialised in the
 * header's declaration order, which this code relies on. The driver and system clock come before
 * clock, every service comes before program, and program comes before logic and window.
 */
#include "ui/desktop_program.h"

#include "platform/driver_abi.h"

namespace vantor::ui {

namespace {

PlatformServices desktopServices(Clock& clock, OperatorInterface& dialogs, DriverLibrary& driver,
                                 InstanceRegistry& instances, AsyncInputState& input,
                                 ProcessPriority& priority, ProgramEnd& programEnd,
                                 ProgramWindows& programWindows, ScanWindows& scanWindows,
                                 const ProgramLocations& locations,
                                 std::vector<std::string> arguments) {
    // The constructor takes the leading fields by position; the optional window services, the
    // threading flag and the extra folders are set on the result afterwards.
    PlatformServices services{clock,
                              dialogs,
                              driver,
                              instances,
                              input,
                              priority,
                              programEnd,
                              locations.programFolder,
                              std::move(arguments)};
    services.programWindows = &programWindows;
    services.scanWindows = &scanWindows;
    services.streamOnOwnThread = true;
    services.packageFolder = locations.packageFolder;
    services.masterPasswordFolder = locations.shopFolder;
    return services;
}

// Uses the same path for the program, package and shop folders, which makes the folder-only
// constructor equal to passing such a ProgramLocations.
ProgramLocations oneFolder(const std::filesystem::path& programFolder) {
    ProgramLocations locations;
    locations.programFolder = programFolder;
    locations.packageFolder = programFolder;
    locations.shopFolder = programFolder;
    return locations;
}

}  // namespace

DesktopProgram::DesktopProgram(const std::filesystem::path& programFolder,
                               std::vector<std::string> arguments)
    : DesktopProgram(oneFolder(programFolder), std::move(arguments)) {}

DesktopProgram::DesktopProgram(const ProgramLocations& locations,
                               std::vector<std::string> arguments)
    : driver_(firstExistingFile(librarySearch(locations, kDriverLibraryFileName))),
      clock(driver_.clock() != nullptr ? *driver_.clock() : systemClock_),
      program(desktopServices(clock, dialogs_, driver_, instances_, input_, priority_, programEnd_,
                              programWindows_, scanWindows_, locations, std::move(arguments))),
      logic(program.mainWindowParts()),
      window(program.mainWindowBindings(), logic) {
    // These hooks need a fully built window, so they run in the body. The lambdas read the
    // window's scale when they are called, not now.
    dialogs_.attachMainWindow(
        &window, [this] { return window.scaleRatio(); }, [this] { window.sync(); });
    programWindows_.attachMainWindow(&window, [this] { return window.scaleRatio(); });
    scanWindows_.attachMainWindow(&window);
    // Where the pointer is (over the Stop button, off the window) is asked of this window.
    input_.attachWindow(&window.widgets());
    dialogs_.keepClockServed(clock);
    // The predicate is evaluated later through this, so it sees the stream thread's current state
    // each time.
    dialogs_.holdClockServiceWhile([this] { return program.streamThread.streaming(); });
}

}  // namespace vantor::ui
