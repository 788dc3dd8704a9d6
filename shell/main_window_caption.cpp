/*
 * Builds the main window caption by joining the title, version, build number, twenty blanks and
 * the status text.
 */
#include "shell/main_window_caption.h"

namespace vantor {

std::string mainWindowCaption(const AppIdentity& id, std::string_view status) {
    return id.title + " v" + std::to_string(id.majorVersion) + "." +
           std::to_string(id.minorVersion) + "    (BUILD# " + std::to_string(id.revision) + ")" +
           std::string(20, ' ') + std::string(status);
}

}  // namespace vantor
