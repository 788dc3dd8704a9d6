#pragma once

namespace vantor {

// The speed along one piece: accelerate from the entry speed, cruise, decelerate to the exit
// speed, each at the piece's acceleration; a short piece may never reach its cruise speed.
class SpeedProfile {
  public:
    SpeedProfile(double length, double entrySpeed, double exitSpeed, double maxSpeed, double accel);

    double duration() const { return accelTime_ + cruiseTime_ + decelTime_; }
    // Distance travelled `t` seconds into the piece; the whole length from duration() on.
    double distanceAt(double t) const;

  private:
    double length_;
    double entrySpeed_;
    double peakSpeed_;
    double accelEntry_;  // acceleration used while speeding up
    double accelExit_;   // and while slowing down
    double accelTime_ = 0;
    double cruiseTime_ = 0;
    double decelTime_ = 0;
    double accelDistance_ = 0;
    double cruiseDistance_ = 0;
};

}  // namespace vantor
