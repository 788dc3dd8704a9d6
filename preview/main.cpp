// preview: the toolpath viewer. Shows a part program in 3D as the preprocessor reads it, with
// its extents and run-time estimate, and the run's plot over it when there is one.
//   preview PROGRAM
#include <QApplication>
#include <QMessageBox>
#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/program_locations.h"
#include "preview/preview_document.h"
#include "preview/preview_window.h"

namespace {

// The machine's settings are read from the program folder, which an installed viewer finds
// as the program does.
std::filesystem::path programFolder() {
    return vantor::locateRunningProgram().programFolder;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setStyle("Fusion");
    if (argc != 2) {
        QMessageBox::information(nullptr, "Preview", "Usage: preview PROGRAM");
        return 2;
    }
    using namespace vantor::preview;
    const std::filesystem::path program = std::filesystem::absolute(argv[1]);
    PreviewWindow window;
    window.showReading(program);
    window.show();
    QApplication::processEvents();
    PreviewDocument document = loadDocument(program, programFolder());
    window.showDocument(document);
    // The run time is planned beside the window, which stays free to turn and zoom; the result
    // comes back to it through the event loop.
    std::atomic<bool> cancel = false;
    std::thread planner([&] {
        const RunTimeEstimate estimate =
            estimateRunTime(program, document.settings.machine, cancel);
        if (!cancel)
            QMetaObject::invokeMethod(
                &window, [&window, estimate] { window.showRunTime(estimate); },
                Qt::QueuedConnection);
    });
    const int result = QApplication::exec();
    cancel = true;
    planner.join();
    return result;
}
