/*
 * Checks the G-code interpreter by running small programs through it and comparing, as strings,
 * the calls it makes on a recording sink with expectations worked out by hand. interpret splits
 * the text on newlines, numbers the lines from 1, passes each to interpretLine and then calls
 * endOfFile; a ProgramError anywhere turns the whole result into one "error: ..." entry. The arc
 * and plane tests read the recorded arc geometry from the sink instead of the strings. Each test
 * is a table of cases run through the same helper, with the case's text printed when it fails.
 */
#include "preprocessor/gcode_interpreter.h"

#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "preprocessor/preprocess_errors.h"
#include "tests/preprocessor/recording_sink.h"

namespace vantor {
namespace {

using test::RecordingSink;
constexpr double kPi = std::numbers::pi;

// A machine in inches whose axis scales differ in size and sign and whose fourth scale is 0.
// Speeds are per minute: a feed above the rapid speed of 200 is cut to 200, and the cut speed of
// 100 replaces F only when overrideSpeeds is set.
MachineSettings inchSettings() {
    MachineSettings s;
    // A zero scale means the machine lacks that axis, as the "no A axis" refusals and the Z-less
    // drilling case below show.
    s.programAxisScale = {10160, -5080, -20320, 0};
    s.rapidSpeed = 200;
    s.cutSpeed = 100;
    s.plungeSpeed = 30;
    s.cutAccel = 10;
    s.rapidAccel = 20;
    s.metricUnits = false;
    return s;
}

// Interprets a whole program; the calls, or "error: <message>".
std::vector<std::string> interpret(const std::string& program, const MachineSettings& settings,
                                   RecordingSink* keep = nullptr) {
    // A caller that passes its own sink can read the arcs from it afterwards; otherwise a local
    // sink is used and dropped.
    RecordingSink local;
    RecordingSink& sink = keep != nullptr ? *keep : local;
    GCodeInterpreter interpreter(settings, sink);
    std::istringstream in(program);
    long number = 0;
    try {
        for (std::string line; std::getline(in, line);)
            interpreter.interpretLine(line, ++number);
        interpreter.endOfFile(number);
    } catch (const ProgramError& error) {
        // Everything recorded before the error is dropped, so a refused program yields exactly one
        // entry and tests can require the size to be 1.
        return {std::string("error: ") + error.what()};
    }
    return sink.calls;
}

using Calls = std::vector<std::string>;

// The same machine with millimetre units; speeds, scales and accelerations are left unchanged.
MachineSettings metricSettings() {
    MachineSettings s = inchSettings();
    s.metricUnits = true;
    return s;
}

// A program, the calls it makes, and the machine it is interpreted for.
struct ProgramCase {
    const char* what;
    const char* program;
    Calls calls;
    // Defaults to the inch machine, so most cases give only a description, a program and the
    // calls.
    MachineSettings settings = inchSettings();
};

TEST(GCodeInterpreter, MotionModesUnitsAndCoordinates) {
    // The millimetre machine gets a rapid speed of 5000 because its G20 case converts F10 to F254,
    // which the inch machine's rapid speed of 200 would cap.
    MachineSettings metric = inchSettings();
    metric.metricUnits = true;
    metric.rapidSpeed = 5000;
    MachineSettings overriding = inchSettings();
    // With overrideSpeeds every feed move runs at the cut speed of 100 whatever F says.
    overriding.overrideSpeeds = true;
    struct Case {
        const char* what;
        const char* program;
        MachineSettings settings;
        Calls calls;
    };
    // In the records, which= marks the axes named on the line as bits, X 1, Y 2 and Z 4: "G0 X1
    // Y2" gives 3 and "Z0.5" gives 4. Units convert positions and feeds alike: G21 X25.4 F254 on
    // the inch machine becomes X1 F10. G92 X0 at X5 makes that place zero, so the next G0 X1 goes
    // to 6 until G92.1 drops the shift. Positions are absolute in the records even under G91, and
    // a feed move to where the tool is records nothing.
    const Case cases[] = {
        {"rapids name their axes",
         "G0 X1 Y2\nZ0.5",
         inchSettings(),
         {"rapid 1,2,0,0 which=3", "rapid 1,2,0.5,0 which=4", "end line 2"}},
        {"millimetres on an inch machine",
         "G21 G1 X25.4 F254",
         inchSettings(),
         {"line 1,0,0,0 F10", "end line 1"}},
        {"inches on a millimetre machine",
         "G20 G1 X1 F10",
         metric,
         {"line 25.4,0,0,0 F254", "end line 1"}},
        {"incremental moves",
         "G91 G1 X1 F60\nX1\nY-1\nG90 X0",
         inchSettings(),
         {"line 1,0,0,0 F60", "line 2,0,0,0 F60", "line 2,-1,0,0 F60", "line 0,-1,0,0 F60",
          "end line 4"}},
        {"G92 shifts the coordinates, G92.1 drops the shift",
         "G0 X5\nG92 X0\nG0 X1\nG92.1\nG0 X1",
         inchSettings(),
         {"rapid 5,0,0,0 which=1", "rapid 6,0,0,0 which=1", "rapid 1,0,0,0 which=1", "end line 5"}},
        {"the configured cut speed overrides F",
         "G1 X1 F10\nG1 X2",
         overriding,
         {"line 1,0,0,0 F100", "line 2,0,0,0 F100", "end line 2"}},
        {"no feed runs faster than the rapids",
         "G1 X1 F1000",
         inchSettings(),
         {"line 1,0,0,0 F200", "end line 1"}},
        {"a move to where the tool is moves nothing",
         "G1 X0 F10\nG0 X0",
         inchSettings(),
         {"rapid 0,0,0,0 which=1", "end line 2"}},
        {"machine functions in their order on a line",
         "T3 M6\nM3 S12000\nM8\nM9 M5\nM0\nM1",
         inchSettings(),
         {"tool 3", "S12000", "spindle on", "coolant on", "spindle off", "coolant off", "pause",
          "pause", "end line 6"}},
        {"dwell and synchronized outputs",
         "G4 P1.5\nM62 P3\nM63 P3",
         inchSettings(),
         {"dwell 1.5", "sync on 3 line 2", "sync off 3 line 3", "end line 3"}},
        {"M2 ends the program; later lines are not read",
         "G0 X1\nM2\nG0 X2\nQQQ",
         inchSettings(),
         {"rapid 1,0,0,0 which=1", "end line 2"}},
        {"a closing % ends the program",
         "%\nG0 X1\n%\nG0 X2",
         inchSettings(),
         {"rapid 1,0,0,0 which=1", "end line 3"}},
        {"block delete skips the line",
         "/G0 X9\nG0 X1",
         inchSettings(),
         {"rapid 1,0,0,0 which=1", "end line 2"}},
        {"codes of the only state there is",
         "G17 G40 G49 G54 G80 G94 G90 G98",
         inchSettings(),
         {"end line 1"}},
        {"G80 ends the motion mode",
         "G1 X1 F10\nG80\nM30",
         inchSettings(),
         {"line 1,0,0,0 F10", "end line 3"}},
    };
    // The whole list must match, order included, so a missing or extra call fails the case, named
    // by its description.
    for (const Case& c : cases)
        EXPECT_EQ(interpret(c.program, c.settings), c.calls) << c.what;
}

TEST(GCodeInterpreter, ArcsFromCentresAndRadii) {
    struct Case {
        const char* what;
        const char* program;
        double cx, cy, sweep;
        double e2x, e2y;  // direction of travel at the start
    };
    const Case cases[] = {
        {"G3 with I J", "G0 X1 Y0\nG3 X0 Y1 I-1 J0 F60", 0, 0, kPi / 2, 0, 1},
        {"G2 with R", "G0 X1 Y0\nG2 X0 Y-1 R1 F60", 0, 0, kPi / 2, 0, -1},
        {"a negative R takes the long way", "G0 X1 Y0\nG3 X0 Y1 R-1 F60", 1, 1, 3 * kPi / 2, 1, 0},
        {"a full circle", "G0 X1 Y0\nG2 I-1 F60", 0, 0, 2 * kPi, 0, -1},
        {"absolute centres", "G90.1 G0 X3 Y2\nG3 X2 Y3 I2 J2 F60", 2, 2, kPi / 2, 0, 1},
        {"an end slightly off the circle is accepted", "G0 X1 Y0\nG3 X0 Y1.0003 I-1 J0 F60", 0, 0,
         kPi / 2, 0, 1},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        const Calls calls = interpret(c.program, inchSettings(), &sink);
        // If the line was refused there is no arc, and the first call, then the error text, is
        // printed with the case.
        ASSERT_EQ(sink.arcs.size(), 1u) << c.what << ": " << calls[0];
        const ArcPath& arc = sink.arcs[0];
        EXPECT_NEAR(arc.center[0], c.cx, 1e-12) << c.what;
        EXPECT_NEAR(arc.center[1], c.cy, 1e-12) << c.what;
        EXPECT_NEAR(arc.sweep, c.sweep, 1e-12) << c.what;
        EXPECT_NEAR(arc.e2[0], c.e2x, 1e-12) << c.what;
        EXPECT_NEAR(arc.e2[1], c.e2y, 1e-12) << c.what;
        // rise is the travel along the plane's normal, zero for these flat arcs.
        EXPECT_EQ(arc.rise, 0) << c.what;
    }
}

TEST(GCodeInterpreter, PlanesAndHelices) {
    RecordingSink sink;
    // G18 turns counterclockwise as seen from +Y: from +X a quarter turn goes to -Z.
    interpret("G18 G0 X1 Z0\nG3 X0 Z-1 I-1 K0 F60\nG17 G0 X1 Y0 Z0\nG2 X1 Y0 Z-0.5 I-1 J0",
              inchSettings(), &sink);
    // The second arc names X1 Y0 again, where it starts, so it is a full turn, and its Z change of
    // -0.5 becomes the rise of a helix. It has no F of its own: the F60 of the earlier arc is
    // still in force, or the line would be refused for lacking a feed. n is the normal of the
    // plane, +Y under G18 and +Z under G17.
    ASSERT_EQ(sink.arcs.size(), 2u);
    EXPECT_NEAR(sink.arcs[0].sweep, kPi / 2, 1e-12);
    EXPECT_NEAR(sink.arcs[0].e2[2], -1, 1e-12);
    EXPECT_EQ(sink.arcs[0].n[1], 1);
    EXPECT_NEAR(sink.arcs[1].sweep, 2 * kPi, 1e-12);
    EXPECT_EQ(sink.arcs[1].rise, -0.5);
    EXPECT_EQ(sink.arcs[1].n[2], 1);
}

TEST(GCodeInterpreter, BadLinesAreErrorsNamingTheLine) {
    // Clearing metricUnits leaves the machine's units unknown, so G20 cannot be converted and is
    // refused.
    MachineSettings unknownUnits = inchSettings();
    unknownUnits.metricUnits.reset();
    struct Case {
        const char* program;  // the bad line is always line 2
        const char* says;
        MachineSettings settings = inchSettings();
    };
    // The tool cases: G43 H1 is refused when no tool was ever named, H2 when T1 is in the spindle,
    // and T2 on the same line only preselects, so T1 is still loaded. S0555555555555555 is
    // reported without its leading zero. In the arc cases the start is the origin: G3 X2 Y0 I0.5
    // puts the centre at (0.5, 0), 0.5 from the start and 1.5 from the end; R1 cannot reach X3, a
    // chord longer than the diameter of 2; G3 R1 without an end would be a full circle, which R
    // cannot give.
    const Case cases[] = {
        {"G0 X0\nG43.1 Z1", "G43.1 (a tool length given in the program) is not supported"},
        {"G0 X0\nG43 H1", "G43 H1 names a tool's length, but the program has selected no tool"},
        {"T1 M6\nH2 G43", "G43 H2: the tool in the spindle is T1"},
        {"T1 M6\nT2 G43 H2", "the tool in the spindle is T1"},  // T2 only preselected
        {"G0 X0\nM98 P100 L2", "M98 (subprograms) is not supported"},
        {"G0 X0\nG1 X1 H1 F10", "nothing on this line uses the word H1"},
        {"G0 X0\nH1", "nothing on this line uses the word H1"},
        {"G0 X0\nG1 X1 D1 F10", "unsupported word \"D1\""},
        {"G0 X0\nG41 D1", "G41 (cutter radius compensation) is not supported"},
        {"G0 X0\nG42", "cutter radius compensation"},
        {"G0 X0\nG10 L2 P1 X0", "G10 (setting offsets or tool data from the program)"},
        {"G0 X0\nG30 G91 Z0",
         "G30 (the second reference position) is not supported: this "
         "machine has one reference position, the homed one; use G28"},
        {"G0 X0\nG55", "G55 (another work coordinate system) is not supported"},
        {"G0 X0\nG59.1", "another work coordinate system"},
        {"G0 X0\nG93 G1 X1 F2", "G93 (inverse time or per-revolution feed) is not supported"},
        {"G0 X0\nG38.2 Z-1 F10",
         "G38.2 (probing) is not supported in a program: probing "
         "belongs to the scan"},
        {"G0 X0\nG84 Z-1 R0.1 F10", "the spindle turns one way only"},
        {"G0 X0\nG5 X1 I1 J1 P1 Q1", "unsupported G-code G5"},
        {"G0 X0\nO100 SUB", "O-words"},
        {"G0 X0\n#1 = 2", "parameters and expressions"},
        {"G0 X0\nG0 X1e2", "the number after X is written with an exponent (\"1e2\")"},
        {"G0 X0\nM98 P100", "M98 (subprograms) is not supported"},
        {"G0 X0\nG0 G1 X1", "G0 and G1 cannot stand on one line"},
        {"G0 X0\nG90 G91", "G90 and G91 cannot stand on one line"},
        {"G0 X0\nM3 M5", "M3 and M5 cannot stand on one line"},
        {"G0 X0\nM8 M9", "cannot stand on one line"},
        {"F10\nX1", "axis words need a motion mode"},
        {"G0 X0\nG1 X1", "G1 needs a feed rate"},
        {"G0 X0\nG2 X1 Y1 I1", "G2 needs a feed rate"},
        {"G0 X0\nG1 X1 F0", "the feed rate F must be above 0"},
        {"G0 X0\nS-1", "cannot be negative"},
        {"G0 X0\nS0555555555555555", "the spindle speed S555555555555555 is beyond"},
        {"G0 X0\nT101", "tool number T101 is not a tool of the table"},
        {"G0 X0\nT1.5", "tool number T1.5"},
        {"G0 X0\nM6", "M6 needs a tool number"},
        {"G0 X0\nG4", "G4 needs a P word"},
        {"G0 X0\nG4 P-1", "the dwell G4 P-1"},
        {"G0 X0\nM62 P9", "M62/M63 switch outputs P1 to P8"},
        {"G0 X0\nM63", "M63 needs a P word"},
        {"G0 X0\nG4 P1 M62", "the P word cannot serve both"},
        {"G0 X0\nG64 P-0.1", "tolerance P cannot be negative"},
        {"G0 X0\nG92", "G92 needs at least one axis word"},
        {"G0 X0\nG1 X1 I1 F10", "nothing on this line uses the word I1"},
        {"G0 X0\nG0 X1 P2", "nothing on this line uses the word P2"},
        {"G0 X0\nG0 A1", "this machine has no A axis"},
        {"G0 X0\nG0 X1000000", "beyond the range of the axis' encoder counts"},
        {"G0 X0\nG2 X1 Y1 F10", "G2/G3 needs the centre"},
        {"G0 X0\nG2 X1 Y1 R1 I1 F10", "either R or I/J/K"},
        {"G0 X0\nG2 X1 Y1 I1 K1 F10", "K is not an arc centre offset in the plane of G17"},
        {"G0 X0\nG3 X2 Y0 I0.5 F10", "not on its circle: radius 0.5000 at the start, 1.5000"},
        {"G0 X0\nG3 X3 R1 F10", "radius R1 is too small"},
        {"G0 X0\nG3 R1 F10", "cannot be a full circle"},
        {"G0 X0\nG3 X1 I0 F10", "start point is its centre"},
        {"G0 X0\nG90.1 G3 X1 Y1 I1 F10", "J is missing"},
        {"G0 X0\nG20", "G20 needs the machine's units", unknownUnits},
        {"G0 X0\nG1 X1 F10 ;\x01", ""},  // comments may hold anything
    };
    for (const Case& c : cases) {
        const Calls calls = interpret(c.program, c.settings);
        // An empty expectation marks a program that must be accepted; only the first entry is
        // checked not to be an error.
        if (std::string(c.says).empty()) {
            EXPECT_NE(calls[0].rfind("error", 0), 0u) << c.program << ": " << calls[0];
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << c.program;
        EXPECT_EQ(calls[0].rfind("error: line 2: ", 0), 0u) << c.program << ": " << calls[0];
        EXPECT_NE(calls[0].find(c.says), std::string::npos) << c.program << ": " << calls[0];
    }
}

TEST(GCodeInterpreter, ARotaryAxisTakesDegreesWhateverTheUnits) {
    MachineSettings s = inchSettings();
    // Giving the fourth axis a nonzero scale and marking it rotary makes A usable. Under G21, A90
    // stays 90 degrees while X25.4 becomes 1 inch. A move of A alone keeps F180 as it is, but once
    // X moves the feed is converted like a length: 180 / 25.4 = 7.086614.
    s.programAxisScale[3] = 100;
    s.rotaryA = true;
    EXPECT_EQ(interpret("G21 G1 A90 F180\nG1 X25.4 A180", s),
              (Calls{"line 0,0,0,90 F180", "line 1,0,0,180 F7.086614", "end line 2"}));
}

TEST(GCodeInterpreter, ReferenceReturnsAndMachineCoordinates) {
    const MachineSettings metric = metricSettings();
    // A "machine" record is a move in machine coordinates with its line, the reference being 0 on
    // every axis. G28 G91 Z0 records no intermediate move and goes straight to the reference,
    // while G91 Z0.25 from 0.5 passes 0.75 first. An absolute intermediate point is shifted by
    // G92, so X2 after a shift of 1 is 3. G28 alone sends X, Y and Z, the axes this machine has.
    const ProgramCase cases[] = {
        {"G28 G91 Z0: straight up from here to the reference",
         "G0 X1 Y2 Z0.5\nG28 G91 Z0.\nG90",
         {"rapid 1,2,0.5,0 which=7", "machine 0,0,0,0 which=4 line 2", "end line 3"}},
        {"an incremental intermediate point",
         "G0 Z0.5\nG91 G28 Z0.25",
         {"rapid 0,0,0.5,0 which=4", "rapid 0,0,0.75,0 which=4", "machine 0,0,0,0 which=4 line 2",
          "end line 2"}},
        {"an absolute intermediate point, shifted by G92",
         "G0 X1\nG92 X0\nG28 X2",
         {"rapid 1,0,0,0 which=1", "rapid 3,0,0,0 which=1", "machine 0,0,0,0 which=1 line 3",
          "end line 3"}},
        {"G28 alone sends every axis of the machine",
         "G28",
         {"machine 0,0,0,0 which=7 line 1", "end line 1"}},
        {"G53 in millimetres on an inch machine, without the G92 shift",
         "G0 X5\nG92 X0\nG21 G53 G0 X-254 Z-12.7",
         {"rapid 5,0,0,0 which=1", "machine -10,0,-0.5,0 which=5 line 3", "end line 3"}},
        {"G53 in inches on a millimetre machine",
         "G20 G53 G0 Z-1",
         {"machine 0,0,-25.4,0 which=4 line 1", "end line 1"},
         metric},
        {"after a reference return an absolute G0 places the axis again",
         "G28 G91 Z0\nT1 M6\nG90 G0 X1 Y1\nG43 Z0.5 H1\nG1 Z-0.1 F10\nG91 G0 Z0.1",
         {"machine 0,0,0,0 which=4 line 1", "tool 1", "rapid 1,1,0,0 which=3",
          "rapid 1,1,0.5,0 which=4", "line 1,1,-0.1,0 F10", "rapid 1,1,0,0 which=4", "end line 6"}},
        {"an axis left at the reference may stand still under a feed move",
         "G0 X0 Y0\nG28 G91 Z0\nG90 G1 X1 F10",
         {"rapid 0,0,0,0 which=3", "machine 0,0,0,0 which=4 line 2", "line 1,0,0,0 F10",
          "end line 3"}},
    };
    // G53 converts units but ignores G92: G21 X-254 Z-12.7 on the inch machine is machine X-10,
    // Z-0.5, and G20 Z-1 on the millimetre machine is -25.4. After a reference return Z must first
    // be placed with G90 G0; once placed, an incremental G0 Z0.1 from -0.1 lands on 0.
    for (const ProgramCase& c : cases)
        EXPECT_EQ(interpret(c.program, c.settings), c.calls) << c.what;
}

TEST(GCodeInterpreter, AnAxisAtAMachinePositionHasNoWorkPositionUntilAG0PlacesIt) {
    struct Case {
        const char* program;  // the refused line is always line 2
        const char* says;
    };
    // After a move to a machine position, by G28 or G53, the work position of the axes it moved is
    // unknown, so a feed move, an incremental move, G92, an arc or a drilling cycle needing one is
    // refused until an absolute G0 places the axis. G53 is refused with G1 or under a drilling
    // mode, in incremental mode, without an axis word and beside G28.
    const Case cases[] = {
        {"G28 G91 Z0\nG90 G1 Z-1 F10",
         "G1 needs the work position of Z, which is not known after the move to a machine "
         "position on line 1; give it with G0 in absolute coordinates (G90) first"},
        {"G53 G0 Z0\nG91 G0 Z-1", "an incremental G0 needs the work position of Z"},
        {"G28 G91 Z0\nG91 G28 Z1", "G28 through an incremental point needs the work position of Z"},
        {"G28 G91 Z0\nG92 Z0", "G92 needs the work position of Z"},
        {"G28 G91 X0 Y0\nG90 G2 X1 Y1 I1 F10", "G2 needs the work position of X"},
        {"G28 G91 Z0\nG90 G81 X1 Y1 Z-1 R0.1 F10", "G81 needs the work position of Z"},
        {"G28 G91 X0\nG91 G81 X1 Z-1 R0.1 F10", "an incremental G81 needs the work position of X"},
        {"G0 X0\nG53 G1 Z0 F10", "G53 moves only at the rapid speed here (G53 G0)"},
        {"G81 X0 Y0 Z-1 R0.1 F10\nG53 Z0", "G53 moves only at the rapid speed"},
        {"G0 X0\nG91 G53 G0 Z0", "G53 takes absolute machine coordinates"},
        {"G0 X0\nG53 G0", "G53 needs at least one axis word"},
        {"G0 X0\nG28 G53 Z0", "G28 and G53 cannot stand on one line"},
        {"G0 X0\nG28 A0", "this machine has no A axis"},
    };
    for (const Case& c : cases) {
        const Calls calls = interpret(c.program, inchSettings());
        ASSERT_FALSE(calls.empty()) << c.program;
        EXPECT_EQ(calls.back().rfind("error: line 2: ", 0), 0u)
            << c.program << ": " << calls.back();
        EXPECT_NE(calls.back().find(c.says), std::string::npos)
            << c.program << ": " << calls.back();
    }
}

TEST(GCodeInterpreter, G43NamesTheToolThatTheToolChangeLoaded) {
    struct Case {
        const char* what;
        const char* program;
        Calls calls;
    };
    const Case cases[] = {
        {"with the approach move, in the rapid mode in force",
         "T1 M6\nG0 X1 Y1\nG43 Z0.6 H1",
         {"tool 1", "rapid 1,1,0,0 which=3", "rapid 1,1,0.6,0 which=4", "end line 3"}},
        {"a preselected tool is not loaded until M6",
         "T1 M6\nT2\nG43 H1\nM6\nG0 G43 H2 Z1\nG49",
         {"tool 1", "tool 2", "rapid 0,0,1,0 which=4", "end line 6"}},
        {"a program without a tool change names the tool it expects",
         "T3\nG0 G43 H3 Z1",
         {"rapid 0,0,1,0 which=4", "end line 2"}},
        {"without H: the length of the tool in the spindle",
         "G0 G43 Z1",
         {"rapid 0,0,1,0 which=4", "end line 1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(interpret(c.program, inchSettings()), c.calls) << c.what;
}

// Every expansion below is worked out by hand from the cycle's definition: the point-to-point
// moves, the feed moves and the dwells, in order, with the depth of every peck.
TEST(GCodeInterpreter, DrillingCyclesExpandIntoTheirMoves) {
    const MachineSettings metric = metricSettings();
    // Worked G83: from R0.1, pecks of Q0.4 reach -0.3 and -0.7, then stop at the bottom -1; after
    // each peck the tool rapids out to R and back down to 0.01 above the depth reached, -0.29 and
    // -0.69. G73 instead lifts only to those points. G98 ends at the starting Z, G99 at R. Under
    // G91, R-0.8 counts from the start Z1 to 0.2, the bottom -0.6 from R to -0.4, and L3 repeats
    // the X1 Y0.5 step, giving holes at (1, 0.5), (2, 1) and (3, 1.5).
    const ProgramCase cases[] = {
        {"G81 with G98 returns to where it started; X alone drills the next hole",
         "G0 X0 Y0 Z1\nG98 G81 X1 Y1 Z-0.5 R0.1 F10\nX2\nG80",
         {"rapid 0,0,1,0 which=7", "rapid 1,1,1,0 which=3", "rapid 1,1,0.1,0 which=4",
          "line 1,1,-0.5,0 F10", "rapid 1,1,1,0 which=4", "rapid 2,1,1,0 which=1",
          "rapid 2,1,0.1,0 which=4", "line 2,1,-0.5,0 F10", "rapid 2,1,1,0 which=4", "end line 4"}},
        {"G82 with G99 stays at R between holes and dwells at the bottom",
         "G0 X0 Y0 Z1\nG99 G82 X1 Y1 Z-0.5 R0.1 P0.5 F10\nY2",
         {"rapid 0,0,1,0 which=7", "rapid 1,1,1,0 which=3", "rapid 1,1,0.1,0 which=4",
          "line 1,1,-0.5,0 F10", "dwell 0.5", "rapid 1,1,0.1,0 which=4", "rapid 1,2,0.1,0 which=2",
          "line 1,2,-0.5,0 F10", "dwell 0.5", "rapid 1,2,0.1,0 which=4", "end line 3"}},
        {"G83 comes out to R after every peck of Q and back down to 0.01 above the last",
         "G0 X0 Y0 Z1\nG98 G83 X0 Y0 Z-1 R0.1 Q0.4 F10",
         {"rapid 0,0,1,0 which=7", "rapid 0,0,1,0 which=3", "rapid 0,0,0.1,0 which=4",
          "line 0,0,-0.3,0 F10", "rapid 0,0,0.1,0 which=4", "rapid 0,0,-0.29,0 which=4",
          "line 0,0,-0.7,0 F10", "rapid 0,0,0.1,0 which=4", "rapid 0,0,-0.69,0 which=4",
          "line 0,0,-1,0 F10", "rapid 0,0,1,0 which=4", "end line 2"}},
        {"G73 lifts 0.01 after every peck to break the chip",
         "G0 X0 Y0 Z1\nG99 G73 Z-1 R0.1 Q0.4 F10",
         {"rapid 0,0,1,0 which=7", "rapid 0,0,0.1,0 which=4", "line 0,0,-0.3,0 F10",
          "rapid 0,0,-0.29,0 which=4", "line 0,0,-0.7,0 F10", "rapid 0,0,-0.69,0 which=4",
          "line 0,0,-1,0 F10", "rapid 0,0,0.1,0 which=4", "end line 2"}},
        {"G85 feeds back out to R, G89 dwells first; then to the start at the rapid speed",
         "G0 X0 Y0 Z1\nG98 G85 Z-0.5 R0.1 F10\nG89 X1 P2",
         {"rapid 0,0,1,0 which=7", "rapid 0,0,0.1,0 which=4", "line 0,0,-0.5,0 F10",
          "line 0,0,0.1,0 F10", "rapid 0,0,1,0 which=4", "rapid 1,0,1,0 which=1",
          "rapid 1,0,0.1,0 which=4", "line 1,0,-0.5,0 F10", "dwell 2", "line 1,0,0.1,0 F10",
          "rapid 1,0,1,0 which=4", "end line 3"}},
        {"below R the cycle first rises to it, once",
         "G0 X0 Y0 Z-0.2\nG98 G81 X1 Y1 Z-0.5 R0.1 F10",
         {"rapid 0,0,-0.2,0 which=7", "rapid 0,0,0.1,0 which=4", "rapid 1,1,0.1,0 which=3",
          "line 1,1,-0.5,0 F10", "rapid 1,1,0.1,0 which=4", "end line 2"}},
        {"G91: R from the start, the bottom from R, L holes a step apart",
         "G0 X0 Y0 Z1\nG91 G99 G81 X1 Y0.5 Z-0.6 R-0.8 L3 F10",
         {"rapid 0,0,1,0 which=7", "rapid 1,0.5,1,0 which=3", "rapid 1,0.5,0.2,0 which=4",
          "line 1,0.5,-0.4,0 F10", "rapid 1,0.5,0.2,0 which=4", "rapid 2,1,0.2,0 which=3",
          "line 2,1,-0.4,0 F10", "rapid 2,1,0.2,0 which=4", "rapid 3,1.5,0.2,0 which=3",
          "line 3,1.5,-0.4,0 F10", "rapid 3,1.5,0.2,0 which=4", "end line 2"}},
        {"millimetres on an inch machine: the peck clearance is the machine's 0.01 inch",
         "G21 G0 X0 Y0 Z25.4\nG98 G83 X25.4 Z-12.7 R2.54 Q5.08 F254",
         {"rapid 0,0,1,0 which=7", "rapid 1,0,1,0 which=1", "rapid 1,0,0.1,0 which=4",
          "line 1,0,-0.1,0 F10", "rapid 1,0,0.1,0 which=4", "rapid 1,0,-0.09,0 which=4",
          "line 1,0,-0.3,0 F10", "rapid 1,0,0.1,0 which=4", "rapid 1,0,-0.29,0 which=4",
          "line 1,0,-0.5,0 F10", "rapid 1,0,1,0 which=4", "end line 2"}},
        {"on a millimetre machine the peck clearance is 0.254 mm",
         "G0 X0 Y0 Z5\nG99 G73 Z-5 R1 Q4 F100",
         {"rapid 0,0,5,0 which=7", "rapid 0,0,1,0 which=4", "line 0,0,-3,0 F100",
          "rapid 0,0,-2.746,0 which=4", "line 0,0,-5,0 F100", "rapid 0,0,1,0 which=4",
          "end line 2"},
         metric},
        {"G18 drills along Y",
         "G18 G0 X0 Y1 Z0\nG99 G81 X1 Z2 Y-0.5 R0.1 F10",
         {"rapid 0,1,0,0 which=7", "rapid 1,1,2,0 which=5", "rapid 1,0.1,2,0 which=2",
          "line 1,-0.5,2,0 F10", "rapid 1,0.1,2,0 which=2", "end line 2"}},
        {"a motion code ends the cycle",
         "G0 X0 Y0 Z1\nG81 X1 Z-0.5 R0.1 F10\nG0 X3",
         {"rapid 0,0,1,0 which=7", "rapid 1,0,1,0 which=1", "rapid 1,0,0.1,0 which=4",
          "line 1,0,-0.5,0 F10", "rapid 1,0,1,0 which=4", "rapid 3,0,1,0 which=1", "end line 3"}},
    };
    // The peck clearance is fixed in machine units: 0.01 in on the inch machine even for a
    // millimetre program, and 0.254 mm on the millimetre machine, so G73 after a peck to -3 lifts
    // to -2.746. Below R the tool first rises to R before moving over the hole, and G98 then
    // returns it to R rather than to the lower start.
    for (const ProgramCase& c : cases)
        EXPECT_EQ(interpret(c.program, c.settings), c.calls) << c.what;
}

TEST(GCodeInterpreter, DrillingCyclesRefuseWhatTheyCannotDrill) {
    struct Case {
        const char* program;  // the refused line is always line 2
        const char* says;
    };
    // Once a cycle is in force, a later line without a hole position drills nothing, so R0.2 alone
    // is unused, and after G80 axis words have no motion mode. L must be a whole number: L0 and
    // L2.5 are both refused. Q is taken by the pecking cycles and P by those that dwell, so G81
    // uses neither.
    const Case cases[] = {
        {"G0 Z1\nG81 X1 Y1 Z-1 F10", "G81 needs the retract plane R"},
        {"G0 Z1\nG81 X1 Y1 R0.1 F10", "G81 needs the hole bottom Z"},
        {"G0 Z1\nG83 X1 Y1 Z-1 R0.1 F10", "G83 needs the peck depth Q"},
        {"G0 Z1\nG82 X1 Z-1 R0.1 F10", "G82 needs the dwell P (seconds)"},
        {"G0 Z1\nG81 X1 Z0.5 R0.1 F10",
         "the hole bottom Z0.5 does not lie below the retract plane R0.1"},
        {"G0 Z1\nG73 X1 Z-1 R0.1 Q0 F10", "the peck depth Q of G73 must be above 0"},
        {"G0 Z1\nG81 X1 Z-1 R0.1 L0 F10", "the repeat count L0 must be a whole number"},
        {"G0 Z1\nG81 X1 Z-1 R0.1 L2.5 F10", "the repeat count L2.5"},
        {"G0 Z1\nG81 X1 Z-1 R0.1", "G81 needs a feed rate"},
        {"G0 Z1\nG81 X1 Z-1 R0.1 Q0.2 F10", "nothing on this line uses the word Q0.2"},
        {"G0 Z1\nG81 X1 Z-1 R0.1 P1 F10", "nothing on this line uses the word P1"},
        {"G0 Z1\nG89 X1 Z-1 R0.1 P-1 F10", "the dwell G89 P-1 must lie between 0 and 86400"},
        {"G81 X1 Z-1 R0.1 F10\nG80 X2", "axis words need a motion mode"},
        {"G81 X1 Z-1 R0.1 F10\nG81 R0.2", "nothing on this line uses the word R0.2"},
        {"G81 X1 Z-1 R0.1 F10\nG80 G81 X2", "G80 and G81 cannot stand on one line"},
    };
    for (const Case& c : cases) {
        const Calls calls = interpret(c.program, inchSettings());
        ASSERT_FALSE(calls.empty()) << c.program;
        EXPECT_EQ(calls.back().rfind("error: line 2: ", 0), 0u)
            << c.program << ": " << calls.back();
        EXPECT_NE(calls.back().find(c.says), std::string::npos)
            << c.program << ": " << calls.back();
    }
    // G80 forgets R and the bottom.
    EXPECT_EQ(interpret("G81 X1 Z-1 R0.1 F10\nG80\nG81 X2", inchSettings()).back(),
              "error: line 3: G81 needs the retract plane R");
    // A zero Z scale removes the Z axis, so G81 under G17 is refused on the very line that starts
    // it.
    MachineSettings noZ = inchSettings();
    noZ.programAxisScale[2] = 0;
    EXPECT_EQ(interpret("G81 X1 R0.1 F10", noZ).back(),
              "error: line 1: G81 in the plane of G17 drills along Z, and this machine has no Z "
              "axis");
}

}  // namespace
}  // namespace vantor
