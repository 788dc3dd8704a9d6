/*
 * Turns each parsed G-code line into calls on the motion sink: rapids, feed lines and arcs,
 * machine moves, dwells, and spindle, coolant, tool and output events. interpretLine parses the
 * text into the reused words_ buffer and hands each line with words to execute, which sorts its G
 * and M codes into modal groups, applies the setting words and modes in a fixed order, performs at
 * most one motion and refuses any word nothing used. State carried from line to line includes
 * position_ and offset_ in machine units, the unit conversion, the distance modes, the plane, the
 * motion mode, the feed, the tool and the axes whose work position is unknown after G28 or G53.
 * Every invalid_argument raised while a line runs reaches the caller as a ProgramError carrying
 * that line's number.
 */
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
// Indexed by axis number (X, Y, Z): arcPath looks up the normal axis's letter to refuse it and the
// two plane axes' letters to read the centre.
constexpr char kOffsetLetters[] = {'I', 'J', 'K'};
// One bit per letter, bit k for the letter 'A' + k as bitOf gives it, so the masks can be tested
// against GCodeLine::present; here A is the rotary axis word.
constexpr std::uint32_t kAxisWordBits =
    (1u << ('X' - 'A')) | (1u << ('Y' - 'A')) | (1u << ('Z' - 'A')) | (1u << ('A' - 'A'));
constexpr std::uint32_t kArcWordBits =
    (1u << ('I' - 'A')) | (1u << ('J' - 'A')) | (1u << ('K' - 'A')) | (1u << ('R' - 'A'));

// Valid only for the letters 'A' to 'Z': 'F' gives bit 5, 'N' bit 13.
std::uint32_t bitOf(char letter) {
    return 1u << (letter - 'A');
}

std::uint8_t axisBit(int axis) {
    return static_cast<std::uint8_t>(1u << axis);
}

// Codes are held times ten so a decimal subcode fits in an int: 921 prints as "G92.1", 280 as
// "G28", 0 as "G0".
std::string gName(int code) {
    std::string name = "G" + std::to_string(code / 10);
    if (code % 10 != 0) name += "." + std::to_string(code % 10);
    return name;
}

// The same six cycle codes that classify puts in the motion group; execute keeps drillWords_
// across lines only while the new motion code is one of these.
bool isDrillCycle(int code) {
    switch (code) {
        case 730:
        case 810:
        case 820:
        case 830:
        case 850:
        case 890:
            return true;
        default:
            return false;
    }
}

// Why a code the posts write is refused: what it asks of the machine, and what to do instead.
std::string refusedG(int code) {
    const std::string name = gName(code);
    // Only classify calls this, for a G code it has no group for; codes sharing one explanation
    // share one case, and any other code gets the plain "unsupported" message.
    switch (code) {
        case 100:
            return name +
                   " (setting offsets or tool data from the program) is not supported: the " +
                   "work offsets and tool lengths are set at the machine";
        case 281:
            return name + " (storing the reference position) is not supported: the reference is " +
                   "where homing finds the switch";
        case 300:
            return name + " (the second reference position) is not supported: this machine has " +
                   "one reference position, the homed one; use G28";
        case 382:
        case 383:
        case 384:
        case 385:
            return name + " (probing) is not supported in a program: probing belongs to the scan";
        case 410:
        case 411:
        case 420:
        case 421:
            return name + " (cutter radius compensation) is not supported: the machine cuts the " +
                   "path as programmed; have the CAM system write the compensated path";
        case 431:
            return name + " (a tool length given in the program) is not supported: the tool " +
                   "change applies the length from the tool table";
        case 550:
        case 560:
        case 570:
        case 580:
        case 590:
        case 591:
        case 592:
        case 593:
            return name + " (another work coordinate system) is not supported: this machine " +
                   "has one work origin, G54, the one set by Zero or by the work offsets made " +
                   "active in Setup; set it there and use G54";
        case 740:
        case 760:
        case 840:
        case 860:
        case 870:
        case 880:
            return name + " (a cycle that reverses, stops or orients the spindle) is not " +
                   "supported: the spindle turns one way only; the drilling cycles are G73, G81, " +
                   "G82, G83, G85 and G89";
        case 930:
        case 950:
            return name + " (inverse time or per-revolution feed) is not supported: feeds are " +
                   "per minute (G94)";
        default:
            return "unsupported G-code " + name;
    }
}

}  // namespace

