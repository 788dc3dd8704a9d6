#pragma once

#include <string>
#include <string_view>

#include "core/model_window.h"
#include "motion/motion_environment.h"
#include "toolchanger/chuck.h"

namespace vantor {

// The chuck dialog's controls.
namespace chuckctl {
inline constexpr std::string_view kPrompt = "Label1";
inline constexpr std::string_view kOpen = "Command1";
inline constexpr std::string_view kClose = "Command2";
inline constexpr std::string_view kOk = "Command3";
inline constexpr std::string_view kCancel = "Command4";
inline constexpr std::string_view kSlide = "Command5";
inline constexpr std::string_view kDelayFrame = "Frame1";
inline constexpr std::string_view kDelay2 = "Option1_0";
inline constexpr std::string_view kDelay5 = "Option1_1";
inline constexpr std::string_view kDelay10 = "Option1_2";
inline constexpr std::string_view kCountdown = "Label2";
inline constexpr std::string_view kCornerImage = "Image1";
inline constexpr std::string_view kDrawbarTimer = "Timer1";
inline constexpr std::string_view kBlinkTimer = "Timer2";
}  // namespace chuckctl

inline constexpr std::string_view kChuckControlTitle = "Toolchanger Chuck Control";

// How the operator left the chuck dialog, for the tool change's manual load and unload.
struct ChuckDialogFlags {
    bool confirmed = false;       // closed with OK
    bool abortRequested = false;  // Cancel (or a carousel failure): the change may be aborted
};

// The chuck dialog (chuckform): the operator opens and closes the chuck by hand after a
// countdown (2, 5 or 10 s, in which Cancel still stops it), works the safety slide, and ends a
// manual load or unload with OK or Cancel. Escape and the corner image close it leaving the
// flags as they were.
class ChuckDialog final : public ModelWindow {
  public:
    ChuckDialog(MotionEnvironment& env, Chuck& chuck, ChuckDialogFlags& flags);

    // The window's load: title and prompt (the prompt blinks), at its design size.
    void load(std::string_view title, std::string_view prompt);

    void click(std::string_view control) override;
    void tick(std::string_view timer) override;
    void key(char key) override;
    void closeByFrame() override;

    bool countingDown() const { return counting_; }

  private:
    void countdownThen(bool open);
    void refreshButtons();
    void showCountdown(bool shown);

    MotionEnvironment& env_;
    Chuck& chuck_;
    ChuckDialogFlags& flags_;
    bool counting_ = false;
    bool countdownCancelled_ = false;
    bool slideExtended_ = false;
    bool promptRed_ = false;
};

}  // namespace vantor
