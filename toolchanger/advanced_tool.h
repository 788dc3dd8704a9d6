#pragma once

#include <array>
#include <string_view>

#include "core/model_window.h"

namespace vantor {

// What the toolchange operations dialog answers.
enum class ToolOperation {
    Cancel = 0,
    TouchOff = 1,
    LearnToolLengths = 2,
    LearnStandLocation = 3,
    IdentifyTool = 4,
    ChuckControl = 5,
    ToolChange = 6,
};

// Beside the Tool button: the bottom at 95.5 % of the main window's height, the left edge at
// 60 % of its width. The operations dialog and the tool number opened from the button go there.
inline constexpr WindowPlacement kBesideToolButton{
    .anchor = WindowPlacement::Anchor::BottomLeft, .across = 0.6, .down = 0.955};

// The dialog's buttons, by the operation each returns.
namespace advctl {
inline constexpr std::array<std::string_view, 7> kButtons{
    "Command0", "Command1", "Command2", "Command3", "Command4", "Command5", "Command6"};
}  // namespace advctl

// The toolchange operations dialog (AdvancedTool, "Toolchange Operations"): one button per
// operation. A click answers that operation; the keys Z, I, K and T answer theirs and any other
// key Cancel. The focus always rests on Cancel, so Enter or a space never starts a machine
// operation by accident.
class AdvancedTool final : public ModelWindow {
  public:
    AdvancedTool();

    // Loads the dialog at its size scaled with the main window (inside size, twips).
    void load(bool toolchangerPresent, bool programPaused, double mainScaleWidth,
              double mainScaleHeight);

    ToolOperation answer() const { return answer_; }

    void click(std::string_view control) override;
    void key(char key) override;
    void focused(std::string_view control) override;

  private:
    void answerWith(ToolOperation operation);

    ToolOperation answer_ = ToolOperation::Cancel;
};

}  // namespace vantor
