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

    bool homeSwitchActive(int axis);
    bool probeTouched();
    bool touchpadTouched();
    bool controllerPowered();
    bool remoteStartPressed();
    bool remoteStopPressed();
    // Locks the safety shield and checks that it is closed and locked; true when it is not
    // (the operator was told).
    bool CheckKRDoorInterlock();

    // The speed codes the speed outputs carry, for a speed already clamped to the range.
    static std::uint8_t analogSpeedByte(double rpm, double minRpm, double maxRpm);
    static std::uint8_t digitalSpeedBits(double rpm, double minRpm, double maxRpm);
    static std::uint8_t riserSpeedBits(double rpm, double minRpm, double maxRpm);

  private:
    bool waitShieldClosedAndLocked();
    void sendSerial(const std::string& command);

    MotionEnvironment& env_;
};

inline constexpr double kSpindleNoChange = 999999;

}  // namespace vantor
