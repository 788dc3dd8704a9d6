#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "motion/axis_motion.h"
#include "motion/machine_io.h"
#include "motion/motion_chips.h"
#include "motion/motion_environment.h"
#include "platform/input_state.h"
#include "platform/outcome.h"

namespace vantor {

// The axis chooser's targets for a home or zero request.
enum class AxisChoice { X, Y, Z, A, All, Cancel };

// A work offset stored from the present position: its row (1..10) and X, Y, Z, A from home.
struct StoredOffset {
    int row = 0;
    std::array<double, 4> position{};
};

// What holds a continuous jog besides the mouse button and the jog keys: the joystick. Asked on
// every pass of the jog; the jog's speed is its share of the jog speed, taken again every 0.2 s.
class JogHold {
  public:
    // Still pushing `axis` in `direction` (+1 or -1).
    virtual bool holds(int axis, int direction) = 0;
    // 0.05..1.
    virtual double speedShare() = 0;

  protected:
    ~JogHold() = default;
};

// The machine moved by hand: continuous and step jogs that guard the ends of travel (the home
// switches sit there, so a jog that meets one stops, backs off it slowly and learns a soft
// limit), homing, zeroing, soft limits, the goto and the work offsets. Callers: the main
// window's jog cross, keys, Home/Zero/Goto; the joystick, the batch, the run loop's retract and
// the tool change. Directions are signs of travel in desiredPosition (+1 or -1).
class ManualControl {
  public:
    ManualControl(MotionEnvironment& env, MotionChips& chips, AxisMotion& motion, MachineIo& io)
        : env_(env), chips_(chips), motion_(motion), io_(io) {}

    // Jogs while the left mouse button or the jog key held at the start stays down (or, given
    // `hold`, while it holds the jog), up to the travel limit or a home switch; Ctrl+Shift at the
    // start ignores the limits and switches (and opens the limits). Ends at once on endJog, a
    // stop gesture or another jog key.
    void continuous_jog(int axis, int direction, JogHold* hold = nullptr);
    // One step of `step` units, shortened to end at the travel limit; only a stop gesture, a
    // fault or the home switch ends it early (not the release of its button or key).
    void step_jog(int axis, int direction, double step);
    // Ends the jog that runs at its next pass (a release the window saw, focus lost, the window
    // minimised or closing, another jog key).
    void endJog() { jogEndRequested_ = true; }
    bool jogRunning() const { return jogRunning_; }
    // The first jog key held now, in the order left, up, right, down, keypad plus, keypad minus,
    // main plus/minus, comma, period.
    JogKey holdingjogkey();

    // Homes one axis; fails (the operator has been told of a fault) when it was not homed.
    // backoffSign: the direction off the switch.
    [[nodiscard]] Outcome homeAxis(int axis, int backoffSign);
    // The direction off an axis' home switch (the sign of its home backoff).
    int backoffSign(int axis) const;
    // Z, A, then the table motors (chip 1 then 0, or 0 then 1 with reverseXYHomeOrder); stops
    // after an axis whose homing was stopped.
    void homeAllAxes();
    // The Home and Zero requests of the axis chooser, with their log lines (swapXY exchanges
    // the chips of "X" and "Y").
    void homeRequest(AxisChoice target);
    void zeroRequest(AxisChoice target);
    void zeroAxis(AxisChoice target);

    // The far-side limit of each present linear axis with a soft limit: the switch side (the
    // limit of smaller magnitude) plus softLimit.
    void applySoftLimits();
    // Opens the limits of every present axis and forgets that it was homed.
    void releaseTravelLimits();
    // "Use Current Pos": the present position becomes each axis' far-side limit; returns the
    // soft limits (far - switch side; 0 for an absent axis), or nothing after telling the
    // operator why not.
    std::optional<std::array<double, 4>> useCurrentPositionAsSoftLimits();

    // workOrigin = homeReference plus every active offset of rows 1..10 of `offsets`.
    void applyWorkOffsets(std::span<const WorkOffset> offsets);
    void applyWorkOffsets() { applyWorkOffsets(env_.config().workOffsets); }
    // "&Store": asks the row and gives the present position from home, or nothing.
    std::optional<StoredOffset> storeWorkOffset();
    // "&Use": the rows of the page applied now.
    void useWorkOffsets(std::span<const WorkOffset> rows) { applyWorkOffsets(rows); }

    // The goto to work coordinates X, Y, Z, A: Z first when it rises, last when it sinks (or
    // all together with linearGotoInJog), then A. An aborted leg stops everything and skips
    // the rest.
    void runGoto(const std::array<double, 4>& work);
    // Set when a goto leg was aborted; a press on a jog button sets it too.
    bool gotoCancelled = false;

    bool allAxesHomed() const { return motion_.allAxesHomed(); }

    // The jog speed (units per second) and acceleration of an axis.
    double jogSpeed(int axis) const;
    double jogAcceleration(int axis) const;
    // The positions as the main window shows them, X, Y, Z, A, and separated by ",".
    std::array<std::string, 4> displayedPositionTexts();
    std::string displayedPositions();
    // The goto to the four fields of the goto dialog (X, Y, Z, A; an empty field is 0), logged
    // as "goto " and the fields.
    void gotoFields(const std::array<std::string, 4>& fields);

  private:
    bool jogHeld(JogKey key);
    void waitForRelease(JogHold* hold, int axis, int direction);
    bool rotary(int axis) const;
    // k = |axisScale[0] / axisScale[3]|: the rotary axis turns at X's count rate.
    double rotaryFactor() const;
    void backOffHomeSwitch(int axis, int direction, double maximum, double marginCounts,
                           bool continuousJog);
    void reportStuckSwitch(int axis);
    // Waits for the trajectory to complete; a fault shown meanwhile (not caused by the switch)
    // is reported.
    // How a jog's move ended: a stop gesture, or the home switch met.
    struct JogEnd {
        bool stopped = false;
        bool switchHit = false;
    };
    // Watches a jog's move with the window alive until a stop gesture, `held` turning false,
    // the trajectory's end, a fault, or (with `watchSwitch`) the home switch.
    JogEnd watchJogMove(int axis, bool watchSwitch, const std::function<bool()>& held);
    void waitJogStopped(int axis, bool switchHit);
    int chipOf(AxisChoice target) const;

    MotionEnvironment& env_;
    MotionChips& chips_;
    AxisMotion& motion_;
    MachineIo& io_;
    bool jogEndRequested_ = false;
    bool jogRunning_ = false;
};

}  // namespace vantor
