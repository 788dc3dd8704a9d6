#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/operator_interface.h"
#include "platform/program_runner.h"

namespace vantor {

// The toolpath viewer, a program of its own beside the program (in an installed program, in its
// package folder).
inline constexpr std::string_view kViewerProgramName = "preview";

// Shows a part program in the toolpath viewer and waits until the operator closes it. While it
// waits the windows keep painting but take no input.
class ToolpathViewer {
  public:
    ToolpathViewer(ProgramRunner& runner, OperatorInterface& ui, std::filesystem::path folder)
        : runner_(runner), ui_(ui), folder_(std::move(folder)) {}

    // False when the viewer could not be started; nothing is shown then.
    [[nodiscard]] bool show(const std::string& programPath) {
        const std::string viewer = (folder_ / kViewerProgramName).string();
        return runner_.runAndWait({viewer, programPath},
                                  [this] { ui_.handleEventsWithoutInput(); });
    }

  private:
    ProgramRunner& runner_;
    OperatorInterface& ui_;
    std::filesystem::path folder_;
};

}  // namespace vantor
