/*
 * One joystick timer tick: turns the timer off once the joystick is gone, skips while the jog
 * panel is locked, otherwise presses the stick's jog button.
 */
#include "shell/joystick_timer.h"

namespace vantor {

void joystickTimerTick(MainWindowModel& window, Joystick& joystick, ManualControlPanel& panel) {
    if (!joystick.active()) {
        window.timer(timers::kJoystick).enabled = false;
        return;
    }
    if (!window[ctl::kJogPanel].enabled) return;
    joystick.pollJoystick();
    const int button = joystickJogButton(joystick.state());
    if (button != 0) panel.pressJogButton(button, true, &joystick);
}

}  // namespace vantor
