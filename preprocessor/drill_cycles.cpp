// The drilling cycles, expanded into rapids, feed moves and dwells as the RS274/NGC standard
// describes them.
// The drill axis is the plane's normal (Z in G17, Y in G18, X in G19); "down" is towards its
// negative end, where the hole bottom must lie below the retract plane R.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/number_format.h"
#include "preprocessor/gcode_interpreter.h"

namespace vantor {

namespace {

// How far a peck backs off: G73 lifts this much to break the chip, G83 comes back down to this
// much above the bottom it reached before (0.010 inch, 0.254 mm).
constexpr double kPeckClearanceInches = 0.01;
// A repeat count beyond this is a typing error rather than a row of holes.
constexpr double kMaxRepeats = 1000000;
// A last peck shorter than this (machine units) is rounding, not a peck.
constexpr double kNegligibleDepth = 1e-9;

std::string codeName(int code) {
    return "G" + std::to_string(code / 10);
}

}  // namespace

void GCodeInterpreter::drill(const GCodeLine& w, std::optional<double> dwellWord, long line) {
    const int code = drillCode_;
    const std::string name = codeName(code);
    const PlaneAxes plane = planeAxes();
    const int n = plane.n;
    const char depthLetter = kAxisLetters[static_cast<std::size_t>(n)];
    if (w.has('A')) throw std::invalid_argument("A cannot move in a drilling cycle");
    if (!settings_.axisPresent(n))
        throw std::invalid_argument(name + " in the plane of G" + std::to_string(plane_) +
                                    " drills along " + depthLetter + ", and this machine has no " +
                                    depthLetter + " axis");

    // R, the bottom, Q and P stay in force for the next holes until G80 or another motion code.
    if (w.has('R')) drillWords_.retract = w.get('R');
    if (w.has(depthLetter)) drillWords_.bottom = w.get(depthLetter);
    if (w.has('Q') && (code == 730 || code == 830)) {
        if (!(w.get('Q') > 0))
            throw std::invalid_argument("the peck depth Q of " + name + " must be above 0");
        drillWords_.peck = w.get('Q');
    }
    if (dwellWord) drillWords_.dwell = dwellWord;
    if (!drillWords_.retract) throw std::invalid_argument(name + " needs the retract plane R");
    if (!drillWords_.bottom)
        throw std::invalid_argument(name + " needs the hole bottom " + depthLetter);
    if ((code == 730 || code == 830) && !drillWords_.peck)
        throw std::invalid_argument(name + " needs the peck depth Q");
    if ((code == 820 || code == 890) && !drillWords_.dwell)
        throw std::invalid_argument(name + " needs the dwell P (seconds)");
    int repeats = 1;
    if (w.has('L')) {
        const double l = w.get('L');
        if (l != std::floor(l) || l < 1 || l > kMaxRepeats)
            throw std::invalid_argument("the repeat count L" + formatGeneralNumber(l) +
                                        " must be a whole number from 1 to 1000000");
        repeats = static_cast<int>(l);
    }

    // Where the cycle starts on the drill axis decides the retract level with G98.
    requirePlaced(static_cast<std::uint8_t>(1u << n), name);
    const double start = position_[n];
    const double r = absolute_ ? toMachineLength(*drillWords_.retract) + offset_[n]
                               : start + toMachineLength(*drillWords_.retract);
    const double bottom = absolute_ ? toMachineLength(*drillWords_.bottom) + offset_[n]
                                    : r + toMachineLength(*drillWords_.bottom);
    checkInRange(n, r);
    checkInRange(n, bottom);
    if (!(bottom < r))
        throw std::invalid_argument("the hole bottom " + std::string(1, depthLetter) +
                                    formatGeneralNumber(toProgramLength(bottom - offset_[n])) +
                                    " does not lie below the retract plane R" +
                                    formatGeneralNumber(toProgramLength(r - offset_[n])));
    const double clear = retractToStart_ ? std::max(start, r) : r;

    // The hole positions: the plane words, absolute, or steps from here repeated L times.
    std::uint8_t planeNamed = 0;
    AxisVector step{};
    AxisVector hole = position_;
    for (const int axis : {plane.a, plane.b}) {
        const char letter = kAxisLetters[static_cast<std::size_t>(axis)];
        if (!w.has(letter)) continue;
        planeNamed |= static_cast<std::uint8_t>(1u << axis);
        const double value = toMachineLength(w.get(letter));
        if (absolute_) {
            hole[axis] = value + offset_[axis];
        } else {
            requirePlaced(static_cast<std::uint8_t>(1u << axis), "an incremental " + name);
            step[axis] = value;
        }
    }

    // Below R: up to R first, once for all repeats.
    if (position_[n] < r) drillAxisTo(n, r, true, line);
    for (int repeat = 0; repeat < repeats; ++repeat) {
        hole = hole + step;
        for (const int axis : {plane.a, plane.b})
            checkInRange(axis, hole[axis]);
        if (planeNamed != 0) {
            AxisVector to = position_;
            to[plane.a] = hole[plane.a];
            to[plane.b] = hole[plane.b];
            sink_.rapid(position_, to, planeNamed, line);
            position_ = to;
            unplaced_ &= static_cast<std::uint8_t>(~planeNamed);
        }
        if (position_[n] != r) drillAxisTo(n, r, true, line);
        drillHole(code, n, r, bottom, line);
        if (position_[n] != clear) drillAxisTo(n, clear, true, line);
    }
}

void GCodeInterpreter::drillAxisTo(int n, double level, bool rapid, long line) {
    AxisVector to = position_;
    to[n] = level;
    if (rapid) {
        sink_.rapid(position_, to, static_cast<std::uint8_t>(1u << n), line);
    } else {
        sink_.feedLine(position_, to, styleFor(position_, to, codeName(drillCode_).c_str()), line);
    }
    position_ = to;
}

void GCodeInterpreter::drillHole(int code, int n, double r, double bottom, long line) {
    auto move = [&](double level, bool rapid) { drillAxisTo(n, level, rapid, line); };
    const double clearance =
        settings_.metricUnits.value_or(false) ? kPeckClearanceInches * 25.4 : kPeckClearanceInches;
    switch (code) {
        case 730:
        case 830: {
            const double peck = toMachineLength(*drillWords_.peck);
            double reached = r;
            for (long k = 1; reached > bottom; ++k) {
                double next = r - static_cast<double>(k) * peck;
                if (next <= bottom + kNegligibleDepth) next = bottom;
                // G83 came back out to R: rapid down to just above the bottom it reached.
                if (code == 830 && reached < r) move(std::min(reached + clearance, r), true);
                move(next, false);
                reached = next;
                if (reached > bottom)
                    move(code == 830 ? r : std::min(reached + clearance, r), true);
            }
            break;
        }
        case 810:
            move(bottom, false);
            break;
        case 820:
            move(bottom, false);
            sink_.dwell(*drillWords_.dwell, line);
            break;
        case 850:
        case 890:
            move(bottom, false);
            if (code == 890) sink_.dwell(*drillWords_.dwell, line);
            move(r, false);  // fed back out to R, then to the clear level at the rapid speed
            break;
        default:
            break;
    }
}

}  // namespace vantor
