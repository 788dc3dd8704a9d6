#include "preprocessor/gcode_interpreter.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "core/number_format.h"
#include "preprocessor/preprocess_errors.h"

namespace vantor {

namespace {

constexpr double kMillimetresPerInch = 25.4;
// The default corner tolerance and the slack allowed between an arc's start and end radius:
// half a thousandth of an inch (0.0127 mm), below what the cutter leaves on the part.
constexpr double kSmallLengthInches = 0.0005;
// Tool numbers of the tool table.
constexpr int kLastTool = 100;
// Positions must stay well inside the chips' signed 32-bit counts.
constexpr double kMaxCounts = 2.0e9;
// The spindle speed op holds a signed 32-bit rpm.
constexpr double kMaxSpindleRpm = 2147483647.0;
// A dwell longer than a day is a typing error, not a pause.
constexpr double kMaxDwellSeconds = 86400;
constexpr char kAxisLetters[] = {'X', 'Y', 'Z', 'A'};
constexpr char kOffsetLetters[] = {'I', 'J', 'K'};
constexpr std::uint32_t kAxisWordBits =
    (1u << ('X' - 'A')) | (1u << ('Y' - 'A')) | (1u << ('Z' - 'A')) | (1u << ('A' - 'A'));
constexpr std::uint32_t kArcWordBits =
    (1u << ('I' - 'A')) | (1u << ('J' - 'A')) | (1u << ('K' - 'A')) | (1u << ('R' - 'A'));

std::uint32_t bitOf(char letter) {
    return 1u << (letter - 'A');
}

std::string gName(int code) {
    std::string name = "G" + std::to_string(code / 10);
    if (code % 10 != 0) name += "." + std::to_string(code % 10);
    return name;
}

}  // namespace

struct GCodeInterpreter::Codes {
    int motion = -1;
    int nonModal = -1;
    int plane = -1;
    int units = -1;
    int distance = -1;
    int arcDistance = -1;
    int path = -1;
    int stop = -1;
    int spindle = -1;
    int coolant = -1;  // 9 off; 7 or 8 on
    int sync = -1;
    bool toolChange = false;
};

GCodeInterpreter::GCodeInterpreter(const MachineSettings& settings, MotionSink& sink)
    : settings_(settings), sink_(sink), tolerance_(lengthTolerance()) {}

double GCodeInterpreter::lengthTolerance() const {
    return settings_.metricUnits.value_or(false) ? kSmallLengthInches * kMillimetresPerInch
                                                 : kSmallLengthInches;
}

void GCodeInterpreter::interpretLine(std::string_view text, long line) {
    if (ended_) return;
    try {
        parseGCodeLine(text, words_);
    } catch (const std::invalid_argument& error) {
        throw ProgramError(line, error.what());
    }
    if (words_.kind == GCodeLine::Kind::BlockDeleted) return;
    if (words_.kind == GCodeLine::Kind::Percent) {
        // A leading "%" marks the start of the tape; any later one its end.
        if (contentSeen_) {
            sink_.endOfProgram(line);
            ended_ = true;
        }
        contentSeen_ = true;
        return;
    }
    if (words_.empty()) return;
    contentSeen_ = true;
    execute(words_, line);
}

void GCodeInterpreter::endOfFile(long line) {
    if (ended_) return;
    sink_.endOfProgram(line);
    ended_ = true;
}

GCodeInterpreter::Codes GCodeInterpreter::classify(const GCodeLine& w) const {
    Codes codes;
    for (int i = 0; i < w.gCount; ++i) {
        const int g = w.gCodes[static_cast<std::size_t>(i)];
        const std::string name = gName(g);
        int* group = nullptr;
        switch (g) {
            case 0:
            case 10:
            case 20:
            case 30:
            case 800:
                group = &codes.motion;
                break;
            case 40:
            case 920:
            case 921:
                group = &codes.nonModal;
                break;
            case 170:
            case 180:
            case 190:
                group = &codes.plane;
                break;
            case 200:
            case 210:
                group = &codes.units;
                break;
            case 900:
            case 910:
                group = &codes.distance;
                break;
            case 901:
            case 911:
                group = &codes.arcDistance;
                break;
            case 610:
            case 611:
            case 640:
                group = &codes.path;
                break;
            case 400:
            case 490:
            case 540:
            case 940:
                continue;  // the state this machine is in
            default:
                throw std::invalid_argument("unsupported G-code " + name);
        }
        if (*group >= 0)
            throw std::invalid_argument(gName(*group) + " and " + name +
                                        " cannot stand on one line");
        *group = g;
    }
    for (int i = 0; i < w.mCount; ++i) {
        const int m = w.mCodes[static_cast<std::size_t>(i)];
        const std::string name = "M" + std::to_string(m);
        int* group = nullptr;
        switch (m) {
            case 0:
            case 1:
            case 2:
            case 30:
                group = &codes.stop;
                break;
            case 3:
            case 4:
            case 5:
                group = &codes.spindle;
                break;
            case 62:
            case 63:
                group = &codes.sync;
                break;
            case 7:
            case 8:
            case 9:
                if (codes.coolant >= 0 && (codes.coolant == 9) != (m == 9))
                    throw std::invalid_argument("M9 and M" +
                                                std::to_string(m == 9 ? codes.coolant : m) +
                                                " cannot stand on one line");
                codes.coolant = m;
                continue;
            case 6:
                if (codes.toolChange) throw std::invalid_argument("M6 appears twice on one line");
                codes.toolChange = true;
                continue;
            default:
                throw std::invalid_argument("unsupported M-code " + name);
        }
        if (*group >= 0)
            throw std::invalid_argument("M" + std::to_string(*group) + " and " + name +
                                        " cannot stand on one line");
        *group = m;
    }
    return codes;
}

double GCodeInterpreter::toMachineLength(double programLength) const {
    switch (units_) {
        case UnitConversion::InchesToMillimetres:
            return programLength * kMillimetresPerInch;
        case UnitConversion::MillimetresToInches:
            return programLength / kMillimetresPerInch;
        default:
            return programLength;
    }
}

double GCodeInterpreter::toProgramLength(double machineLength) const {
    switch (units_) {
        case UnitConversion::InchesToMillimetres:
            return machineLength / kMillimetresPerInch;
        case UnitConversion::MillimetresToInches:
            return machineLength * kMillimetresPerInch;
        default:
            return machineLength;
    }
}

double GCodeInterpreter::toMachine(int axis, double programValue) const {
    return (axis == kAxisA && settings_.rotaryA) ? programValue : toMachineLength(programValue);
}

void GCodeInterpreter::checkInRange(int axis, double coordinate) const {
    const double counts = settings_.programAxisScale[static_cast<std::size_t>(axis)] * coordinate;
    if (!(std::fabs(counts) <= kMaxCounts))
        throw std::invalid_argument(std::string(1, kAxisLetters[axis]) + " position " +
                                    formatGeneralNumber(axis == kAxisA && settings_.rotaryA
                                                            ? coordinate
                                                            : toProgramLength(coordinate)) +
                                    " lies beyond the range of the axis' encoder counts");
}

double GCodeInterpreter::feedFor(const AxisVector& from, const AxisVector& to,
                                 const char* code) const {
    const AxisVector delta = to - from;
    const bool rotaryOnly = settings_.rotaryA && norm(xyzOf(delta)) == 0 && delta[3] != 0;
    double perMinute = 0;
    if (settings_.overrideSpeeds) {
        perMinute = settings_.cutSpeed;
    } else {
        if (feed_ <= 0)
            throw std::invalid_argument(std::string(code) +
                                        " needs a feed rate: no F word has been given yet");
        perMinute = rotaryOnly ? feed_ : toMachineLength(feed_);
    }
    // No feed move runs faster than the machine's rapids.
    return std::fmin(perMinute, settings_.rapidSpeed) / 60.0;
}

FeedStyle GCodeInterpreter::styleFor(const AxisVector& from, const AxisVector& to,
                                     const char* code) const {
    return {feedFor(from, to, code), exactStop_, tolerance_};
}

void GCodeInterpreter::execute(const GCodeLine& w, long line) try {
    const Codes codes = classify(w);
    checkWordLetters(w);  // after the codes: an unknown code is the culprit for its words
    std::uint32_t used = bitOf('N');
    bool pClaimed = false;
    auto claimP = [&](const char* by) {
        if (!w.has('P')) throw std::invalid_argument(std::string(by) + " needs a P word");
        if (pClaimed)
            throw std::invalid_argument(std::string("the P word cannot serve both ") + by +
                                        " and another code on one line");
        pClaimed = true;
        used |= bitOf('P');
        return w.get('P');
    };

    if (w.has('F')) {
        if (!(w.get('F') > 0)) throw std::invalid_argument("the feed rate F must be above 0");
        feed_ = w.get('F');
        used |= bitOf('F');
    }
    if (w.has('S')) {
        if (w.get('S') < 0) throw std::invalid_argument("the spindle speed S cannot be negative");
        if (w.get('S') > kMaxSpindleRpm)
            throw std::invalid_argument("the spindle speed S" + formatGeneralNumber(w.get('S')) +
                                        " is beyond what the op file can hold");
        sink_.spindleSpeed(w.get('S'), line);
        used |= bitOf('S');
    }
    if (w.has('T')) {
        const double t = w.get('T');
        if (t != std::floor(t) || t < 0 || t > kLastTool)
            throw std::invalid_argument("tool number T" + formatGeneralNumber(t) +
                                        " is not a tool of the table (0 to 100)");
        selectedTool_ = static_cast<int>(t);
        used |= bitOf('T');
    }
    if (codes.toolChange) {
        if (!selectedTool_) throw std::invalid_argument("M6 needs a tool number: no T word yet");
        sink_.toolChange(*selectedTool_, line);
    }
    if (codes.spindle >= 0) sink_.spindle(codes.spindle != 5, line);
    if (codes.coolant >= 0) sink_.coolant(codes.coolant != 9, line);
    if (codes.sync >= 0) {
        const double p = claimP(codes.sync == 62 ? "M62" : "M63");
        if (p != std::floor(p) || p < 1 || p > 8)
            throw std::invalid_argument("M62/M63 switch outputs P1 to P8, not P" +
                                        formatGeneralNumber(p));
        sink_.synchronizedOutput(static_cast<int>(p), codes.sync == 62, line);
    }
    if (codes.nonModal == 40) {
        const double seconds = claimP("G4");
        if (seconds < 0 || seconds > kMaxDwellSeconds)
            throw std::invalid_argument("the dwell G4 P" + formatGeneralNumber(seconds) +
                                        " must lie between 0 and 86400 seconds");
        sink_.dwell(seconds, line);
    }
    if (codes.plane >= 0) plane_ = codes.plane / 10;
    if (codes.units >= 0) {
        if (!settings_.metricUnits)
            throw std::invalid_argument(
                gName(codes.units) +
                " needs the machine's units, and ziridiv.cfg does not say them");
        const bool programMetric = codes.units == 210;
        units_ = programMetric == *settings_.metricUnits ? UnitConversion::None
                 : programMetric                         ? UnitConversion::MillimetresToInches
                                                         : UnitConversion::InchesToMillimetres;
    }
    if (codes.path >= 0) {
        exactStop_ = codes.path != 640;
        if (codes.path == 640) {
            tolerance_ = lengthTolerance();
            if (w.has('P')) {
                const double p = claimP("G64");
                if (p < 0) throw std::invalid_argument("the G64 tolerance P cannot be negative");
                tolerance_ = toMachineLength(p);
            }
        }
    }
    if (codes.distance >= 0) absolute_ = codes.distance == 900;
    if (codes.arcDistance >= 0) arcCentresAbsolute_ = codes.arcDistance == 901;

    const std::uint32_t axisWords = w.present & kAxisWordBits;
    for (int axis = 0; axis < kAxisCount; ++axis)
        if ((axisWords & bitOf(kAxisLetters[axis])) && !settings_.axisPresent(axis))
            throw std::invalid_argument(std::string("this machine has no ") + kAxisLetters[axis] +
                                        " axis");

    if (codes.nonModal == 920 || codes.nonModal == 921) {
        if (codes.nonModal == 921) {
            offset_ = {};
        } else {
            if (axisWords == 0) throw std::invalid_argument("G92 needs at least one axis word");
            for (int axis = 0; axis < kAxisCount; ++axis) {
                const char letter = kAxisLetters[axis];
                if (w.has(letter)) offset_[axis] = position_[axis] - toMachine(axis, w.get(letter));
            }
            used |= axisWords;
        }
    }

    if (codes.motion >= 0) {
        switch (codes.motion) {
            case 0:
                motion_ = Motion::Rapid;
                break;
            case 10:
                motion_ = Motion::Linear;
                break;
            case 20:
                motion_ = Motion::ArcClockwise;
                break;
            case 30:
                motion_ = Motion::ArcCounterClockwise;
                break;
            default:
                motion_ = Motion::None;
                break;
        }
    }
    const bool arc = motion_ == Motion::ArcClockwise || motion_ == Motion::ArcCounterClockwise;
    const bool axesForMotion = (axisWords & ~used) != 0;
    const bool arcWords = (w.present & kArcWordBits) != 0;
    if (axesForMotion || (arc && arcWords)) {
        if (motion_ == Motion::None)
            throw std::invalid_argument("axis words need a motion mode (G0, G1, G2 or G3)");
        AxisVector target = position_;
        std::uint8_t named = 0;
        for (int axis = 0; axis < kAxisCount; ++axis) {
            const char letter = kAxisLetters[axis];
            if (!w.has(letter)) continue;
            const double value = toMachine(axis, w.get(letter));
            target[axis] = absolute_ ? value + offset_[axis] : position_[axis] + value;
            checkInRange(axis, target[axis]);
            named |= static_cast<std::uint8_t>(1u << axis);
        }
        used |= axisWords;
        switch (motion_) {
            case Motion::Rapid:
                if (named != 0) sink_.rapid(position_, target, named, line);
                break;
            case Motion::Linear:
                if (target != position_)
                    sink_.feedLine(position_, target, styleFor(position_, target, "G1"), line);
                break;
            default: {
                const bool clockwise = motion_ == Motion::ArcClockwise;
                const ArcPath path = arcPath(w, target, clockwise);
                used |= w.present & kArcWordBits;
                sink_.feedArc(path, styleFor(position_, target, clockwise ? "G2" : "G3"), line);
                break;
            }
        }
        position_ = target;
    }

    if (codes.stop == 0 || codes.stop == 1) sink_.pause(line);
    if (codes.stop == 2 || codes.stop == 30) {
        sink_.endOfProgram(line);
        ended_ = true;
    }

    const std::uint32_t unused = w.present & ~used;
    if (unused != 0) {
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            if (unused & bitOf(letter))
                throw std::invalid_argument(std::string("nothing on this line uses the word ") +
                                            letter + formatGeneralNumber(w.get(letter)));
    }
} catch (const std::invalid_argument& error) {
    throw ProgramError(line, error.what());
}

ArcPath GCodeInterpreter::arcPath(const GCodeLine& w, const AxisVector& target,
                                  bool clockwise) const {
    // The plane's two axes in right-handed order and the helix axis.
    int a = kAxisX, b = kAxisY, n = kAxisZ;
    if (plane_ == 18) a = kAxisZ, b = kAxisX, n = kAxisY;
    if (plane_ == 19) a = kAxisY, b = kAxisZ, n = kAxisX;
    const std::string planeName = gName(plane_ * 10);
    if (w.has(kOffsetLetters[n]))
        throw std::invalid_argument(std::string(1, kOffsetLetters[n]) +
                                    " is not an arc centre offset in the plane of " + planeName);
    if (target[kAxisA] != position_[kAxisA])
        throw std::invalid_argument("A cannot move during an arc");

    const bool offsets = w.has(kOffsetLetters[a]) || w.has(kOffsetLetters[b]);
    const bool radiusForm = w.has('R');
    if (offsets && radiusForm)
        throw std::invalid_argument("an arc takes either R or I/J/K centre offsets, not both");
    if (!offsets && !radiusForm)
        throw std::invalid_argument("G2/G3 needs the centre (I, J, K) or the radius (R)");

    const double sa = position_[a], sb = position_[b];
    const double ea = target[a], eb = target[b];
    const double chord = std::hypot(ea - sa, eb - sb);
    const double tolerance = lengthTolerance();
    double ca = 0, cb = 0;
    if (offsets) {
        auto offsetOf = [&](int axis) {
            const char letter = kOffsetLetters[axis];
            if (arcCentresAbsolute_) {
                if (!w.has(letter))
                    throw std::invalid_argument(std::string("with G90.1 the arc needs both centre "
                                                            "coordinates; ") +
                                                letter + " is missing");
                return toMachineLength(w.get(letter)) + offset_[axis];
            }
            return position_[axis] + (w.has(letter) ? toMachineLength(w.get(letter)) : 0.0);
        };
        ca = offsetOf(a);
        cb = offsetOf(b);
    } else {
        const double radius = toMachineLength(w.get('R'));
        if (chord < 1e-9)
            throw std::invalid_argument(
                "an R arc cannot be a full circle; give its centre with I, J, K");
        const double half = chord / 2;
        double h = 0;
        if (std::fabs(radius) >= half) {
            h = std::sqrt(radius * radius - half * half);
        } else if (std::fabs(radius) < half - tolerance) {
            throw std::invalid_argument("radius R" + formatGeneralNumber(w.get('R')) +
                                        " is too small to reach the end point");
        }
        // The centre lies left of the chord for a counterclockwise arc of at most half a turn.
        const double sign = (clockwise ? -1.0 : 1.0) * (radius > 0 ? 1.0 : -1.0);
        ca = (sa + ea) / 2 - sign * h * (eb - sb) / chord;
        cb = (sb + eb) / 2 + sign * h * (ea - sa) / chord;
    }

    const double r0 = std::hypot(sa - ca, sb - cb);
    const double r1 = std::hypot(ea - ca, eb - cb);
    if (r0 < 1e-9) throw std::invalid_argument("the arc's start point is its centre");
    if (std::fabs(r1 - r0) > std::fmax(tolerance, 0.001 * r0))
        throw std::invalid_argument("the arc's end point is not on its circle: radius " +
                                    formatFourDecimals(toProgramLength(r0)) + " at the start, " +
                                    formatFourDecimals(toProgramLength(r1)) + " at the end");

    constexpr double kTurn = 2 * std::numbers::pi;
    double sweep = kTurn;
    if (chord >= 1e-9) {
        const double angle0 = std::atan2(sb - cb, sa - ca);
        const double angle1 = std::atan2(eb - cb, ea - ca);
        sweep = std::fmod(clockwise ? angle0 - angle1 : angle1 - angle0, kTurn);
        if (sweep <= 0) sweep += kTurn;
    }

    ArcPath path;
    path.start = position_;
    path.end = target;
    path.center[a] = ca;
    path.center[b] = cb;
    path.center[n] = position_[n];
    path.e1[a] = (sa - ca) / r0;
    path.e1[b] = (sb - cb) / r0;
    const double turn = clockwise ? -1.0 : 1.0;
    path.e2[a] = -turn * path.e1[b];
    path.e2[b] = turn * path.e1[a];
    path.n[n] = 1;
    path.radiusStart = r0;
    path.radiusEnd = r1;
    path.sweep = sweep;
    path.rise = target[n] - position_[n];
    const double reach = std::fmax(r0, r1);
    for (double offset : {-reach, reach}) {
        checkInRange(a, ca + offset);
        checkInRange(b, cb + offset);
    }
    return path;
}

}  // namespace vantor
