// The two touches of the digitiser: sideways in the X/Y plane for the trace, downwards along
// the third scan axis for the grid.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "platform/card_registers.h"
#include "scan/probe_scanner.h"

namespace vantor {

namespace {

constexpr double kBackOffSeconds = 2.0;  // a sideways back-off frees the probe within this
// The slow second touch goes this far (inches) either side of the first one's edge.
constexpr double kRetouchReach = 0.002;
// How far over its edge a touch leaves the probe (inches): some tens of counts, far more than
// the axes' settling moves it even over a steep slope.
constexpr double kClearanceAfterTouch = 0.002;

// Where the probe came free while backing off: between the axis' positions at the last poll
// that saw it closed and the first that saw it open. The encoder's position, not the chip's
// desired one, which runs ahead of the axis by the following error (some counts at the
// back-off's speed); the middle of the two polls halves what the polling interval adds.
class ContactEdge {
  public:
    // One poll: the probe's state and the axis' position; true once the probe reads open.
    bool seen(bool touching, double position) {
        if (touching) {
            lastClosed_ = position;
            return false;
        }
        if (!open_) open_ = position;
        return true;
    }
    double position() const {
        if (!open_) return lastClosed_.value_or(0);
        return lastClosed_ ? (*lastClosed_ + *open_) / 2 : *open_;
    }

