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

MachineSettings inchSettings() {
    MachineSettings s;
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
        return {std::string("error: ") + error.what()};
    }
    return sink.calls;
}

using Calls = std::vector<std::string>;

TEST(GCodeInterpreter, MotionModesUnitsAndCoordinates) {
    MachineSettings metric = inchSettings();
    metric.metricUnits = true;
    metric.rapidSpeed = 5000;
    MachineSettings overriding = inchSettings();
    overriding.overrideSpeeds = true;
    struct Case {
        const char* what;
        const char* program;
        MachineSettings settings;
        Calls calls;
    };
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
         "G17 G40 G49 G54 G80 G94 G90",
         inchSettings(),
         {"end line 1"}},
        {"G80 ends the motion mode",
         "G1 X1 F10\nG80\nM30",
         inchSettings(),
         {"line 1,0,0,0 F10", "end line 3"}},
    };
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
        ASSERT_EQ(sink.arcs.size(), 1u) << c.what << ": " << calls[0];
        const ArcPath& arc = sink.arcs[0];
        EXPECT_NEAR(arc.center[0], c.cx, 1e-12) << c.what;
        EXPECT_NEAR(arc.center[1], c.cy, 1e-12) << c.what;
        EXPECT_NEAR(arc.sweep, c.sweep, 1e-12) << c.what;
        EXPECT_NEAR(arc.e2[0], c.e2x, 1e-12) << c.what;
        EXPECT_NEAR(arc.e2[1], c.e2y, 1e-12) << c.what;
        EXPECT_EQ(arc.rise, 0) << c.what;
    }
}

TEST(GCodeInterpreter, PlanesAndHelices) {
    RecordingSink sink;
    // G18 turns counterclockwise as seen from +Y: from +X a quarter turn goes to -Z.
    interpret("G18 G0 X1 Z0\nG3 X0 Z-1 I-1 K0 F60\nG17 G0 X1 Y0 Z0\nG2 X1 Y0 Z-0.5 I-1 J0",
              inchSettings(), &sink);
    ASSERT_EQ(sink.arcs.size(), 2u);
    EXPECT_NEAR(sink.arcs[0].sweep, kPi / 2, 1e-12);
    EXPECT_NEAR(sink.arcs[0].e2[2], -1, 1e-12);
    EXPECT_EQ(sink.arcs[0].n[1], 1);
    EXPECT_NEAR(sink.arcs[1].sweep, 2 * kPi, 1e-12);
    EXPECT_EQ(sink.arcs[1].rise, -0.5);
    EXPECT_EQ(sink.arcs[1].n[2], 1);
}

TEST(GCodeInterpreter, BadLinesAreErrorsNamingTheLine) {
    MachineSettings unknownUnits = inchSettings();
    unknownUnits.metricUnits.reset();
    struct Case {
        const char* program;  // the bad line is always line 2
        const char* says;
        MachineSettings settings = inchSettings();
    };
    const Case cases[] = {
        {"G0 X0\nG43", "unsupported G-code G43"},
        {"G0 X0\nG43 H1", "unsupported G-code G43"},
        {"G0 X0\nH1 G43", "unsupported G-code G43"},
        {"G0 X0\nM98 P100 L2", "unsupported M-code M98"},
        {"G0 X0\nG1 X1 H1 F10", "unsupported word \"H1\""},
        {"G0 X0\nH1", "unsupported word \"H1\""},
        {"G0 X0\nG0 X1e2", "the number after X is written with an exponent (\"1e2\")"},
        {"G0 X0\nM98 P100", "unsupported M-code M98"},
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
    s.programAxisScale[3] = 100;
    s.rotaryA = true;
    EXPECT_EQ(interpret("G21 G1 A90 F180\nG1 X25.4 A180", s),
              (Calls{"line 0,0,0,90 F180", "line 1,0,0,180 F7.086614", "end line 2"}));
}

}  // namespace
}  // namespace vantor
