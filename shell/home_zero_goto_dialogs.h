#pragma once

#include <array>
#include <string>

#include "core/window_model.h"
#include "motion/manual_control.h"
#include "platform/operator_interface.h"

namespace vantor {

// Design sizes (twips) of the two small dialogs of manual control; both scale with the main
// window.
inline constexpr double kChooserDesignWidth = 800;
inline constexpr double kChooserDesignHeight = 2360;
inline constexpr double kGotoDesignWidth = 2000;
inline constexpr double kGotoDesignHeight = 1840;

// Where a small dialog opens over the main window: its top edge at the main window's top +
// `bottomFraction` x its height - the dialog's height, its left at `leftFraction` x its width.
struct DialogPlacement {
    double bottomFraction = 0.81;
    double leftFraction = 0.375;
};

// HZDialog: the axis chooser of Home and Zero. Six buttons from top to bottom, "X", "Y", "Z",
// "A", "AL&L", "Cancel"; keys X, Y, Z, A and L press the first five, any other key "Cancel".
class HomeZeroChooser final : public ModalWindow {
  public:
    // `command` is the caption, "HOME" or "ZERO"; the scales are the main window's present size
    // over its design size.
    HomeZeroChooser(std::string command, double scaleX, double scaleY, DialogPlacement placement);

    static constexpr ControlArray kButtons{"Command1", 0, 5};

    const std::string& command() const { return command_; }
    WindowModel& window() { return window_; }
    const WindowModel& window() const { return window_; }
    const DialogPlacement& placement() const { return placement_; }

    // Mouse-down on a button (0..5): its caption becomes the target and the chooser hides.
    void pressButton(int index);
    void keyDown(char letter);
    // The chosen target; Cancel when none was.
    AxisChoice target() const { return target_; }
    // A button was pressed: the deferred request is to start.
    bool chosen() const { return chosen_; }

    void closeByFrame() override { closed_ = true; }
    bool closed() const override { return closed_; }

  private:
    std::string command_;
    WindowModel window_;
    DialogPlacement placement_;
    AxisChoice target_ = AxisChoice::Cancel;
    bool chosen_ = false;
    bool closed_ = false;
};

// GotoForm: "Goto Position", four fields X, Y, Z, A filled with the displayed positions, and
// "&Origin", "&GO", "&Cancel".
class GotoDialog final : public ModalWindow {
  public:
    GotoDialog(const std::array<std::string, 4>& displayed, double scaleX, double scaleY);

    static constexpr ControlArray kFields{"Text1", 0, 3};
    static constexpr ControlArray kFieldLabels{"Label1", 0, 3};
    static constexpr std::string_view kOriginButton = "Command1";
    static constexpr std::string_view kGoButton = "Command2";
    static constexpr std::string_view kCancelButton = "Command3";

    WindowModel& window() { return window_; }
    const WindowModel& window() const { return window_; }
    const DialogPlacement& placement() const { return placement_; }

    // A key, before any field sees it. `field` is the field with the focus (-1: none). True when
    // the key was taken (or dropped); false lets the field type it.
    bool keyDown(char key, int field);
    // A field's text after the operator typed into it.
    void typed(int field, std::string text);
    void origin();
    void go();
    void cancel();
    // The control that is to take the focus next and select its text (changes bump the count).
    std::string focusTarget;
    int focusRequests = 0;
    // A button took the focus: "&Origin" and "&GO" hand it to "&Cancel", so Enter never fires
    // them.
    void buttonFocused(std::string_view name);

    bool goRequested() const { return go_; }
    std::array<std::string, 4> fields() const;

    void closeByFrame() override { cancel(); }
    bool closed() const override { return closed_; }

  private:
    void focus(std::string name);

    WindowModel window_;
    DialogPlacement placement_{0.91, 0.375};
    std::array<std::string, 4> displayed_;
    bool go_ = false;
    bool closed_ = false;
};

}  // namespace vantor
