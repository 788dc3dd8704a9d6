// vantor: the operator's control program. Builds the platform (driver library from the program
// folder, clocks, dialogs), runs the start-up in the main window's load and hands over to Qt.
// The program ends through its exit sequence (shell/shutdown.h), whichever way it ends.
#include <QApplication>
#include <QSocketNotifier>
#include <filesystem>
#include <memory>

#include "platform/driver_abi.h"
#include "platform/instance_lock.h"
#include "platform/loaded_driver_library.h"
#include "platform/process_priority.h"
#include "platform/program_end.h"
#include "platform/system_clock.h"
#include "platform/termination_signals.h"
#include "shell/startup.h"
#include "ui/form1.h"
#include "ui/qt_input_state.h"
#include "ui/qt_operator_interface.h"
#include "ui/qt_program_windows.h"

namespace {

// Every event handler runs guarded: an exception it lets out (a configuration file that cannot
// be written, a fault nothing expected) ends the program through the exit sequence, with the
// machine stopped and the operator told, instead of tearing down the event loop with the
// machine running.
class Application final : public QApplication {
  public:
    using QApplication::QApplication;

    void guardWith(vantor::Shutdown& shutdown) { shutdown_ = &shutdown; }

    bool notify(QObject* receiver, QEvent* event) override {
        if (shutdown_ == nullptr) return QApplication::notify(receiver, event);
        bool handled = false;
        vantor::runGuarded(*shutdown_, [&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }

  private:
    vantor::Shutdown* shutdown_ = nullptr;
};

std::filesystem::path programFolder() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : executable.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vantor;
    // Before Qt starts its threads: SIGTERM, SIGINT and SIGHUP reach the event loop as an
    // orderly exit from now on.
    TerminationSignals terminationSignals;
    Application application(argc, argv);
    QApplication::setStyle("Fusion");

    const std::filesystem::path folder = programFolder();
    LoadedDriverLibrary driver(folder / kDriverLibraryFileName);
    SystemClock systemClock;
    Clock& clock = driver.clock() != nullptr ? *driver.clock() : systemClock;
    LockFileInstanceRegistry instances;
    LinuxProcessPriority priority;
    ui::QtInputState input;
    ui::QtOperatorInterface dialogs;
    ProcessProgramEnd programEnd;
    ui::QtProgramWindows programWindows;
    std::vector<std::string> arguments(argv + 1, argv + argc);

    PlatformServices services{clock,    dialogs,    driver, instances, input,
                              priority, programEnd, folder, arguments};
    services.programWindows = &programWindows;
    ControlProgram program(std::move(services));
    MainWindowLogic logic(program.mainWindowParts());
    ui::Form1 window(program.mainWindowBindings(), logic);
    dialogs.attachMainWindow(
        &window, [&window] { return window.scaleRatio(); }, [&window] { window.sync(); });
    programWindows.attachMainWindow(&window, [&window] { return window.scaleRatio(); });
    // Where the pointer is (over the Stop button, off the window) is asked of this window.
    input.attachWindow(&window.widgets());
    dialogs.keepClockServed(clock);
    application.guardWith(program.shutdown);

    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (terminationSignals.installed()) {
        signalNotifier = std::make_unique<QSocketNotifier>(terminationSignals.readDescriptor(),
                                                           QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, [&] {
            if (const int signal = terminationSignals.takeSignal(); signal != 0)
                program.shutdown.exitOnSignal(signal);
        });
    }

    StartupOutcome outcome = StartupOutcome::EndProgram;
    runGuarded(program.shutdown, [&] { outcome = runStartup(program, logic); });
    if (outcome == StartupOutcome::EndProgram) return 0;
    window.sync();
    window.showAtStart();
    return QApplication::exec();
}
