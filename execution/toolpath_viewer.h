#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/operator_interface.h"
#include "platform/program_runner.h"

namespace vantor {

// The toolpath viewer, a program of its own in the program folder.
inline constexpr std::string_view kViewerProgramName = "preview";

// Shows a part program in the toolpath viewer and waits until the operator closes it. While it
// waits the windows keep painting but take no input.
class ToolpathViewer {
  public:
    ToolpathViewer(ProgramRunner& runner, OperatorInterface& ui,
                   std::filesystem::path programFolder)
        : runner_(runner), ui_(ui), programFolder_(std::move(programFolder)) {}

    // False when the viewer could not be started; nothing is shown then.
    [[nodiscard]] bool show(const std::string& programPath) {
        const std::string viewer = (programFolder_ / kViewerProgramName).string();
        return runner_.runAndWait({viewer, programPath},
                                  [this] { ui_.handleEventsWithoutInput(); });
    }

  private:
    ProgramRunner& runner_;
    OperatorInterface& ui_;
    std::filesystem::path programFolder_;
};

}  // namespace vantor
