#pragma once

#include <optional>
#include <string_view>

#include "core/main_window_model.h"
#include "motion/axis_motion.h"
#include "motion/machine_io.h"
#include "motion/motion_chips.h"
#include "motion/motion_environment.h"
#include "toolchanger/advanced_tool.h"
#include "toolchanger/tool_change.h"
#include "toolchanger/tool_table.h"

namespace vantor {

namespace toolopmsg {
inline constexpr std::string_view kHomeFirst =
    "You must HOME all axes before\r\nusing the toolchanger.";
inline constexpr std::string_view kSpindleActive = "Not available while the spindle is active.";
inline constexpr std::string_view kTouchpadTestFirst =
    "~You must perform the touchpad test before using the touchpad for the first time.  Go to "
    "the 'Advanced' tab in Setup.";
inline constexpr std::string_view kStandPrompt = "Enter the tool stand number";
inline constexpr std::string_view kPadStaysClosed =
    "The touchpad did not open.  No new zero was set.";
inline constexpr std::string_view kPadNotTouched =
    "The tool did not touch the touchpad.  No new zero was set.";
}  // namespace toolopmsg

// How long the Tool button must be held for the tool number to be asked at once.
inline constexpr double kToolButtonHoldSeconds = 0.8;

struct ToolOperationParts {
    MotionEnvironment& env;
    MotionChips& chips;
    AxisMotion& motion;
    MachineIo& io;
    ToolTable& tools;
    ToolChanger& changer;
    MainWindowModel& mainWindow;
};

// The main window's Tool button and the toolchange operations it opens: the tool change by
// number, touch-off on the touchpad, learning tool lengths and tool stands, identifying the tool
// in the chuck and the chuck dialog.
class ToolOperations {
  public:
    explicit ToolOperations(ToolOperationParts parts) : p_(parts) {}

    // The Tool button pressed (a key released on it counts as a press): a click opens the
    // toolchange operations, a hold of 0.8 s asks for the tool number at once.
    void onToolButton();

    // One touch of the touchpad with axis 2 (Z) or 3 (A): the axis' work zero becomes where the
    // tool tip leaves the pad less the pad's thickness. Returns that work origin, or 0 when the
    // touch-off did not get that far.
    double touchOff(int axis);
    // Touches off the tools the operator ticks, one after the other, and stores their lengths.
    void learnToolLengths();
    // Stores where the spindle stands as a tool's stand.
    void learnToolStandLocation();
    // The chuck dialog as the operator opens it.
    void chuckControl();

  private:
    MachineConfig& config() { return p_.env.config(); }
    void askToolAndChange();
    void runOperation(ToolOperation operation);
    void touchOffAsked();
    // The touch-off; nothing when it did not set a new zero.
    std::optional<double> touch(int axis);

    ToolOperationParts p_;
};

}  // namespace vantor
