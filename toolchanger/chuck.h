#pragma once

#include <functional>
#include <string_view>

#include "motion/axis_motion.h"
#include "motion/machine_io.h"
#include "motion/motion_environment.h"

namespace vantor {

// The chuck's messages.
inline constexpr std::string_view kOpeningChuckStatus = "OPENING CHUCK";
inline constexpr std::string_view kClosingChuckStatus = "CLOSING CHUCK";
inline constexpr std::string_view kEjectFailure = "Eject Failure";
inline constexpr std::string_view kLoadFailureRetry = "Load Failure.  Retry?";

// How long a drawbar, tool cover or spindle wait may take before the machine is taken as
// stuck: far beyond what the mechanism needs, short enough that a broken sensor does not hold
// the program.
inline constexpr double kDrawbarWaitLimitSeconds = 10;
inline constexpr double kToolCoverWaitLimitSeconds = 10;
inline constexpr double kSpindleStopWaitLimitSeconds = 60;
inline constexpr double kToolSensorCheckSeconds = 3;

// The power chuck, its drawbar and tool sensors, the safety slide (on HSK machines the tool
// cover over the stands), worked through the serial toolchanger controller when the machine has
// one, else through the card's tool outputs and inputs at base + 15.
//
// The waits for the drawbar, the tool cover and the spindle end when the machine gets there,
// when the operator stops them (Escape, or the mouse held on Stop or the centre jog button), or
// after a limit; a wait that did not end well tells the operator and returns false, and the
// caller takes its failure path.
class Chuck {
  public:
    Chuck(MotionEnvironment& env, MachineIo& io, AxisMotion& motion)
        : env_(env), io_(io), motion_(motion) {}

    bool toolPresent() { return io_.toolPresent(); }
    [[nodiscard]] bool waitSpindleStopped();

    // Releases the tool (with cone air) and waits for the drawbar to be down.
    [[nodiscard]] bool openChuck();
    // Clamps (a tool when `expectTool`, nothing after a tool was put away) and checks the tool
    // sensor. When the chuck cannot be confirmed the operator may retry a load; otherwise the
    // program ends (an exit request to the shell) and this returns false.
    [[nodiscard]] bool closeChuck(bool expectTool);

    // The chuck closed with the cone air off (no wait), and the wait for the drawbar up under
    // `status` in the status line.
    void commandClose();
    [[nodiscard]] bool waitDrawbarUp(std::string_view status);

    void extendSafetySlide(bool noWait) { io_.extendSafetySlide(noWait); }
    void retractSafetySlide() { io_.retractSafetySlide(); }
    [[nodiscard]] bool openToolCover();
    void closeToolCover();

    // The chuck dialog's own Open and Close: no cone air and no wait for the drawbar.
    void dialogOpen();
    void dialogClose();
    // The drawbar inputs on the card (the chuck dialog enables Open and Close by them).
    bool drawbarNotDown();
    bool drawbarNotUp();

    bool serial() const { return env_.config().serialToolchanger; }
    bool hsk() const { return env_.config().hskToolchanger; }

  private:
    std::uint8_t toolInputs();
    // Opens the chuck without waiting for the drawbar (cone air on, slide back).
    void commandOpen();
    // Polls `reached` within `limit`, stoppable; tells the operator `failure` when it ends
    // otherwise.
    [[nodiscard]] bool waitFor(double limit, std::string_view failure,
                               const std::function<bool()>& reached);
    void endProgram();

    MotionEnvironment& env_;
    MachineIo& io_;
    AxisMotion& motion_;
};

}  // namespace vantor