// One slot per modal group for the current line: G codes times ten (170 for G17), M codes as their
// plain number, and -1 when the line names none of the group. classify fills it and execute reads
// it; M6 has no alternatives, so a flag suffices.
struct GCodeInterpreter::Codes {
    int motion = -1;
    int nonModal = -1;
    int plane = -1;
    int units = -1;
    int distance = -1;
    int arcDistance = -1;
    int path = -1;
    int toolLength = -1;
    int retract = -1;
    int stop = -1;
    int spindle = -1;
    int coolant = -1;  // 9 off; 7 or 8 on
    int sync = -1;
    bool toolChange = false;
};

// tolerance_ starts at the default corner tolerance in machine units, the same value a later G64
// without P restores.
GCodeInterpreter::GCodeInterpreter(const MachineSettings& settings, MotionSink& sink)
    : settings_(settings), sink_(sink), tolerance_(lengthTolerance()) {}

// 0.0005 inch, or 0.0127 mm on a metric machine; a machine whose units are not set is taken to be
// in inches.
double GCodeInterpreter::lengthTolerance() const {
    return settings_.metricUnits.value_or(false) ? kSmallLengthInches * kMillimetresPerInch
                                                 : kSmallLengthInches;
}

// Once ended_ is set by M2, M30 or a closing "%", every later line is ignored; parse errors get
// the line number here, execute wraps its own.
void GCodeInterpreter::interpretLine(std::string_view text, long line) {
    if (ended_) return;
    try {
        parseGCodeLine(text, words_);
    } catch (const std::invalid_argument& error) {
        throw ProgramError(line, error.what());
    }
    // Deleted blocks are dropped before they count as content, so a "%" after only deleted lines
    // is still the opening one.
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
    // A line with no words does not count as content either, so a leading "%" after such lines
    // still marks the start.
    if (words_.empty()) return;
    contentSeen_ = true;
    execute(words_, line);
}

// Emits the end of the program only if M2, M30 or a second "%" has not, so the sink sees exactly
// one end.
void GCodeInterpreter::endOfFile(long line) {
    if (ended_) return;
    sink_.endOfProgram(line);
    ended_ = true;
}