  private:
    std::optional<double> lastClosed_;
    std::optional<double> open_;
};

}  // namespace

TouchResult ProbeScanner::probeInDirection(double angleDegrees) {
    TouchResult result;
    if (demo()) {
        // No probe: nothing is ever found. The window still takes its events, so Stop works.
        result.stopped = supervision_.takeEvents() == WaitEnd::Stopped;
        return result;
    }
    RaisedMotionPriority raised(s_.motion);
    const double k = unitFactor();
    const ScanSettings& s = s_.settings.settings;
    const double feed = k * s.traceSpeed / 10 / 60;
    const double acceleration = k * s.traceAccel;
    const double angle = angleDegrees * std::numbers::pi / 180;
    const double dx = std::cos(angle);
    const double dy = std::sin(angle);
    MachineIo& io = s_.io;
    ScanSupervision& sup = supervision_;

    auto fault = [&] {
        sup.stopAxes({0, 1}, true);
        s_.motion.reportControllerError();
        result.code = 3;
        return result;
    };
    auto stopped = [&] {
        result.stopped = true;
        result.code = 2;
        return result;
    };

    if (!io.probeTouched()) {
        sup.startXYMove(acceleration, feed, 0.2 * k * dx, 0.2 * k * dy);
        const WaitEnd approach =
            sup.waitUntil(ScanSupervision::moveLimit(0.2 * k, feed, acceleration), [&] {
                return io.probeTouched() ||
                       (sup.trajectoryComplete(0) && sup.trajectoryComplete(1));
            });
        if (approach == WaitEnd::Faulted) return fault();
        if (approach == WaitEnd::Stopped || approach == WaitEnd::TimedOut) {
            sup.stopAxes({0, 1}, true);
            if (approach == WaitEnd::Stopped) return stopped();
            return fault();
        }
        sup.stopAxes({0, 1}, false);
        const MoveEnd halted =
            sup.waitAxes({0, 1}, ScanSupervision::moveLimit(0, feed, acceleration));
        if (halted == MoveEnd::Stopped) return stopped();
        if (halted != MoveEnd::Arrived) return fault();
    }
    if (!io.probeTouched()) return result;  // nothing within reach

    // Back off along the way it came until the probe is free: that position is the contact.
    sup.startXYMove(acceleration, feed, -0.1 * k * dx, -0.1 * k * dy);
    ContactEdge edgeX;
    ContactEdge edgeY;
    const WaitEnd backOff = sup.waitUntil(kBackOffSeconds, [&] {
        const bool touching = io.probeTouched();
        (void)edgeY.seen(touching, s_.chips.realPosition(1));
        return edgeX.seen(touching, s_.chips.realPosition(0));
    });
    switch (backOff) {
        case WaitEnd::Reached:
            result.code = 0;
            result.x = edgeX.position();
            result.y = edgeY.position();
            break;
        case WaitEnd::Faulted:
            return fault();
        case WaitEnd::Stopped:
            sup.stopAxes({0, 1}, true);
            return stopped();
        case WaitEnd::TimedOut:
            result.code = 1;
            break;
    }
    sup.stopAxes({0, 1}, false);
    const MoveEnd halted = sup.waitAxes({0, 1}, ScanSupervision::moveLimit(0, feed, acceleration));
    if (halted == MoveEnd::Stopped) return stopped();
    if (halted != MoveEnd::Arrived) return fault();
    return result;
}

DepthResult ProbeScanner::probeDown(int axis) {
    DepthResult result;
    if (demo()) return result;
    RaisedMotionPriority raised(s_.motion);
    const double k = unitFactor();
    const ScanSettings& s = s_.settings.settings;
    const double speed = k * s.scanSpeed / 60;
    const double acceleration = k * s.scanAccel;
    const double limit = std::fabs(s.axis3Limit);
    MachineIo& io = s_.io;
    ScanSupervision& sup = supervision_;

    auto fault = [&] {
        sup.stopAxes({axis}, true);
        s_.motion.reportControllerError();
        result.code = 3;
        return result;
    };

    if (!io.probeTouched()) {
        const double distance = -limit - s_.chips.desiredPosition(axis);
        s_.motion.moveAxis(axis, acceleration, speed, -limit);
        const WaitEnd descent =
            sup.waitUntil(ScanSupervision::moveLimit(distance, speed, acceleration),
                          [&] { return io.probeTouched() || sup.trajectoryComplete(axis); });
        if (descent == WaitEnd::Faulted || descent == WaitEnd::TimedOut) return fault();
        if (descent == WaitEnd::Stopped) {
            sup.stopAxes({axis}, true);
            return result;  // 2
        }
        sup.stopAxes({axis}, false);
        const MoveEnd halted =
            sup.waitAxes({axis}, ScanSupervision::moveLimit(0, speed, acceleration));
        if (halted == MoveEnd::Stopped) return result;
        if (halted != MoveEnd::Arrived) return fault();
        if (!io.probeTouched()) {
            // Nothing down to the limit: the point is recorded at the limit.
            result.code = 0;
            result.height = s_.chips.desiredPosition(axis);
            return result;
        }
    }

    // Back off upwards at a tenth of the speed until the probe comes free: the height.
    const double top = s_.state.scanTop + limit;
    const double timeout = s_.env.config().probeReleaseTimeout;
    bool measured = false;
    for (;;) {
        s_.motion.moveAxis(axis, acceleration, speed / 10, top);
        bool endOfTravel = false;
        bool stillTouching = false;
        ContactEdge edge;
        const WaitEnd backOff = sup.waitUntil(timeout, [&] {
            for (int a = 0; a < 3; ++a)
                if (s_.env.axisPresent(a) &&
                    (s_.env.board.readRegister(reg::kHomeInputs) & (1 << a)) == 0)
                    endOfTravel = true;
            if (endOfTravel) return true;
            // The probe first, then the axis: read in one order on every build, since each
            // read takes its time on the bus and the axis moves meanwhile.
            const bool touching = io.probeTouched();
            if (edge.seen(touching, s_.chips.realPosition(axis))) return true;
            // At the top of the back-off and still touching: the probe is held.
            stillTouching = sup.trajectoryComplete(axis);
            return stillTouching;
        });
        if (backOff == WaitEnd::Faulted) return fault();
        if (backOff == WaitEnd::Stopped) {
            sup.stopAxes({axis}, true);
            return result;  // 2
        }
        if (endOfTravel) {
            sup.stopAxes({axis}, false);
            s_.io.engageBrake();
            s_.io.controlOutputsOff();
            tell(kEndOfTravel, SystemIcon::Critical);
            result.code = 3;
            return result;
        }
        if (backOff == WaitEnd::Reached && !stillTouching) {
            result.code = 0;
            result.height = edge.position();
            measured = true;
            break;
        }
        // Trapped (the time ran out, or the back-off ended with the probe still closed).
        sup.stopAxes({axis}, false);
        const SystemAnswer answer = tell(kTrapped, SystemIcon::Critical,
                                         SystemButtons::AbortRetryIgnore, SystemAnswer::Retry);
        if (answer == SystemAnswer::Retry) continue;
        if (answer == SystemAnswer::Ignore) {
            result.code = 0;
            result.height = s_.chips.desiredPosition(axis);
        } else {
            result.code = 1;
        }
        break;
    }
    sup.stopAxes({axis}, false);
    const MoveEnd halted = sup.waitAxes({axis}, ScanSupervision::moveLimit(0, speed, acceleration));
    if (halted == MoveEnd::Stopped) {
        result.code = 2;
        return result;
    }
    if (halted != MoveEnd::Arrived) return fault();
    if (!measured) return result;
    switch (touchAgainSlowly(axis, result.height)) {
        case MoveEnd::Arrived:
            break;
        case MoveEnd::Stopped:
            result.code = 2;
            return result;
        case MoveEnd::Fault:
        case MoveEnd::TimedOut:
        case MoveEnd::Contact:
            return fault();
    }
    // The slow touch stops the probe on its edge, where the axes' last fraction of a count of
    // settling opens and closes it: the moves that follow (the step to the next point, the rise
    // at a row's end) must see it open, so it is lifted clear of the point first.
    switch (sup.moveAxisAndWait(
        axis, acceleration, speed,
        std::max(s_.chips.desiredPosition(axis), result.height + kClearanceAfterTouch * k),
        OnContact::Ignore)) {
        case MoveEnd::Arrived:
            break;
        case MoveEnd::Stopped:
            result.code = 2;
            break;
        case MoveEnd::Fault:
        case MoveEnd::TimedOut:
        case MoveEnd::Contact:
            return fault();
    }
    return result;
}

MoveEnd ProbeScanner::touchAgainSlowly(int axis, double& height) {
    const double k = unitFactor();
    const ScanSettings& s = s_.settings.settings;
    const double slow = k * s.scanSpeed / 60 / 100;
    const double acceleration = k * s.scanAccel;
    const double reach = kRetouchReach * k;
    MachineIo& io = s_.io;
    ScanSupervision& sup = supervision_;
    const double limit = ScanSupervision::moveLimit(2 * reach, slow, acceleration);
    auto ended = [&](WaitEnd end) {
        if (end == WaitEnd::Stopped) {
            sup.stopAxes({axis}, true);
            return MoveEnd::Stopped;
        }
        return end == WaitEnd::Faulted ? MoveEnd::Fault : MoveEnd::TimedOut;
    };
    auto halt = [&] {
        sup.stopAxes({axis}, false);
        return sup.waitAxes({axis}, ScanSupervision::moveLimit(0, slow, acceleration));
    };

    s_.motion.moveAxis(axis, acceleration, slow, height - reach);
    const WaitEnd down =
        sup.waitUntil(limit, [&] { return io.probeTouched() || sup.trajectoryComplete(axis); });
    if (down != WaitEnd::Reached) return ended(down);
    const bool touched = io.probeTouched();
    if (const MoveEnd halted = halt(); halted != MoveEnd::Arrived) return halted;
    if (!touched) return MoveEnd::Arrived;  // nothing under the first edge: it stands

    s_.motion.moveAxis(axis, acceleration, slow, height + reach);
    ContactEdge edge;
    bool opened = false;
    const WaitEnd up = sup.waitUntil(limit, [&] {
        const bool touching = io.probeTouched();
        opened = edge.seen(touching, s_.chips.realPosition(axis));
        return opened || sup.trajectoryComplete(axis);
    });
    if (up != WaitEnd::Reached) return ended(up);
    if (opened) height = edge.position();
    return halt();
}

}  // namespace vantor
