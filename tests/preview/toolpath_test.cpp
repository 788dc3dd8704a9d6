/*
 * Checks how a program becomes a Toolpath: polylines of rapid and feed points with extents, line
 * and arc counts and feed length. Also checks that the run-time estimate matches the
 * preprocessor's totals, that settings fall back from default.cfg to ziridiv.cfg to a generic
 * machine, and what facts a PreviewDocument lists. Every test works in a PreviewFolder.
 */
#include "preview/toolpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

#include "preprocessor/preprocessor.h"
#include "preview/preview_document.h"
#include "preview/preview_settings.h"
#include "program_files/op_file.h"
#include "program_files/program_files.h"
#include "program_files/run_time_estimate.h"
#include "program_files/ziridiv_config.h"
#include "tests/preview/preview_fixture.h"

namespace vantor::preview {
namespace {

using test::kShowcaseProgram;
using test::PreviewFolder;

// The distance in the XY plane only; Z is ignored, so it suits helix points.
double radiusAbout(const Point3& p, double cx, double cy) {
    return std::hypot(p[0] - cx, p[1] - cy);
}

TEST(Toolpath, RapidsLinesArcsAndTheHelixAreRecordedAsTheyAreProgrammed) {
    PreviewFolder machine;
    const auto program = machine.writeProgram("showcase.nc", kShowcaseProgram);
    const Toolpath path = readToolpath(program, machine.settings());
    EXPECT_TRUE(path.error.empty()) << path.error;
    // The showcase text has 22 lines, comment and M30 included; the arcs are G2, G3, the helix and
    // the XZ half circle.
    EXPECT_EQ(path.lines, 22);
    EXPECT_EQ(path.arcs, 4);

    int rapids = 0;
    for (const Polyline& p : path.polylines) {
        if (p.kind == MoveKind::Rapid) ++rapids;
        ASSERT_GE(p.count, 2u);
    }
    EXPECT_EQ(rapids, 6);
    // The first feed run: plunge, line, clockwise half circle about (2, 1), line, arc back.
    const Polyline& first = path.polylines[1];
    EXPECT_EQ(first.kind, MoveKind::Feed);
    const Point3 start = path.points[first.first];
    EXPECT_EQ(start, (Point3{0, 0, 0.5f}));
    int onHalfCircle = 0;
    for (std::uint32_t i = first.first; i < first.first + first.count; ++i) {
        const Point3& q = path.points[i];
        // Clockwise from (2, 0) to (2, 2) about (2, 1) passes (1, 1): nothing lies right of
        // X 2 (a counterclockwise turn would bulge there).
        EXPECT_LE(q[0], 2.00001f) << q[1];
        if (q[0] < 2 && q[1] > 0 && q[1] < 2 && q[0] > 0.5) {
            EXPECT_NEAR(radiusAbout(q, 2, 1), 1, 1e-5);
            ++onHalfCircle;
        }
    }
    EXPECT_GT(onHalfCircle, 20);
    // The helix: a full turn about (3.5, 1) going down from Z 0 to -0.3.
    const Polyline& helix = path.polylines[4];
    ASSERT_EQ(helix.kind, MoveKind::Feed);
    float previousZ = 1;
    int turns = 0;
    for (std::uint32_t i = helix.first + 1; i < helix.first + helix.count - 1; ++i) {
        const Point3& q = path.points[i];
        EXPECT_NEAR(radiusAbout(q, 3.5, 1), 0.5, 1e-5);
        EXPECT_LE(q[2], previousZ);
        previousZ = q[2];
        ++turns;
    }
    EXPECT_GE(turns, 70);                    // 360 degrees in steps of at most 5
    // G3 X0 Y0 R1 from (0, 2) turns counterclockwise about (0, 1) and reaches X -1. The helix of
    // radius 0.5 about (3.5, 1) reaches X 4, and the G0 to Y3 sets the top Y.
    EXPECT_NEAR(path.all.low[0], -1, 1e-5);  // the counterclockwise arc back to the start
    EXPECT_NEAR(path.all.high[0], 4, 1e-5);
    EXPECT_NEAR(path.all.high[1], 3, 1e-6);
    // The half circle in the XZ plane about (0.5, 3, 0).
    const Polyline& xz = path.polylines[7];
    ASSERT_EQ(xz.kind, MoveKind::Feed);
    float deepest = 0;
    for (std::uint32_t i = xz.first; i < xz.first + xz.count; ++i) {
        const Point3& q = path.points[i];
        // G2 X1 I0.5 K0 from (0, 3, 0) has its centre at X 0.5, Z 0 in the XZ plane, radius 0.5.
        EXPECT_NEAR(std::hypot(q[0] - 0.5, q[2]), 0.5, 1e-5);
        EXPECT_FLOAT_EQ(q[1], 3);
        deepest = std::max(deepest, std::abs(q[2]));
    }
    EXPECT_NEAR(deepest, 0.5, 1e-4);
    EXPECT_NEAR(path.all.low[2], -0.5, 1e-4);  // it dips below the helix
    EXPECT_FALSE(path.aMoves);
    const double expectedFeed = 0.6 + 2 + std::numbers::pi + 2 + std::numbers::pi + 0.5 +
                                std::hypot(std::numbers::pi, 0.3) + 0.2 + std::numbers::pi / 2;
    EXPECT_NEAR(path.feedLength, expectedFeed, 0.01);
}

// Where G28 leaves Z depends on the work origin, which the viewer does not know: no rapid is drawn
// from there (one from the old Z would show a rapid through the part) until G0 placed every axis.
TEST(Toolpath, NoRapidIsDrawnFromAReferenceReturn) {
    PreviewFolder machine;
    const auto program = machine.writeProgram(
        "home.nc", "G20 G90\nG0 X1 Y1 Z-0.5\nG28 G91 Z0\nG90 G0 X2 Y2\nG0 Z0.5\nG1 Z-0.1 F10\n");
    const Toolpath path = readToolpath(program, machine.settings());
    EXPECT_TRUE(path.error.empty()) << path.error;
    // Only the first rapid and the feed from (2, 2, 0.5) appear; both G0 moves after G28 draw
    // nothing.
    ASSERT_EQ(path.polylines.size(), 2u);
    EXPECT_EQ(path.polylines[0].kind, MoveKind::Rapid);
    EXPECT_EQ(path.points[path.polylines[0].first + 1], (Point3{1, 1, -0.5f}));
    EXPECT_EQ(path.polylines[1].kind, MoveKind::Feed);
    EXPECT_EQ(path.points[path.polylines[1].first], (Point3{2, 2, 0.5f}));
}

TEST(Toolpath, RunTimeIsThePreprocessorsOwnPlan) {
    PreviewFolder machine;
    const auto program = machine.writeProgram("showcase.nc", kShowcaseProgram);
    // This run also writes the op file that is opened below.
    const PreprocessOutcome outcome =
        preprocessProgram(program.string(), machine.folder.path(), {});
    ASSERT_EQ(outcome.exitCode, kPreprocessOk) << outcome.message;
    const std::atomic<bool> cancel = false;
    const RunTimeEstimate t =
        estimateRunTime(program, readMachineSettings(machine.folder.path()), cancel);
    EXPECT_TRUE(t.complete);
    EXPECT_DOUBLE_EQ(t.motionSeconds, outcome.totals.motionSeconds);
    EXPECT_DOUBLE_EQ(t.dwellSeconds, outcome.totals.dwellSeconds);
    EXPECT_DOUBLE_EQ(t.rapidSeconds, outcome.totals.rapidSeconds);
    // G4 P1.5 is the program's only dwell.
    EXPECT_DOUBLE_EQ(t.dwellSeconds, 1.5);
    EXPECT_GT(t.motionSeconds, 10);

    // The main window's figure, from the op file, is the one the viewer names beside its own:
    // the same feed motion and dwells, without the rapids.
    const std::optional<std::string> base = programBaseName(program.string());
    ASSERT_TRUE(base);
    std::ifstream opFile(programFileNames(*base).opFile, std::ios::binary);
    const std::optional<OpFileHeader> header = readOpFileHeader(opFile);
    ASSERT_TRUE(header);
    // The op file's estimate leaves out rapids, so it must differ from the estimate that includes
    // them.
    const long mainWindowSeconds = estimateRunSeconds(opFile, header->axisMask);
    PreviewDocument d = loadDocument(program, machine.folder.path());
    d.runTime = t;
    const std::vector<std::string> facts = documentFacts(d);
    EXPECT_NE(std::find(facts.begin(), facts.end(),
                        "  the main window's estimate leaves out the rapids: " +
                            formatDuration(static_cast<double>(mainWindowSeconds))),
              facts.end());
    EXPECT_NE(formatDuration(t.totalSeconds()),
              formatDuration(static_cast<double>(mainWindowSeconds)));

    // With the flag already set, the estimate stops before finishing and reports itself
    // incomplete.
    const std::atomic<bool> cancelled = true;
    EXPECT_FALSE(estimateRunTime(program, machine.settings(), cancelled).complete);
}

TEST(Toolpath, AWrongLineKeepsThePathBeforeItAndSaysWhy) {
    PreviewFolder machine;
    const auto program = machine.writeProgram("bad.nc", "G0 X1 Y1\nG1 X2 F10\nG1 X3 B7\nG1 X4\n");
    const Toolpath path = readToolpath(program, machine.settings());
    EXPECT_NE(path.error.find("line 3"), std::string::npos) << path.error;
    EXPECT_EQ(path.lines, 3);
    EXPECT_NEAR(path.all.high[0], 2, 1e-6);

    // A missing file gives an error and no points.
    const Toolpath missing = readToolpath(machine.folder / "none.nc", machine.settings());
    EXPECT_FALSE(missing.error.empty());
    EXPECT_TRUE(missing.points.empty());
}

TEST(PreviewSettings, TheMachinesConfigurationComesFirstThenZiridivThenAGenericMachine) {
    PreviewFolder machine;
    PreviewSettings s = loadPreviewSettings(machine.folder.path());
    EXPECT_EQ(s.source, "default.cfg");
    EXPECT_EQ(s.machine.programAxisScale, machine.settings().programAxisScale);

    std::filesystem::remove(machine.folder / "default.cfg");
    s = loadPreviewSettings(machine.folder.path());
    EXPECT_EQ(s.source, "ziridiv.cfg");
    EXPECT_EQ(s.machine.programAxisScale, machine.settings().programAxisScale);

    std::filesystem::remove(machine.folder / "ziridiv.cfg");
    s = loadPreviewSettings(machine.folder.path());
    EXPECT_NE(s.source.find("generic"), std::string::npos);
    // The generic machine works in inches, so G21 X25.4 mm is stored as X 1.
    EXPECT_FALSE(s.metric());
    // A program can still be read on it.
    const auto program = machine.writeProgram("p.nc", "G21 G1 X25.4 F100\n");
    EXPECT_NEAR(readToolpath(program, s.machine).all.high[0], 1, 1e-6);
}

TEST(PreviewDocument, FactsNameExtentsRunTimeAndErrors) {
    PreviewFolder machine;
    const auto program = machine.writeProgram("showcase.nc", kShowcaseProgram);
    PreviewDocument d = loadDocument(program, machine.folder.path());
    // Before a run time is set, the ninth fact is a placeholder.
    EXPECT_EQ(documentFacts(d)[8], "Run time: estimating...");
    const std::atomic<bool> cancel = false;
    d.runTime = estimateRunTime(program, d.settings.machine, cancel);
    const std::vector<std::string> facts = documentFacts(d);
    auto has = [&](const std::string& text) {
        return std::any_of(facts.begin(), facts.end(),
                           [&](const std::string& f) { return f.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("Program: showcase.nc"));
    EXPECT_TRUE(has("X: -1.0000 to 4.0000 (5.0000 in)"));
    EXPECT_TRUE(has("Z: -0.5000 to 0.5000 (1.0000 in)"));
    EXPECT_TRUE(has("Run time: " + formatDuration(d.runTime->totalSeconds())));
    EXPECT_FALSE(has("Error"));
    EXPECT_FALSE(d.hasPlot);
    EXPECT_EQ(formatDuration(3661), "01:01:01");
    // 90061 s is 86400 + 3661, so a day is shown before 01:01:01.
    EXPECT_EQ(formatDuration(90061), "1 d 01:01:01");
}

}  // namespace
}  // namespace vantor::preview
