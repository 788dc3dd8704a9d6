#pragma once

#include "core/main_window_model.h"
#include "motion/joystick.h"
#include "shell/manual_control_panel.h"

namespace vantor {

// The main window's joystick timer (200 ms). While the joystick is there and the jog panel is
// free (so never while a jog, homing, a goto or a program runs), the stick presses the jog cross
// as the mouse does: a continuous jog then lasts as long as the stick holds it, and in step mode
// every tick with the stick deflected steps again. A joystick that was unplugged stops the timer.
void joystickTimerTick(MainWindowModel& window, Joystick& joystick, ManualControlPanel& panel);

}  // namespace vantor
