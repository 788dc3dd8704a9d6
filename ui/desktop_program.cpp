#include "ui/desktop_program.h"

#include "platform/driver_abi.h"

namespace vantor::ui {

namespace {

PlatformServices desktopServices(Clock& clock, OperatorInterface& dialogs, DriverLibrary& driver,
                                 InstanceRegistry& instances, AsyncInputState& input,
                                 ProcessPriority& priority, ProgramEnd& programEnd,
                                 ProgramWindows& programWindows,
                                 const std::filesystem::path& programFolder,
                                 std::vector<std::string> arguments) {
    PlatformServices services{clock,    dialogs,    driver,        instances,           input,
                              priority, programEnd, programFolder, std::move(arguments)};
    services.programWindows = &programWindows;
    return services;
}

}  // namespace

DesktopProgram::DesktopProgram(const std::filesystem::path& programFolder,
                               std::vector<std::string> arguments)
    : driver_(programFolder / kDriverLibraryFileName),
      clock(driver_.clock() != nullptr ? *driver_.clock() : systemClock_),
      program(desktopServices(clock, dialogs_, driver_, instances_, input_, priority_, programEnd_,
                              programWindows_, programFolder, std::move(arguments))),
      logic(program.mainWindowParts()),
      window(program.mainWindowBindings(), logic) {
    dialogs_.attachMainWindow(
        &window, [this] { return window.scaleRatio(); }, [this] { window.sync(); });
    programWindows_.attachMainWindow(&window, [this] { return window.scaleRatio(); });
    // Where the pointer is (over the Stop button, off the window) is asked of this window.
    input_.attachWindow(&window.widgets());
    dialogs_.keepClockServed(clock);
}

}  // namespace vantor::ui
