#include "motion/joystick.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vantor {

namespace {

// The outer zone of a direction: the last 30 % of the travel toward it.
constexpr double kOuterZone = 0.3;

// The speed factor of a deflection: 0 at the centre; (deflection / (0.93 x half the travel))^6,
// so the factor is small at the edge of the outer zone and reaches 1 just before full
// deflection. The travel's length is used rather than its end's value, so a range that does not
// start at 0 (the Linux API's -32767..32767) gives the same factors.
double deflectionFactor(int value, int low, int high) {
    const double centre = (static_cast<double>(high) + low) / 2;
    const double deflection =
        std::fabs(value - centre) / ((static_cast<double>(high) - low) / 2.15);
    return std::pow(deflection, 6);
}

}  // namespace

void applyJoystickReading(JoystickState& s, const JoystickReading& r) {
    const JoystickRange& range = s.range;
    const double xTravel = static_cast<double>(range.xMax) - range.xMin;
    const double yTravel = static_cast<double>(range.yMax) - range.yMin;
    s.left = std::fabs(static_cast<double>(r.x) - range.xMin) < kOuterZone * xTravel;
    s.right = std::fabs(static_cast<double>(range.xMax) - r.x) < kOuterZone * xTravel;
    s.up = std::fabs(static_cast<double>(r.y) - range.yMin) < kOuterZone * yTravel;
    s.down = std::fabs(static_cast<double>(range.yMax) - r.y) < kOuterZone * yTravel;
    if (s.left || s.right) {
        s.speedFactor = deflectionFactor(r.x, range.xMin, range.xMax);
    } else if (s.up || s.down) {
        s.speedFactor = deflectionFactor(r.y, range.yMin, range.yMax);
    }
    s.speedFactor = std::clamp(s.speedFactor, JoystickState::kMinimumSpeedFactor, 1.0);
    s.button1 = r.buttons == 1;
    s.button2 = r.buttons == 2;
    s.bothButtons = r.buttons == 3;
    // A diagonal moves nothing.
    const int directions = (s.left ? 1 : 0) + (s.right ? 1 : 0) + (s.up ? 1 : 0) + (s.down ? 1 : 0);
    if (directions >= 2) s.left = s.right = s.up = s.down = false;
}

int joystickJogButton(const JoystickState& s) {
    if (s.button1) {
        if (s.left) return 3;
        if (s.right) return 4;
        if (s.up) return 1;
        if (s.down) return 2;
    } else if (s.button2) {
        if (s.up) return 5;
        if (s.down) return 6;
        if (s.left) return 7;
        if (s.right) return 8;
    }
    return 0;
}

bool Joystick::initJoystick() {
    state_ = {};
    device_ = opener_ ? opener_() : nullptr;
    if (!device_) return false;
    const JoystickRange range = device_->range();
    // A device without travel on x or y, or one that is gone at once, counts as none.
    if (range.xMax <= range.xMin || range.yMax <= range.yMin || !device_->read()) {
        device_.reset();
        return false;
    }
    state_.active = true;
    state_.range = range;
    log_.logEvent("joystick present");
    return true;
}

void Joystick::pollJoystick() {
    if (!state_.active) return;
    const std::optional<JoystickReading> reading = device_->read();
    if (!reading) {
        device_.reset();
        state_ = {};
        log_.logEvent("joystick removed");
        return;
    }
    applyJoystickReading(state_, *reading);
}

bool Joystick::holds(int axis, int direction) {
    pollJoystick();
    const JoystickState& s = state_;
    switch (axis) {
        case 0:
            return s.button1 && (direction > 0 ? s.down : s.up);
        case 1:
            return s.button1 && (direction > 0 ? s.right : s.left);
        case 2:
            return s.button2 && (direction > 0 ? s.up : s.down);
        default:
            return false;
    }
}

}  // namespace vantor