// Two codes of one modal group on a line are refused, e.g. "G0 G1" fails with "G0 and G1 cannot
// stand on one line"; G40, G54 and G94 are accepted and ignored.
GCodeInterpreter::Codes GCodeInterpreter::classify(const GCodeLine& w) const {
    Codes codes;
    for (int i = 0; i < w.gCount; ++i) {
        const int g = w.gCodes[static_cast<std::size_t>(i)];
        int* group = nullptr;
        switch (g) {
            case 0:
            case 10:
            case 20:
            case 30:
            case 730:
            case 800:
            case 810:
            case 820:
            case 830:
            case 850:
            case 890:
                group = &codes.motion;
                break;
            case 40:
            case 280:
            case 530:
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
            case 430:
            case 490:
                group = &codes.toolLength;
                break;
            case 980:
            case 990:
                group = &codes.retract;
                break;
            case 400:
            case 540:
            case 940:
                continue;  // the state this machine is in
            default:
                throw std::invalid_argument(refusedG(g));
        }
        if (*group >= 0)
            throw std::invalid_argument(gName(*group) + " and " + gName(g) +
                                        " cannot stand on one line");
        *group = g;
    }
    for (int i = 0; i < w.mCount; ++i) {
        const int m = w.mCodes[static_cast<std::size_t>(i)];
        auto name = [m] { return "M" + std::to_string(m); };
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
                // M7 and M8 may stand together, the later one kept, and a repeated M9 passes, but
                // M9 beside M7 or M8 is refused: with M7 already seen, M9 gives "M9 and M7 cannot
                // stand on one line".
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
            case 98:
            case 99:
                throw std::invalid_argument(name() +
                                            " (subprograms) is not supported: the program must "
                                            "be written out in full");
            default:
                throw std::invalid_argument("unsupported M-code " + name());
        }
        if (*group >= 0)
            throw std::invalid_argument("M" + std::to_string(*group) + " and " + name() +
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

// The inverse of toMachineLength, used to quote positions back in the program's units in error
// messages.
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

// A counts as a length unless the machine reports it rotary, in which case its value passes
// unconverted.
double GCodeInterpreter::toMachine(int axis, double programValue) const {
    return (axis == kAxisA && settings_.rotaryA) ? programValue : toMachineLength(programValue);
}

// The coordinate times the axis's programAxisScale must stay within plus or minus 2e9 counts; with
// a scale of 10000, a coordinate of 250000 gives 2.5e9 and is refused. The negated comparison also
// refuses a NaN.
void GCodeInterpreter::checkInRange(int axis, double coordinate) const {
    const double counts = settings_.programAxisScale[static_cast<std::size_t>(axis)] * coordinate;
    if (!(std::fabs(counts) <= kMaxCounts))
        throw std::invalid_argument(std::string(1, kAxisLetters[axis]) + " position " +
                                    formatGeneralNumber(axis == kAxisA && settings_.rotaryA
                                                            ? coordinate
                                                            : toProgramLength(coordinate)) +
                                    " lies beyond the range of the axis' encoder counts");
}

// Returns machine units per second. With overrideSpeeds the machine's cutSpeed replaces F;
// otherwise an F must have been given, and it is converted to machine units unless the move turns
// only a rotary A. G20 F10 on a metric machine gives 254 per minute, 4.23 per second, when
// rapidSpeed is higher.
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

// Pairs the feed with the exact-stop mode and corner tolerance last set by G61 or G64.
FeedStyle GCodeInterpreter::styleFor(const AxisVector& from, const AxisVector& to,
                                     const char* code) const {
    return {feedFor(from, to, code), exactStop_, tolerance_};
}

// Order matters: F, S and T come before M6 so "T3 M6" loads tool 3, and before motion so "G1 X1
// F100" cuts at 100; plane, units and distance modes are set before the motion reads them; stops
// run after it, so "G0 X0 M30" moves first. used collects each word some code consumed, starting
// with N.
void GCodeInterpreter::execute(const GCodeLine& w, long line) try {
    const Codes codes = classify(w);
    checkWordLetters(w);  // after the codes: an unknown code is the culprit for its words
    std::uint32_t used = bitOf('N');
    bool pClaimed = false;
    // P may serve one code per line: "M62 G4 P1" fails, since M62 claims P before G4 asks for it.
    auto claimP = [&](const std::string& by) {
        if (!w.has('P')) throw std::invalid_argument(by + " needs a P word");
        if (pClaimed)
            throw std::invalid_argument("the P word cannot serve both " + by +
                                        " and another code on one line");
        pClaimed = true;
        used |= bitOf('P');
        return w.get('P');
    };

    if (w.has('F')) {
        // The negated test also refuses a NaN along with 0 and negatives.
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
        // T must be a whole number from 0 to 100; it only selects the tool, and M6 on this or a
        // later line loads it.
        if (t != std::floor(t) || t < 0 || t > kLastTool)
            throw std::invalid_argument("tool number T" + formatGeneralNumber(t) +
                                        " is not a tool of the table (0 to 100)");
        selectedTool_ = static_cast<int>(t);
        used |= bitOf('T');
    }
    if (codes.toolChange) {
        if (!selectedTool_) throw std::invalid_argument("M6 needs a tool number: no T word yet");
        sink_.toolChange(*selectedTool_, line);
        loadedTool_ = selectedTool_;
    }
    // M3 and M4 both switch the spindle on; only M5 stops it, and no direction reaches the sink.
    if (codes.spindle >= 0) sink_.spindle(codes.spindle != 5, line);
    if (codes.coolant >= 0) sink_.coolant(codes.coolant != 9, line);
    if (codes.sync >= 0) {
        const double p = claimP(codes.sync == 62 ? "M62" : "M63");
        // P names output 1 to 8; M62 switches it on, M63 off.
        if (p != std::floor(p) || p < 1 || p > 8)
            throw std::invalid_argument("M62/M63 switch outputs P1 to P8, not P" +
                                        formatGeneralNumber(p));
        sink_.synchronizedOutput(static_cast<int>(p), codes.sync == 62, line);
    }
    auto dwellOf = [&](const std::string& code) {
        const double seconds = claimP(code);
        if (seconds < 0 || seconds > kMaxDwellSeconds)
            throw std::invalid_argument("the dwell " + code + " P" + formatGeneralNumber(seconds) +
                                        " must lie between 0 and 86400 seconds");
        return seconds;
    };
    if (codes.nonModal == 40) sink_.dwell(dwellOf("G4"), line);
    // plane_ keeps 17, 18 or 19; planeAxes maps it to axes.
    if (codes.plane >= 0) plane_ = codes.plane / 10;
    if (codes.units >= 0) {
        if (!settings_.metricUnits)
            throw std::invalid_argument(
                gName(codes.units) +
                " needs the machine's units, and ziridiv.cfg does not say them");
        const bool programMetric = codes.units == 210;
        // G21 on an inch machine gives MillimetresToInches, G20 on a metric one
        // InchesToMillimetres, a match no conversion.
        units_ = programMetric == *settings_.metricUnits ? UnitConversion::None
                 : programMetric                         ? UnitConversion::MillimetresToInches
                                                         : UnitConversion::InchesToMillimetres;
    }
    // G43 only has its H checked against the tool, and H counts as used only when present; G49
    // does nothing.
    if (codes.toolLength == 430) {
        checkToolLength(w);
        used |= w.present & bitOf('H');
    }
    // G61 and G61.1 set exact stop; G64 clears it and resets the tolerance to the default, or to P
    // converted to machine units.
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
    // G98 makes drill retract to the start level or R, whichever is higher; G99 to R.
    if (codes.retract >= 0) retractToStart_ = codes.retract == 980;

    // Axis words the machine lacks are refused even when a non-motion code such as G92 would
    // consume them.
    const std::uint32_t axisWords = w.present & kAxisWordBits;
    std::uint8_t namedAxes = 0;
    for (int axis = 0; axis < kAxisCount; ++axis) {
        if ((axisWords & bitOf(kAxisLetters[axis])) == 0) continue;
        if (!settings_.axisPresent(axis))
            throw std::invalid_argument(std::string("this machine has no ") + kAxisLetters[axis] +
                                        " axis");
        namedAxes |= axisBit(axis);
    }

    // G92.1 clears every offset. G92 sets each named axis's offset so the current position reads
    // as the given value: at machine X10, "G92 X2" makes the offset 8, and a later absolute X2
    // goes to machine 10. Unnamed axes keep their offset.
    if (codes.nonModal == 920 || codes.nonModal == 921) {
        if (codes.nonModal == 921) {
            offset_ = {};
        } else {
            if (axisWords == 0) throw std::invalid_argument("G92 needs at least one axis word");
            requirePlaced(namedAxes, "G92");
            for (int axis = 0; axis < kAxisCount; ++axis) {
                const char letter = kAxisLetters[axis];
                if (w.has(letter)) offset_[axis] = position_[axis] - toMachine(axis, w.get(letter));
            }
            used |= axisWords;
        }
    }
    // G28 consumes the axis words, so they do not also drive a motion.
    if (codes.nonModal == 280) {
        goHome(w, axisWords, line);
        used |= axisWords;
    }

    if (codes.motion >= 0) {
        // Any non-cycle motion code drops the remembered R, bottom, Q and P; after G80 axis words
        // are refused until G0 to G3.
        if (!isDrillCycle(codes.motion)) drillWords_ = {};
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
            case 800:
                motion_ = Motion::None;
                break;
            default:
                motion_ = Motion::Drill;
                drillCode_ = codes.motion;
                break;
        }
    }
    // Runs after the motion mode is set, so "G53 G0 Z0" passes even when G0 first appears on this
    // line.
    if (codes.nonModal == 530) {
        moveInMachineCoordinates(w, axisWords, line);
        used |= axisWords;
    }
    const bool arc = motion_ == Motion::ArcClockwise || motion_ == Motion::ArcCounterClockwise;
    // Only axis words not already consumed by G92, G28 or G53 count, so those lines make no second
    // move.
    const bool axesForMotion = (axisWords & ~used) != 0;
    const bool arcWords = (w.present & kArcWordBits) != 0;
    // In a cycle mode only a line with axis words drills; on one without, a lone R or Q is
    // reported unused. Q counts as used only for G73 and G83, and P is claimed only for G82 and
    // G89.
    if (motion_ == Motion::Drill && axesForMotion) {
        std::optional<double> dwellWord;
        if ((drillCode_ == 820 || drillCode_ == 890) && w.has('P'))
            dwellWord = dwellOf(gName(drillCode_));
        drill(w, dwellWord, line);
        const bool pecks = drillCode_ == 730 || drillCode_ == 830;
        used |= axisWords | (w.present & (bitOf('R') | bitOf('L') | (pecks ? bitOf('Q') : 0)));
    } else if (axesForMotion || (arc && arcWords)) {
        if (motion_ == Motion::None)
            throw std::invalid_argument("axis words need a motion mode (G0, G1, G2 or G3)");
        // Axes not named keep their current position; named ones are absolute plus offset or
        // incremental from here.
        AxisVector target = position_;
        for (int axis = 0; axis < kAxisCount; ++axis) {
            const char letter = kAxisLetters[axis];
            if (!w.has(letter)) continue;
            const double value = toMachine(axis, w.get(letter));
            target[axis] = absolute_ ? value + offset_[axis] : position_[axis] + value;
            checkInRange(axis, target[axis]);
        }
        used |= axisWords;
        switch (motion_) {
            case Motion::Rapid:
                // An absolute rapid establishes the work position of the axes it names; an
                // incremental one needs it already known.
                if (!absolute_) requirePlaced(namedAxes, "an incremental G0");
                if (namedAxes != 0) sink_.rapid(position_, target, namedAxes, line);
                unplaced_ &= static_cast<std::uint8_t>(~namedAxes);
                break;
            case Motion::Linear:
                requirePlaced(namedAxes, "G1");
                // A zero-length G1 emits nothing, though it still needs its axes placed.
                if (target != position_)
                    sink_.feedLine(position_, target, styleFor(position_, target, "G1"), line);
                break;
            default: {
                const bool clockwise = motion_ == Motion::ArcClockwise;
                const PlaneAxes p = planeAxes();
                // Both plane axes must be placed as well, since the centre is built from the start
                // point in the plane.
                requirePlaced(namedAxes | axisBit(p.a) | axisBit(p.b), clockwise ? "G2" : "G3");
                const ArcPath path = arcPath(w, target, clockwise);
                used |= w.present & kArcWordBits;
                sink_.feedArc(path, styleFor(position_, target, clockwise ? "G2" : "G3"), line);
                break;
            }
        }
        // Set after every motion branch, so the next line starts from this target.
        position_ = target;
    }

    // M0 and M1 both pause; M2 and M30 end the program and set ended_, so interpretLine ignores
    // every later line.
    if (codes.stop == 0 || codes.stop == 1) sink_.pause(line);
    if (codes.stop == 2 || codes.stop == 30) {
        sink_.endOfProgram(line);
        ended_ = true;
    }

    // Reports the first unused letter in alphabetical order: "G0 X1 Q2" fails on Q2.
    const std::uint32_t unused = w.present & ~used;
    if (unused != 0) {
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            if (unused & bitOf(letter))
                throw std::invalid_argument(std::string("nothing on this line uses the word ") +
                                            letter + formatGeneralNumber(w.get(letter)));
    }
} catch (const std::invalid_argument& error) {
    // The function-try-block gives every refusal in execute and the methods it calls the line
    // number.
    throw ProgramError(line, error.what());
}

// Returns the two plane axes in order and the normal; G18 takes Z then X, so its counterclockwise
// sense runs from Z towards X. Any plane other than 18 or 19 is XY.
GCodeInterpreter::PlaneAxes GCodeInterpreter::planeAxes() const {
    if (plane_ == 18) return {kAxisZ, kAxisX, kAxisY};
    if (plane_ == 19) return {kAxisY, kAxisZ, kAxisX};
    return {kAxisX, kAxisY, kAxisZ};
}

void GCodeInterpreter::checkToolLength(const GCodeLine& w) const {
    // The tool change applies the new tool's length, so G43 asks for nothing more; an H that
    // names another tool would ask for a length this machine does not apply.
    if (!w.has('H')) return;
    const double h = w.get('H');
    const std::string word = "G43 H" + formatGeneralNumber(h);
    // The loaded tool wins over a merely selected one: after "T5 M6", "G43 H5" passes and "G43 H4"
    // is refused.
    const std::optional<int> tool = loadedTool_ ? loadedTool_ : selectedTool_;
    if (!tool)
        throw std::invalid_argument(word +
                                    " names a tool's length, but the program has selected no "
                                    "tool (T) yet");
    if (h != *tool)
        throw std::invalid_argument(word + ": the tool in the spindle is T" +
                                    std::to_string(*tool) +
                                    "; this machine applies a tool's length at its tool change, so "
                                    "H must name that tool");
}

// Names the lowest-numbered axis of axes that is also in unplaced_, with the line that sent it to
// a machine position; it expects at least one such axis.
void GCodeInterpreter::refuseUnplaced(std::uint8_t axes, std::string_view what) const {
    const std::uint8_t unknown = axes & unplaced_;
    int axis = 0;
    while ((unknown & axisBit(axis)) == 0)
        ++axis;
    throw std::invalid_argument(
        std::string(what) + " needs the work position of " + kAxisLetters[axis] +
        ", which is not known after the move to a machine position on line " +
        std::to_string(unplacedBy_[static_cast<std::size_t>(axis)]) + "; give it with G0 in " +
        "absolute coordinates (G90) first");
}

// Marks the axes' work positions unknown and remembers the line per axis for refuseUnplaced's
// message.
void GCodeInterpreter::sentToMachinePosition(std::uint8_t axes, long line) {
    unplaced_ |= axes;
    for (int axis = 0; axis < kAxisCount; ++axis)
        if (axes & axisBit(axis)) unplacedBy_[static_cast<std::size_t>(axis)] = line;
}

void GCodeInterpreter::goHome(const GCodeLine& w, std::uint32_t axisWords, long line) {
    // G28 goes through the point its words give (absolute or incremental as in force; posts
    // write "G28 G91 Z0": straight up from here) to the reference, the homed position.
    AxisVector through = position_;
    // named holds the axes sent to the reference; moving those that first go through a point. "G91
    // Z0" names Z without moving it first.
    std::uint8_t named = 0;
    std::uint8_t moving = 0;
    for (int axis = 0; axis < kAxisCount; ++axis) {
        const char letter = kAxisLetters[axis];
        if (!w.has(letter)) continue;
        named |= axisBit(axis);
        const double value = toMachine(axis, w.get(letter));
        if (absolute_) {
            through[axis] = value + offset_[axis];
            moving |= axisBit(axis);
        } else if (value != 0) {
            requirePlaced(axisBit(axis), "G28 through an incremental point");
            through[axis] = position_[axis] + value;
            moving |= axisBit(axis);
        }
        checkInRange(axis, through[axis]);
    }
    // A bare G28 homes every axis the machine has.
    if (axisWords == 0) {
        for (int axis = 0; axis < kAxisCount; ++axis)
            if (settings_.axisPresent(axis)) named |= axisBit(axis);
    }
    if (moving != 0) {
        sink_.rapid(position_, through, moving, line);
        position_ = through;
        unplaced_ &= static_cast<std::uint8_t>(~moving);
    }
    // The reference is the all-zero machine position; position_ is left as it was, and the named
    // axes stay unknown until an absolute G0 gives them again.
    sink_.machineMove(named, AxisVector{}, line);
    sentToMachinePosition(named, line);
}

void GCodeInterpreter::moveInMachineCoordinates(const GCodeLine& w, std::uint32_t axisWords,
                                                long line) {
    // G53 is allowed only with G0 in G90; position_ is not updated, and the named axes become
    // unplaced.
    if (motion_ != Motion::Rapid)
        throw std::invalid_argument(
            "G53 moves only at the rapid speed here (G53 G0): a feed or a cycle in machine "
            "coordinates would start from a point the program does not know");
    if (!absolute_)
        throw std::invalid_argument(
            "G53 takes absolute machine coordinates; it cannot stand "
            "in G91");
    if (axisWords == 0) throw std::invalid_argument("G53 needs at least one axis word");
    AxisVector target{};
    std::uint8_t named = 0;
    for (int axis = 0; axis < kAxisCount; ++axis) {
        const char letter = kAxisLetters[axis];
        if (!w.has(letter)) continue;
        named |= axisBit(axis);
        target[axis] = toMachine(axis, w.get(letter));  // no G92 shift: that is a work offset
        checkInRange(axis, target[axis]);
    }
    sink_.machineMove(named, target, line);
    sentToMachinePosition(named, line);
}

ArcPath GCodeInterpreter::arcPath(const GCodeLine& w, const AxisVector& target,
                                  bool clockwise) const {
    const PlaneAxes plane = planeAxes();
    const int a = plane.a, b = plane.b, n = plane.n;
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
    // Incremental centres default a missing I/J/K to 0 from the start point; with G90.1 both are
    // required and shifted by offset_ like any absolute position.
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
        // h is the distance from the chord's midpoint to the centre: chord 10, R13 gives half 5
        // and h 12. A radius short of half the chord by no more than the tolerance gives h 0, the
        // centre on the midpoint.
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
        // G3 from (0,0) to (10,0) with R13: sign +1, so the centre is (5 - 12*0/10, 0 + 12*10/10)
        // = (5,12), left of the chord. A negative R flips sign and picks the longer arc.
        ca = (sa + ea) / 2 - sign * h * (eb - sb) / chord;
        cb = (sb + eb) / 2 + sign * h * (ea - sa) / chord;
    }

    const double r0 = std::hypot(sa - ca, sb - cb);
    const double r1 = std::hypot(ea - ca, eb - cb);
    if (r0 < 1e-9) throw std::invalid_argument("the arc's start point is its centre");
    // The end radius may differ from the start radius by the larger of the tolerance and 0.1% of
    // the start radius.
    if (std::fabs(r1 - r0) > std::fmax(tolerance, 0.001 * r0))
        throw std::invalid_argument("the arc's end point is not on its circle: radius " +
                                    formatFourDecimals(toProgramLength(r0)) + " at the start, " +
                                    formatFourDecimals(toProgramLength(r1)) + " at the end");

    // A zero chord is a full turn; otherwise the angle is measured in the direction of travel and
    // lies in (0, 2π]: from angle 0 to π/2, G3 sweeps π/2 and G2 3π/2.
    constexpr double kTurn = 2 * std::numbers::pi;
    double sweep = kTurn;
    if (chord >= 1e-9) {
        const double angle0 = std::atan2(sb - cb, sa - ca);
        const double angle1 = std::atan2(eb - cb, ea - ca);
        sweep = std::fmod(clockwise ? angle0 - angle1 : angle1 - angle0, kTurn);
        if (sweep <= 0) sweep += kTurn;
    }

    // e1 points from the centre to the start and e2 a quarter turn along the travel, so G3 in G17
    // with e1 (1,0) gives e2 (0,1); rise is the helical travel along the normal.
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
    // Checks the square around the circle using the larger radius, since the arc may reach any
    // side of it.
    const double reach = std::fmax(r0, r1);
    for (double offset : {-reach, reach}) {
        checkInRange(a, ca + offset);
        checkInRange(b, cb + offset);
    }
    return path;
}

}  // namespace vantor
