#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_log.h"
#include "core/main_window_model.h"
#include "core/run_state.h"
#include "core/window_model.h"
#include "platform/operator_interface.h"

namespace vantor {

// The skip dialog's controls.
namespace skipctl {
inline constexpr std::string_view kMiscPauseMode = "Option1_0";
inline constexpr std::string_view kPercentMode = "Option1_1";
inline constexpr std::string_view kPercentBox = "Text1";
inline constexpr std::string_view kRecentHeading = "Label1";
inline constexpr std::string_view kRecentRuns = "List1";
inline constexpr std::string_view kAccept = "Command1";
inline constexpr std::string_view kCancel = "Command2";
}  // namespace skipctl

inline constexpr double kSkipDesignWidth = 4371.5;
inline constexpr double kSkipDesignHeight = 4557;

// The aborted and reset runs of one program in the event log's text, oldest first: lines whose
// columns 21..25 read "ABORT" or "RESET" and whose name from column 27 is the program's base name
// followed by "." (compared in upper case).
std::vector<std::string> abortedRunsOf(std::string_view logText, std::string_view programName);

// What a chosen line proposes for the percentage box: p - 1 for a run that ended at p % with
// 1 < p < 100; nothing otherwise.
std::optional<int> proposedSkipPercent(std::string_view line);

// skipform: skip to the next misc pause ("M0") or to a percentage of the motion, proposed from
// the runs of this program that were stopped or reset. Accepting arms the skip in the run state;
// the paused run does the rest when the operator resumes.
class SkipDialog final : public ModalWindow {
  public:
    SkipDialog(MainWindowModel& mainWindow, RunState& run, const EventLog& log,
               std::string programName);

    WindowModel& window() { return model_; }
    const WindowModel& window() const { return model_; }
    std::string caption() const { return "Skip"; }

    // Right after the dialog is shown: the list from the event log, its last line chosen.
    void shown();
    void chooseRow(int row);
    void type(std::string_view control, const std::string& text);
    void click(std::string_view control);
    void closeByFrame() override { closed_ = true; }
    bool closed() const override { return closed_; }

  private:
    void selectMode(bool percent);

    MainWindowModel& mainWindow_;
    RunState& run_;
    const EventLog& log_;
    std::string programName_;
    WindowModel model_;
    bool closed_ = false;
};

}  // namespace vantor
