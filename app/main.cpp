// vantor: the operator's control program. Builds the platform (driver library from the program
// folder, clocks, dialogs), runs the start-up in the main window's load and hands over to Qt.
#include <QApplication>
#include <QMessageBox>
#include <filesystem>
#include <memory>

#include "config/config_store.h"
#include "platform/driver_abi.h"
#include "platform/instance_lock.h"
#include "platform/loaded_driver_library.h"
#include "platform/process_priority.h"
#include "platform/system_clock.h"
#include "shell/startup.h"
#include "ui/form1.h"
#include "ui/qt_input_state.h"
#include "ui/qt_operator_interface.h"
#include "ui/qt_program_windows.h"

namespace {

// The program cannot run without its configuration: when a handler finds the file unreadable
// or unwritable (a full disk, say), the operator is told why and the program ends, instead of
// the event loop being torn down by the exception.
class Application final : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const vantor::ConfigFileError& error) {
            QMessageBox::critical(nullptr, vantor::kProductTitle,
                                  QString::fromStdString(error.what()));
            QApplication::exit(1);
            return true;
        }
    }
};

std::filesystem::path programFolder() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : executable.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    Application application(argc, argv);
    QApplication::setStyle("Fusion");

    using namespace vantor;
    const std::filesystem::path folder = programFolder();
    LoadedDriverLibrary driver(folder / kDriverLibraryFileName);
    SystemClock systemClock;
    Clock& clock = driver.clock() != nullptr ? *driver.clock() : systemClock;
    LockFileInstanceRegistry instances;
    LinuxProcessPriority priority;
    ui::QtInputState input;
    ui::QtOperatorInterface dialogs;
    ui::QtProgramWindows programWindows;
    std::vector<std::string> arguments(argv + 1, argv + argc);

    try {
        PlatformServices services{clock, dialogs,  driver, instances,
                                  input, priority, folder, arguments};
        services.programWindows = &programWindows;
        ControlProgram program(std::move(services));
        MainWindowLogic logic(program);
        ui::Form1 window(program, logic);
        dialogs.attachMainWindow(
            &window, [&window] { return window.scaleRatio(); }, [&window] { window.sync(); });
        programWindows.attachMainWindow(&window, [&window] { return window.scaleRatio(); });
        dialogs.keepClockServed(clock);
        if (runStartup(program, logic) == StartupOutcome::EndProgram) return 0;
        window.sync();
        window.showAtStart();
        return QApplication::exec();
    } catch (const ConfigFileError& error) {
        // The program cannot run without its configuration.
        QMessageBox::critical(nullptr, kProductTitle, QString::fromStdString(error.what()));
        return 1;
    }
}
