/*
 * Builds the toolchange operations dialog's model: seven buttons stacked in one column. It turns a
 * click on an enabled button, or a key, into a single ToolOperation answer and closes the window.
 * load enables the buttons by whether a toolchanger is present and whether a program is paused,
 * then opens the dialog scaled with the main window. answer stays Cancel until a click or key sets
 * it.
 */
#include "toolchanger/advanced_tool.h"

namespace vantor {

namespace {
constexpr double kDesignWidth = 3480;
constexpr double kDesignHeight = 3690;
// Indexed by ToolOperation value, the same as advctl::kButtons. The letters after & are Z, I, K
// and T, the keys that key() answers.
constexpr std::array<std::string_view, 7> kCaptions{"Cancel",
                                                    "Touch Off  &Z  Zero Position",
                                                    "Learn Tool Lengths",
                                                    "Learn Tool Stand Location",
                                                    "&Identify Tool in Chuck",
                                                    "Chuc&k Control",
                                                    "&TOOL CHANGE"};
}  // namespace

AdvancedTool::AdvancedTool() : ModelWindow(kDesignWidth, kDesignHeight) {
    caption = "Toolchange Operations";
    // Top to bottom: the tool change first, Cancel last.
    constexpr std::array<int, 7> order{6, 1, 2, 3, 4, 5, 0};
    // Trace of the layout: Tool Change sits at 120 and is 540 high. The next top is 120 + 540 + 60
    // = 720, and each later button adds 420 + 60. Cancel lands at 3120 and ends at 3540, inside
    // the 3690 design height.
    double top = 120;
    for (int operation : order) {
        const auto i = static_cast<std::size_t>(operation);
        ControlState& b = add(ControlKind::Button, advctl::kButtons[i], kCaptions[i],
                              {180, top, 3120, operation == 6 ? 540.0 : 420.0});
        if (operation == 6) b.bold = true;
        top += (operation == 6 ? 540 : 420) + 60;
    }
    focus = std::string(advctl::kButtons[0]);
    placement = kBesideToolButton;
}

void AdvancedTool::load(bool toolchangerPresent, bool programPaused, double mainScaleWidth,
                        double mainScaleHeight) {
    using enum ToolOperation;
    auto button = [this](ToolOperation o) -> ControlState& {
        return model()[advctl::kButtons[static_cast<std::size_t>(o)]];
    };
    // Touch Off and Tool Change are never disabled here. Chuck Control needs only a toolchanger,
    // so it stays available while a program is paused.
    button(LearnToolLengths).enabled = !programPaused;
    button(LearnStandLocation).enabled = toolchangerPresent && !programPaused;
    button(IdentifyTool).enabled = toolchangerPresent && !programPaused;
    button(ChuckControl).enabled = toolchangerPresent;
    openScaled(kDesignWidth, kDesignHeight, mainScaleWidth, mainScaleHeight);
}

void AdvancedTool::answerWith(ToolOperation operation) {
    answer_ = operation;
    close();
}

void AdvancedTool::click(std::string_view control) {
    // A button's index in kButtons is its operation's value. A disabled button or an unknown name
    // gives no answer and leaves the dialog open.
    for (std::size_t i = 0; i < advctl::kButtons.size(); ++i)
        if (control == advctl::kButtons[i] && model()[control].enabled)
            answerWith(static_cast<ToolOperation>(i));
}

void AdvancedTool::key(char key) {
    switch (key) {
        case 'Z':
            answerWith(ToolOperation::TouchOff);
            return;
        case 'I':
            answerWith(ToolOperation::IdentifyTool);
            return;
        case 'K':
            answerWith(ToolOperation::ChuckControl);
            return;
        case 'T':
            answerWith(ToolOperation::ToolChange);
            return;
        // Any key other than Z, I, K or T, Enter and space included, answers Cancel and closes.
        default:
            answerWith(ToolOperation::Cancel);
    }
}

// Whichever control takes the focus, it goes back to Cancel.
void AdvancedTool::focused(std::string_view /*control*/) {
    focus = std::string(advctl::kButtons[0]);
}

}  // namespace vantor
