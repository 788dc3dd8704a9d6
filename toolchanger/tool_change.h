#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/main_window_model.h"
#include "motion/axis_motion.h"
#include "motion/machine_io.h"
#include "motion/motion_chips.h"
#include "motion/motion_environment.h"
#include "toolchanger/chuck.h"
#include "toolchanger/chuck_dialog.h"
#include "toolchanger/tool_table.h"

namespace vantor {

// The tool change's messages.
namespace toolmsg {
inline constexpr std::string_view kOutOfRange = " is out of range.  Use tools 1 to 100.";
inline constexpr std::string_view kToolInSpindle =
    "There is a tool in the spindle.  Please remove it and place it in the proper tool stand.";
inline constexpr std::string_view kCarouselFailure = "CAROUSEL TOOLCHANGE FAILURE.";
inline constexpr std::string_view kToolchangerSilent =
    "The toolchanger controller is not answering.  The tool cannot be changed.";
inline constexpr std::string_view kWaitingStatus = "WAITING";
inline constexpr std::string_view kAbortUnload =
    "Are you sure you want to abort the toolchange operation?  If you are running a program, "
    "toolpath execution will be aborted!";
inline constexpr std::string_view kAbortLoad =
    "Are you sure you want to abort the toolchange operation?  If you answer Yes, toolpath "
    "execution will be aborted.";
inline constexpr std::string_view kAbortQuestion =
    "Are you sure you want to abort the toolchange operation?";
inline constexpr std::string_view kAborted =
    "~Toolchange aborted.\r\n\r\nYou must manually enter the current tool number that is "
    "PRESENTLY LOCKED IN THE CHUCK at the next prompt.  If the chuck is open or if there is no "
    "tool in the chuck, enter 0.\r\n";
inline constexpr std::string_view kIdentifyPrompt = "Enter the new tool number";
// The numeric entry's title whenever it asks for a tool (or a tool's stand) by number.
inline constexpr std::string_view kSelectToolTitle = "Select Tool";
inline constexpr std::string_view kStandNotLearned =
    " is changed automatically, but its stand location was never learned.  The tool was not "
    "changed.";
// Why changeTool failed, for its callers (the operator has seen the particular reason).
inline constexpr std::string_view kChangeFailed = "the tool change failed or was aborted";
inline constexpr std::string_view kIdentifyWarning =
    "~\r\nWarning!  Tool length offsets are not changed when a\r\ntool is identified this way.  "
    "You must manually re-zero\r\nthe tool after identifying it to avoid the possibility "
    "of\r\ndriving the tool into your fixturing or table surface.\r\n\r\nAre you sure you want "
    "to proceed?";
}  // namespace toolmsg

// The objects the tool change works with.
struct ToolChangeParts {
    MotionEnvironment& env;
    MotionChips& chips;
    AxisMotion& motion;
    MachineIo& io;
    ToolTable& tools;
    Chuck& chuck;
    MainWindowModel& mainWindow;
};

// Replaces the tool in the spindle. With an automatic toolchanger the present tool goes back to
// its stand (or carousel pocket) and the new one is fetched and clamped; tools the changer does
// not handle are unloaded and loaded by the operator at their stands; without a toolchanger the
// operator is asked to change the tool. Whatever the path, the work origin follows the offsets of
// the tool in the chuck. A change that fails stops what is running, and the operator says which
// tool is now in the chuck.
class ToolChanger {
  public:
    explicit ToolChanger(ToolChangeParts parts) : p_(parts) {}

    // Fails when the change failed or was aborted; the operator has then been told and asked
    // which tool is in the chuck. New tool 0 puts the present tool away. `atStand`: the spindle
    // stands at the present tool's stand holding it (stand learning). In demo mode, and for an
    // automatic tool whose stand was never learned, nothing happens and nothing failed.
    [[nodiscard]] Outcome changeTool(int newTool, bool atStand);

    // "Identify Tool in Chuck": the operator declares the tool in the chuck; nothing moves and
    // the work origin stays as it is.
    void identifyToolInChuck();

    // The chuck dialog, modally, with the caller's title and prompt.
    void showChuckDialog(std::string_view title, std::string_view prompt);

    // chuckDialogConfirmed and toolChangeAbortRequested.
    ChuckDialogFlags chuckFlags;

  private:
    struct Point {
        double x = 0;
        double y = 0;
    };
    const MachineConfig& config() const { return p_.env.config(); }
    const ToolEntry& entry(int tool) const {
        return config().tools[static_cast<std::size_t>(tool)];
    }
    bool carouselTool(int tool) const { return entry(tool).carouselSlot > 0; }
    double present(int axis) { return p_.chips.desiredPosition(axis); }
    double reference(int axis) const {
        return p_.env.coordinates.homeReference[static_cast<std::size_t>(axis)];
    }
    double safeHeight() const { return reference(2); }
    // Where the tool's stand, exit and approach points are in machine coordinates; a carousel
    // tool whose stand X is 0 keeps the present X.
    Point standPoint(int tool);
    Point exitPoint(int tool);
    Point approachPoint(int tool);
    double standHeight(int tool) const;
    double exitHeight(int tool) const;

    // Moves at the XY or Z rapid speed; true when the move completed.
    [[nodiscard]] bool moveXY(Point to, double z);
    [[nodiscard]] bool moveZ(double z, bool manualLift = false);

    bool sequence(int newTool, bool atStand);
    bool emptyChuckCheck(int newTool);
    bool returnTool(int tool);
    bool release(int tool);
    bool manualUnload(int tool);
    bool loadTool(int newTool, int toolAtStart);
    bool manualLoad(int newTool);
    bool askManualChange(int newTool, int toolAtStart);
    bool preApproach(int tool);
    bool homeCarouselAndFetch(int tool);
    bool carouselFailure();
    // The operator's manual load or unload at the stand, until it is confirmed.
    bool manualAtStand(int tool, bool load);

    void disablePanels();
    void restorePanels();
    Outcome finish(bool failed);

    ToolChangeParts p_;
    std::array<bool, 6> panelsEnabled_{};
    bool spindleWasOn_ = false;
};

}  // namespace vantor
