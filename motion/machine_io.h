#pragma once

#include <cstdint>
#include <string>

#include "motion/motion_environment.h"

namespace vantor {

// Spindle and coolant state shared with the run loop.
struct SpindleCoolantState {
    double currentSpindleRpm = 0;  // the speed last chosen
    bool programSpindleOn = false;
    bool programCoolantOn = false;
    bool coolantAuto = false;
};

// Whether the safety shield closed and locked in time.
enum class ShieldCheck { ClosedAndLocked, NotClosed };

// The card's switched outputs and digital inputs: amplifier enable and brake, spindle and its
// speed in four forms, coolant, the safety shield, debounced and voted inputs, the remote box.
class MachineIo {
  public:
    explicit MachineIo(MotionEnvironment& env) : env_(env) {}

    SpindleCoolantState spindleCoolant;

    void enableAmplifiers();
    void releaseBrake();
    void engageBrake();
    void controlOutputsOff();

    bool spindleIsOn() const;
    void spindleOn(bool noDelay);
    void spindleOff(bool noDelay);
    // 0 switches off; 999999 means "no change".
    void setSpindleSpeed(double rpm, bool noWait);
    void coolantOn();
    void coolantOff();
    // A run that did not end normally, or a controller that faulted, leaves nothing of the part
    // program switched on: coolant off and the tool outputs a program switches cleared. The
    // toolchanger's own outputs (cone cleaner, chuck, safety slide) keep their state: a chuck
    // that holds a tool must not open, nor one that is open close on a hand.
    void programOutputsOff();
    bool programOutputsOn() const;

    bool homeSwitchActive(int axis);
    bool probeTouched();
    bool touchpadTouched();
    bool controllerPowered();
    bool remoteStartPressed();
    bool remoteStopPressed();
    // Locks the safety shield and checks that it is closed and locked (the operator is told
    // when it is not), then unlocks it.
    [[nodiscard]] ShieldCheck CheckKRDoorInterlock();

    // The toolchanger's tool sensor and safety slide, through the serial toolchanger or the
    // tool port. The spindle extends the slide when it starts on a machine with a toolchanger.
    bool toolPresent();
    // Extends the slide (not on HSK machines); unless `noWait`, then waits up to 0.5 s for the
    // tool sensor.
    void extendSafetySlide(bool noWait);
    void retractSafetySlide();

    // The speed codes the speed outputs carry, for a speed already clamped to the range.
    static std::uint8_t analogSpeedByte(double rpm, double minRpm, double maxRpm);
    static std::uint8_t digitalSpeedBits(double rpm, double minRpm, double maxRpm);
    static std::uint8_t riserSpeedBits(double rpm, double minRpm, double maxRpm);

  private:
    [[nodiscard]] bool waitShieldClosedAndLocked();
    void sendSerial(const std::string& command);

    MotionEnvironment& env_;
};

inline constexpr double kSpindleNoChange = 999999;

}  // namespace vantor
