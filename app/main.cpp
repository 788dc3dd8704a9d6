// vantor: the operator's control program. Builds the platform (driver library from the program
// folder, clocks, dialogs), runs the start-up in the main window's load and hands over to Qt.
// The program ends through its exit sequence (shell/shutdown.h), whichever way it ends.
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/program_help.h"
#include "platform/program_locations.h"
#include "platform/termination_signals.h"
#include "shell/startup.h"
#include "ui/desktop_program.h"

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

}  // namespace

int main(int argc, char** argv) {
    using namespace vantor;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (asksForHelp(arguments)) {
        std::cout << kProgramHelp;
        return 0;
    }
    // Before Qt starts its threads: SIGTERM, SIGINT and SIGHUP reach the event loop as an
    // orderly exit from now on.
    TerminationSignals terminationSignals;
    Application application(argc, argv);
    QApplication::setStyle("Fusion");

    const ProgramLocations locations = locateRunningProgram();
    if (const Outcome prepared = prepareProgramFolder(locations); prepared.failed()) {
        QMessageBox::critical(nullptr, "Vantor Zephrinax",
                              QString::fromStdString(prepared.reason()));
        return 1;
    }
    ui::DesktopProgram desktop(locations, std::move(arguments));
    ControlProgram& program = desktop.program;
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
    runGuarded(program.shutdown, [&] { outcome = runStartup(program, desktop.logic); });
    if (outcome == StartupOutcome::EndProgram) return 0;
    desktop.window.sync();
    desktop.window.showAtStart();
    return QApplication::exec();
}
