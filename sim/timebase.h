#pragma once

#include <chrono>

#include "sim/sim_time.h"

namespace vantor::sim {

// Where the card's simulated time comes from. In virtual time the card's own activity moves it
// (each register access and each clock read costs a small quantum, each dopts waits for the next
// interval-timer tick), so a run is deterministic and as fast as the computer allows. In real
// time it follows the PC's steady clock and waits really wait, which is what an operator at the
// GUI expects.
class Timebase {
  public:
    virtual ~Timebase() = default;

    virtual SimTime now() = 0;
    // The bus cycle of one register access.
    virtual void chargeRegisterAccess() = 0;
    // One read of the card's clock by the program.
    virtual void chargeClockRead() = 0;
    // Returns once simulated time has reached `t` (at once when it already has).
    virtual void waitUntil(SimTime t) = 0;
    // The same, returning within microseconds of `t`: the card's interval timer as the driver
    // polls it for the next tick of the point stream.
    virtual void waitUntilTick(SimTime t) { waitUntil(t); }
    virtual bool isVirtual() const = 0;
};

// Time that moves only through the card's activity.
class VirtualTimebase final : public Timebase {
  public:
    struct Quanta {
        // An I/O cycle on the PC's bus takes about a microsecond.
        SimTime registerAccess = 1 * kMicrosecond;
        // A clock read stands for the program's work between two reads; ten microseconds makes
        // a polling wait of one second cost a hundred thousand reads.
        SimTime clockRead = 10 * kMicrosecond;
    };

    VirtualTimebase() = default;
    explicit VirtualTimebase(Quanta quanta) : quanta_(quanta) {}

    SimTime now() override { return now_; }
    void chargeRegisterAccess() override { now_ += quanta_.registerAccess; }
    void chargeClockRead() override { now_ += quanta_.clockRead; }
    void waitUntil(SimTime t) override {
        if (t > now_) now_ = t;
    }
    bool isVirtual() const override { return true; }

  private:
    Quanta quanta_;
    SimTime now_ = 0;
};

// Time that follows the PC's steady clock from the moment the time base is made.
class RealTimebase final : public Timebase {
  public:
    RealTimebase();

    SimTime now() override;
    void chargeRegisterAccess() override {}
    void chargeClockRead() override {}
    void waitUntil(SimTime t) override;
    void waitUntilTick(SimTime t) override;
    bool isVirtual() const override { return false; }

  private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace vantor::sim
