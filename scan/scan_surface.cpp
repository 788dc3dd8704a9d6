// The 3D scan: a grid of rows along axis 2 and points along axis 1, the probe lowered along
// axis 3 at each point.
#include <cmath>

#include "core/number_format.h"
#include "scan/probe_scanner.h"

namespace vantor {

namespace {

// A row (or the scan) ends when the position has passed start + size by more than this, in the
// direction of the step.
constexpr double kPastEnd = 0.0001;
// The clearance over the highest point seen, at the end of a row (inches; scaled in mm).
constexpr double kRowClearance = 0.1;
// How long the axes may take to come to rest at a point before its touch.
constexpr double kSettleSeconds = 0.5;

bool passed(double position, double start, double size, double step) {
    return step > 0 ? position > start + size + kPastEnd : position < start + size - kPastEnd;
}

}  // namespace

double ProbeScanner::belowTravelLimit(int axis, double position) const {
    return std::min(
        position,
        static_cast<double>(s_.env.coordinates.travelLimitHigh[static_cast<std::size_t>(axis)]));
}

MoveEnd ProbeScanner::liftUntilFree(int axis3) {
    const double k = unitFactor();
    const ScanSettings& s = s_.settings.settings;
    const double speed = k * s.scanSpeed / 60;
    const double acceleration = k * s.scanAccel;
    const double rise = std::max(std::fabs(s.axis3Limit), kRowClearance * k);
    const double from = s_.chips.desiredPosition(axis3);
    s_.motion.moveAxis(axis3, acceleration, speed,
                       belowTravelLimit(axis3, std::max(from, s_.state.scanTop) + rise));
    bool stuck = false;
    const WaitEnd end = supervision_.waitUntil(
        ScanSupervision::moveLimit(rise + std::fabs(from - s_.state.scanTop), speed, acceleration),
        [&] {
            if (!s_.io.probeTouched()) return true;
            stuck = supervision_.trajectoryComplete(axis3);
            return stuck;
        });
    supervision_.stopAxes({axis3}, end != WaitEnd::Reached);
    if (end == WaitEnd::Stopped) return MoveEnd::Stopped;
    if (end == WaitEnd::Faulted) return MoveEnd::Fault;
    if (end == WaitEnd::TimedOut) return MoveEnd::TimedOut;
    const MoveEnd halted =
        supervision_.waitAxes({axis3}, ScanSupervision::moveLimit(0, speed, acceleration));
    if (halted != MoveEnd::Arrived) return halted;
    return stuck ? MoveEnd::Contact : MoveEnd::Arrived;
}

MoveEnd ProbeScanner::stepTo(int axis1, int axis3, double u) {
    const MachineConfig& c = s_.env.config();
    const double speed = c.rapidSpeed[0] / 60;
    const double acceleration = c.rapidAccel[0];
    const double k = unitFactor();
    const ScanSettings& s = s_.settings.settings;
    // A probe that meets a rising wall on its way stops there and climbs until it is free
    // rather than being dragged through the part, then as high again as it still has to go
    // (over a slope up to 45 degrees in one climb); a wall it cannot climb ends the scan.
    for (int climb = 0; climb < 1000; ++climb) {
        const MoveEnd end =
            supervision_.moveAxisAndWait(axis1, acceleration, speed, u, OnContact::Stop);
        if (end != MoveEnd::Contact) return end;
        const double remaining = std::fabs(u - s_.chips.desiredPosition(axis1));
        const MoveEnd lifted = liftUntilFree(axis3);
        if (lifted != MoveEnd::Arrived) return lifted;
        const MoveEnd cleared = supervision_.moveAxisAndWait(
            axis3, k * s.scanAccel, k * s.scanSpeed / 60,
            belowTravelLimit(axis3, s_.chips.desiredPosition(axis3) + remaining),
            OnContact::Ignore);
        if (cleared != MoveEnd::Arrived) return cleared;
    }
    return MoveEnd::Contact;
}

void ProbeScanner::scanSurface() {
    ScanState& state = s_.state;
    state.startNew(false);
    s_.view.startScan(false);
    if (!demo() && s_.io.probeTouched()) {
        tell(kProbeInContact);
        return;
    }
    const ScanSettings s = s_.settings.settings;
    const MachineConfig& c = s_.env.config();
    double s1 = s.axis1Step;
    double s2 = s.axis2Step;
    double z1 = s.axis1Size;
    double z2 = s.axis2Size;
    // A step of 0 would never reach the end of its row.
    if (s1 == 0 || s2 == 0 || !std::isfinite(s1 + s2 + z1 + z2)) {
        tell(kZeroStep, SystemIcon::Warning);
        return;
    }
    if (!beginRun(true)) return;
    const double k = unitFactor();
    const int a1 = axisIndexOfLetter(s.scanAxis1, c.swapXY);
    const int a2 = axisIndexOfLetter(s.scanAxis2, c.swapXY);
    const int a3 = axisIndexOfLetter(s.scanAxis3, c.swapXY);
    double g1 = 1;
    double g2 = 1;
    if (c.swapXY) {
        // With the axes exchanged the Y axis counts the other way: the scan runs the machine
        // axis backwards and the files print the Y values negated.
        if (upperCase(trimmed(s.scanAxis1)) == "Y") {
            s1 = -s1;
            z1 = -z1;
            g1 = -1;
        }
        if (upperCase(trimmed(s.scanAxis2)) == "Y") {
            s2 = -s2;
            z2 = -z2;
            g2 = -1;
        }
    }
    letters_ = {trimmed(s.scanAxis1), trimmed(s.scanAxis2), trimmed(s.scanAxis3)};
    const double start1 = s_.chips.desiredPosition(a1);
    const double start2 = s_.chips.desiredPosition(a2);
    const double start3 = s_.chips.desiredPosition(a3);
    state.scanTop = start3 < 0 ? 0 : start3;
    const double rapid = c.rapidSpeed[0] / 60;
    const double rapidAcceleration = c.rapidAccel[0];
    const double scanSpeed = k * s.scanSpeed / 60;
    const double scanAcceleration = k * s.scanAccel;

    bool completed = true;
    std::size_t perRow = 0;
    for (int row = 0; completed; ++row) {
        const double v = start2 + row * s2;
        if (passed(v, start2, z2, s2)) break;
        if (!arrived(supervision_.moveAxisAndWait(a2, rapidAcceleration, rapid, v, OnContact::Stop),
                     "Scan aborted (error 2)")) {
            completed = false;
            break;
        }
        write({.nc = surfaceRowStart(letters_, g2 * v, g1 * start1)});
        std::size_t inRow = 0;
        for (int column = 0;; ++column) {
            const double u = start1 + column * s1;
            if (passed(u, start1, z1, s1)) break;
            holdWhilePaused();
            if (!state.scanActive) {
                endRun(kCancelled);
                completed = false;
                break;
            }
            // The first point of a row is reached over the part; the others are a step on.
            const MoveEnd reached =
                column == 0
                    ? supervision_.moveAxisAndWait(a1, rapidAcceleration, rapid, u, OnContact::Stop)
                    : stepTo(a1, a3, u);
            if (!arrived(reached, "Scan aborted (error 2)") ||
                !arrived(supervision_.settle({a1, a2}, kSettleSeconds), "Scan aborted (error 2)")) {
                completed = false;
                break;
            }
            DepthResult depth;
            if (demo()) {
                depth.code = 0;
                depth.height = 0.09 * std::sin(3 * u + 3 * v);
            } else {
                depth = probeDown(a3);
            }
            if (depth.code == 0 && depth.height > state.scanTop) state.scanTop = depth.height;
            if (depth.code == 0 &&
                !arrived(supervision_.waitAxes(
                             {a3}, ScanSupervision::moveLimit(0, scanSpeed, scanAcceleration)),
                         "Scan aborted (error 2)"))
                depth.code = 3;
            if (depth.code > 0) {
                endRun(kAbortedPrefix + std::to_string(depth.code) + ")");
                completed = false;
                break;
            }
            recordSurfacePoint(g1 * u, g2 * v, depth.height, u, v, row > 0 && column > 0, perRow,
                               s1, s2, g1, g2);
            ++inRow;
            if (!state.scanActive) {  // Stop, or the points could not be written
                endRun(kCancelled);
                completed = false;
                break;
            }
        }
        if (!completed) break;
        perRow = inRow;
        // Clear of everything seen so far before the next row.
        if (!arrived(
                supervision_.moveAxisAndWait(a3, scanAcceleration, scanSpeed,
                                             state.scanTop + kRowClearance * k, OnContact::Stop),
                "Scan aborted (error 2)")) {
            completed = false;
            break;
        }
        write({.nc = surfaceRowEnd(letters_, state.scanTop)});
        if (!state.scanActive) {
            endRun(kCancelled);
            completed = false;
        }
    }
    if (completed) {
        // Back to where the scan started, over the part.
        for (const auto& [axis, position] : {std::pair{a1, start1}, {a2, start2}, {a3, start3}})
            if (completed &&
                !arrived(supervision_.moveAxisAndWait(axis, scanAcceleration, scanSpeed, position,
                                                      OnContact::Stop),
                         "Scan aborted (error 2)"))
                completed = false;
        if (completed) endRun(kCompleted);
    } else if (ending_ == kCancelled || ending_ == kUnexpectedContact) {
        // The probe is free (a point was finished, or it was lifted off the part it met): it
        // goes up clear of everything seen.
        const MoveEnd lifted = liftUntilFree(a3);
        if (lifted == MoveEnd::Arrived && !s_.io.probeTouched())
            (void)supervision_.moveAxisAndWait(
                a3, scanAcceleration, scanSpeed,
                std::max(s_.chips.desiredPosition(a3), state.scanTop + kRowClearance * k),
                OnContact::Ignore);
    }
    state.scanActive = false;
    tell(ending_);
}

void ProbeScanner::recordSurfacePoint(double x, double y, double z, double u, double v, bool facets,
                                      std::size_t perRow, double s1, double s2, double g1,
                                      double g2) {
    ScanState& state = s_.state;
    state.record({u, -v, z});
    s_.view.pointRecorded(state, unitFactor());
    PointRecords records = surfacePoint(letters_, x, y, z);
    if (facets && state.scanPoints.size() > perRow + 1) {
        const std::size_t here = state.scanPoints.size() - 1;
        const double left = g1 * (u - s1);
        const double below = g2 * (v - s2);
        records.stl = surfaceFacets({x, y, z}, {x, below, state.scanPoints[here - perRow].w},
                                    {left, below, state.scanPoints[here - perRow - 1].w},
                                    {left, y, state.scanPoints[here - 1].w});
    }
    write(records);
}

}  // namespace vantor
