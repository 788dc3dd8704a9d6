// The 2D trace: probing sideways step by step, steering along the wall of the part, until the
// operator agrees that the outline is closed.
#include <cmath>
#include <numbers>

#include "scan/probe_scanner.h"

namespace vantor {

namespace {

constexpr double kDegrees = std::numbers::pi / 180;
constexpr double kSettleSeconds = 0.3;
// The closing question comes once this many points are recorded, and compares the newest with
// points 2 to 6.
constexpr std::size_t kClosingAfterPoints = 10;
constexpr std::size_t kClosingFirst = 2;
constexpr std::size_t kClosingLast = 6;
constexpr double kClosingDistance = 0.01;

// The direction from a to b in degrees, as the trace steers by it.
double directionDegrees(double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    if (dx > 0) return std::atan(dy / dx) / kDegrees;
    if (dx < 0) return std::atan(dy / dx) / kDegrees + 180;
    return dy > 0 ? 90 : 270;
}

}  // namespace

void ProbeScanner::traceOutline() {
    ScanState& state = s_.state;
    state.startNew(true);
    s_.view.startScan(true);
    // Without a card the probe input means nothing (it reads closed).
    if (!demo() && s_.io.probeTouched()) {
        tell(kProbeInContact);
        return;
    }
    if (!beginRun(false)) return;
    const MachineCoordinates& m = s_.env.coordinates;
    double theta = 90;
    bool first = true;
    XY last;
    XY lastFree{s_.chips.desiredPosition(0), s_.chips.desiredPosition(1)};
    while (state.scanActive) {
        if (!demo() && !s_.io.probeTouched())
            lastFree = {s_.chips.desiredPosition(0), s_.chips.desiredPosition(1)};
        const TouchResult touch = probeInDirection(theta);
        if (touch.stopped) {
            endRun({});
            break;
        }
        switch (touch.code) {
            case 2:
                theta -= 10;  // turn toward the part and try again
                break;
            case 1:
                if (tell(kTrapped, SystemIcon::Critical, SystemButtons::AbortRetryIgnore,
                         SystemAnswer::Retry) == SystemAnswer::Abort)
                    endRun({});
                break;
            case 3:
                endRun(std::string(kAbortedPrefix) + "3)");
                break;
            default: {
                const XY p{touch.x - m.workOrigin[0], touch.y - m.workOrigin[1]};
                if (first) {
                    first = false;  // the first contact only starts the trace
                } else {
                    recordTracePoint(p);
                    theta = directionDegrees(last.x, last.y, p.x, p.y) - 90;
                }
                last = p;
                if (stepOn(theta, lastFree)) closingTest();
                break;
            }
        }
        if (state.scanActive) holdWhilePaused();
    }
    // The work files are complete as they stand; the probe stays where it is.
    if (!ending_.empty()) tell(ending_);
}

void ProbeScanner::recordTracePoint(XY p) {
    ScanState& state = s_.state;
    state.record({p.y, -p.x, 0});
    s_.view.pointRecorded(state, 2 * unitFactor());
    const bool swap = s_.env.config().swapXY;
    write(swap ? tracePoint(p.y, -p.x) : tracePoint(p.x, p.y));
}

bool ProbeScanner::stepOn(double& theta, XY lastFree) {
    const double k = unitFactor();
    const ScanSettings& s = s_.settings.settings;
    const double step = k * s.traceStepover;
    const double feed = k * s.traceSpeed / 60;
    auto move = [&](double length, double directionDegrees, double acceleration) {
        const double a = directionDegrees * kDegrees;
        return arrived(supervision_.moveXYRelativeAndWait(acceleration, feed, length * std::cos(a),
                                                          length * std::sin(a)),
                       "");
    };
    auto settled = [&] {
        const WaitEnd end = supervision_.pause(kSettleSeconds);
        if (end == WaitEnd::TimedOut) return true;
        return arrived(end == WaitEnd::Stopped ? MoveEnd::Stopped : MoveEnd::Fault, "");
    };
    auto touching = [&] { return !demo() && s_.io.probeTouched(); };

    if (!move(step, theta + 135, k * s.traceAccel)) return false;
    if (!touching()) return true;
    // Still against the part: a half step away from it, then sideways, then back to where the
    // probe was last free.
    if (!move(step / 2, theta - 45, s.traceAccel) || !settled()) return false;
    if (!touching()) return true;
    theta += 90;
    if (!move(step, theta + 180, s.traceAccel) || !settled()) return false;
    if (!touching()) return true;
    if (!arrived(supervision_.moveXYAndWait(s.traceAccel, feed, lastFree.x, lastFree.y), "") ||
        !settled())
        return false;
    if (!touching()) return true;
    if (tell(kTrappedStepping, SystemIcon::Critical, SystemButtons::AbortRetryIgnore,
             SystemAnswer::Retry) == SystemAnswer::Abort) {
        endRun({});
        return false;
    }
    return true;
}

void ProbeScanner::closingTest() {
    ScanState& state = s_.state;
    const std::vector<ScanPoint>& points = state.scanPoints;
    if (points.size() <= kClosingAfterPoints) return;
    const double near = unitFactor() * kClosingDistance;
    const ScanPoint& newest = points.back();
    for (std::size_t n = kClosingFirst; n <= kClosingLast && state.scanActive; ++n) {
        const ScanPoint& p = points[n - 1];
        if (std::fabs(p.u - newest.u) >= near || std::fabs(p.v - newest.v) >= near) continue;
        if (tell(kClosedQuestion, SystemIcon::Question, SystemButtons::YesNo, SystemAnswer::Yes) ==
            SystemAnswer::Yes)
            state.scanActive = false;
        break;  // No: this point does not close the outline
    }
}

}  // namespace vantor
