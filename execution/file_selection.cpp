#include "execution/file_selection.h"

#include "execution/current_program.h"
#include "execution/file_dialog.h"

namespace vantor {

bool FileSelection::chooseProgram() {
    if (env_.windows == nullptr) return false;
    FileDialog dialog(FileDialogEnvironment{env_.configStore, env_.dialogs, env_.ui, env_.clock,
                                            env_.fileSystems, env_.viewer, env_.programFolder,
                                            env_.run, env_.scanWindows});
    dialog.open();
    env_.windows->showFileDialog(dialog);
    // However the window went, the search ends with it.
    dialog.close();
    if (!dialog.chosen()) return false;
    setCurrentProgram(env_.run, env_.window, *dialog.chosen());
    return true;
}

void FileSelection::previewProgram() {
    const std::string path = currentProgramPath(env_.run);
    std::error_code error;
    if (!path.empty() && std::filesystem::is_regular_file(path, error)) {
        env_.log.logEvent("preview");
        // A viewer that cannot start shows nothing: the operator sees no window come up.
        (void)env_.viewer.show(path);
        env_.log.logEvent("preview done");
    }
    env_.dialogs.refocusMainWindow();
}

}  // namespace vantor
