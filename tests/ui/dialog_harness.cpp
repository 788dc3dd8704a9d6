// A developer's harness (not a test): shows the notes dialog of a program on the real display,
// as the setup dialog's notes entry will, so it can be looked at and grabbed under Xvfb.
//   ui_dialog_harness PROGRAM.nc
#include <QApplication>
#include <filesystem>

#include "core/event_log.h"
#include "core/main_window_model.h"
#include "core/operator_dialogs.h"
#include "execution/current_program.h"
#include "execution/operator_notes.h"
#include "platform/system_clock.h"
#include "ui/qt_operator_interface.h"
#include "ui/qt_program_windows.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setStyle("Fusion");
    if (argc != 2) return 2;
    using namespace vantor;
    const std::filesystem::path program = std::filesystem::absolute(argv[1]);
    const std::filesystem::path folder = program.parent_path();
    SystemClock clock;
    ui::QtOperatorInterface ui;
    ui::QtProgramWindows windows;
    EventLog log(folder, clock, [] { return false; });
    RunState run;
    MainWindowModel window;
    AppIdentity identity;
    OperatorDialogs dialogs(ui, log, run, window, identity);
    setCurrentProgram(run, window, program.string());
    OperatorNotes notes(run, log, dialogs, &windows, folder);
    notes.openNotes();
    return 0;
}
