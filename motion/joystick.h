#pragma once

#include <memory>

#include "core/event_log.h"
#include "motion/manual_control.h"
#include "platform/joystick.h"

namespace vantor {

// The joystick as the last poll found it.
struct JoystickState {
    bool active = false;  // a joystick answered at start and is still there
    // The stick lies in the outer zone of that direction (the outer 30 % of its travel).
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
    double speedFactor = kMinimumSpeedFactor;  // share of the jog speed, from the deflection
    bool button1 = false;                      // exactly button 1 held
    bool button2 = false;                      // exactly button 2 held
    bool bothButtons = false;                  // buttons 1 and 2 held, nothing else
    JoystickRange range;

    static constexpr double kMinimumSpeedFactor = 0.05;
};

// One reading's effect on the state: the outer zones, the speed factor (kept from the last
// reading when the stick is in no outer zone), the buttons, and no direction at all for a
// diagonal.
void applyJoystickReading(JoystickState& state, const JoystickReading& reading);

// The jog button (1..8 of the jog cross) the joystick presses in `state`, or 0: button 1 moves the
// two table motors (up 1, down 2, left 3, right 4), button 2 moves Z (up 5, down 6) and A (left 7,
// right 8).
int joystickJogButton(const JoystickState& state);

// The optional joystick that jogs the machine: detected once at start, read by the main window's
// joystick timer, and holding the continuous jogs it starts for as long as the stick stays
// deflected toward the jog's axis and direction with the same button (the jog's speed follows
// the deflection). An unplugged joystick lets go of every jog and is not looked for again until
// the next start.
class Joystick final : public JogHold {
  public:
    Joystick(const EventLog& log, JoystickOpener opener) : log_(log), opener_(std::move(opener)) {}

    // Opens the joystick; true when one answered (logs "joystick present"). Without one, nothing
    // is logged.
    bool initJoystick();
    // Reads the joystick and refreshes the state. An unplugged joystick leaves the state
    // inactive, centred and released, and logs "joystick removed" once.
    void pollJoystick();
    const JoystickState& state() const { return state_; }
    bool active() const { return state_.active; }

    // JogHold: the joystick, read now, still pushes `axis` in `direction` (axis 0: button 1, down
    // for plus, up for minus; axis 1: button 1, right plus, left minus; axis 2: button 2, up
    // plus, down minus). It never holds the A axis: such a jog stops at its first check.
    bool holds(int axis, int direction) override;
    double speedShare() override { return state_.speedFactor; }

  private:
    const EventLog& log_;
    JoystickOpener opener_;
    std::unique_ptr<JoystickDevice> device_;
    JoystickState state_;
};

}  // namespace vantor
