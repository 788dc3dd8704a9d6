// Levelling a part program with a 3D scan: the scan's points read as a height grid, the surface
// between them, and the program rewritten so that its feed moves follow the surface.
#include "preprocessor/program_levelling.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "preprocessor/preprocess_errors.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

// A scan file of `columns` x `rows` points from (x0, y0) at `step`, heights by `surface`, written
// row by row with every other row reversed, as the scan travels.
std::string scanText(int columns, int rows, double x0, double y0, double step,
                     const std::function<double(double, double)>& surface) {
    std::ostringstream text;
    text.precision(10);
    for (int j = 0; j < rows; ++j)
        for (int k = 0; k < columns; ++k) {
            const int i = j % 2 == 0 ? k : columns - 1 - k;
            const double x = x0 + i * step, y = y0 + j * step;
            text << x << ',' << y << ',' << surface(x, y) << "\r\n";
        }
    return text.str();
}

// A tilted and twisted surface that bilinear interpolation reproduces exactly.
double twisted(double x, double y) {
    return 0.1 + 0.01 * x - 0.02 * y + 0.003 * x * y;
}

class LevellingTest : public ::testing::Test {
  protected:
    HeightMap mapOf(const std::string& text) {
        test::writeText(folder / "scan.txt", text);
        ScanIdentity identity;
        return readHeightMap(folder / "scan.txt", identity);
    }
    // The grid X 0..4, Y 0..3 at step 1 with the twisted surface.
    HeightMap standardMap() { return mapOf(scanText(5, 4, 0, 0, 1, twisted)); }

    std::string levelled(const HeightMap& map, const std::string& program,
                         LevelSettings settings = {}) {
        ProgramLeveller leveller(map, settings);
        std::string out;
        std::istringstream lines(program);
        std::string line;
        long number = 0;
        while (std::getline(lines, line))
            leveller.levelLine(line, ++number, out);
        return out;
    }

    struct Visit {
        double x, y, z;
        bool feed;
    };
    // Where a program takes the tool, point by point (absolute and relative, G0 and G1 only:
    // what the leveller writes).
    static std::vector<Visit> visits(const std::string& program) {
        std::vector<Visit> result;
        std::istringstream lines(program);
        std::string line;
        bool absolute = true, feed = false;
        double p[3] = {0, 0, 0};
        while (std::getline(lines, line)) {
            GCodeLine words;
            parseGCodeLine(line, words);
            for (int i = 0; i < words.gCount; ++i) {
                const int g = words.gCodes[static_cast<std::size_t>(i)];
                if (g == 0 || g == 10) feed = g == 10;
                if (g == 900 || g == 910) absolute = g == 900;
            }
            if (!words.has('X') && !words.has('Y') && !words.has('Z')) continue;
            const char letters[3] = {'X', 'Y', 'Z'};
            for (int a = 0; a < 3; ++a)
                if (words.has(letters[a]))
                    p[a] = absolute ? words.get(letters[a]) : p[a] + words.get(letters[a]);
            result.push_back({p[0], p[1], p[2], feed});
        }
        return result;
    }

    test::TempFolder folder;
};

TEST_F(LevellingTest, TheScanReadsAsAGridInAnyOrderAndInterpolatesBilinearly) {
    const HeightMap map = standardMap();
    ASSERT_EQ(map.columns(), (std::vector<double>{0, 1, 2, 3, 4}));
    ASSERT_EQ(map.rows(), (std::vector<double>{0, 1, 2, 3}));
    struct Case {
        double x, y;
        bool covered;
        double height;
    };
    const Case cases[] = {
        {0, 0, true, twisted(0, 0)},
        {4, 3, true, twisted(4, 3)},
        {2.3, 1.7, true, twisted(2.3, 1.7)},
        {3.99, 0.01, true, twisted(3.99, 0.01)},
        // Within half a step beyond an edge: the edge's height, not an extrapolation.
        {-0.5, 1.5, true, twisted(0, 1.5)},
        {4.4, 3.5, true, twisted(4, 3)},
        {2, -0.49, true, twisted(2, 0)},
        {-0.51, 1, false, 0},
        {2, 3.51, false, 0},
        {4.6, 0, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.covers(c.x, c.y), c.covered) << c.x << ", " << c.y;
        if (c.covered) {
            EXPECT_NEAR(map.heightAt(c.x, c.y), c.height, 1e-12) << c.x << ", " << c.y;
        }
    }
}

TEST_F(LevellingTest, AFileThatIsNotAGridIsRefusedSayingWhy) {
    const std::string good = "0,0,0.1\r\n1,0,0.2\r\n0,1,0.3\r\n1,1,0.4\r\n";
    struct Case {
        std::string text;
        std::string says;
    };
    const Case cases[] = {
        {"0,0,0.1\r\n1,0,0.2\r\n0,1,0.3\r\n", "no point at X1.0000 Y1.0000"},
        {good + "1,1,0.5\r\n", "lines 4 and 5 both measure X1.0000 Y1.0000"},
        {"0,0,0.1\r\n1,0,0.2\r\n2,0,0.2\r\n", "1 row(s)"},
        {"0, 0\r\n1, 0\r\n", "line 1 (\"0, 0\") is not a point"},
        {good + "G1X1Y1Z0\r\n", "line 5"},
        {"0,0,nan\r\n" + good.substr(9), "line 1"},
        {"", "0 column(s)"},
    };
    for (const Case& c : cases) {
        try {
            mapOf(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const HeightMapError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos)
                << error.what() << " / expected: " << c.says;
        }
    }
    EXPECT_NO_THROW(mapOf(good));
}

// Feed moves follow the surface at the programmed depth: split at every grid line and at the
// longest piece, the same in absolute and relative distances and in the program's own units.
TEST_F(LevellingTest, FeedMovesFollowTheSurfaceAtTheirDepth) {
    const HeightMap map = standardMap();
    struct Case {
        const char* name;
        std::string program;
        double unit;  // program units per scan unit
        std::optional<bool> machineMetric;
    };
    const Case cases[] = {
        {"absolute", "G90 G0 X0.2 Y0.3 Z1\nG1 Z-0.01 F10\nX3.9 Y2.8\nY0.1\n", 1, std::nullopt},
        {"relative", "G0 X0.2 Y0.3 Z1\nG91\nG1 Z-1.01 F10\nX3.7 Y2.5\nY-2.7\n", 1, std::nullopt},
        {"millimetres on an inch machine",
         "G21 G90 G0 X5.08 Y7.62 Z25.4\nG1 Z-0.254\nX99.06 Y71.12\nY2.54\n", 25.4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Visit> path =
            visits(levelled(map, c.program, {.machineMetric = c.machineMetric, .maxPiece = 0.3}));
        ASSERT_GE(path.size(), 3u);
        // The rapids stand as written.
        EXPECT_FALSE(path[0].feed);
        EXPECT_NEAR(path[0].z, 1 * c.unit, 1e-9);
        double gridCrossings = 0;
        for (std::size_t i = 1; i < path.size(); ++i) {
            const Visit& v = path[i];
            ASSERT_TRUE(v.feed);
            const double x = v.x / c.unit, y = v.y / c.unit;
            EXPECT_NEAR(v.z / c.unit - twisted(x, y), -0.01, 2e-5) << x << ", " << y;
            if (i >= 2) {
                const Visit& u = path[i - 1];
                EXPECT_LE(std::hypot(x - u.x / c.unit, y - u.y / c.unit), 0.3 + 1e-9);
                // No piece reaches over a grid line.
                EXPECT_LE(std::abs(std::floor(x + 1e-9) - std::floor(u.x / c.unit + 1e-9)) +
                              std::abs(std::floor(y + 1e-9) - std::floor(u.y / c.unit + 1e-9)),
                          1.0)
                    << x << ", " << y;
                if (std::abs(x - std::round(x)) < 1e-9) ++gridCrossings;
            }
        }
        EXPECT_NEAR(path.back().x / c.unit, 3.9, 1e-5);
        EXPECT_NEAR(path.back().y / c.unit, 0.1, 1e-5);
        EXPECT_GE(gridCrossings, 3);
    }
}

// A program that changes its units carries on from where it stands, in the new units.
TEST_F(LevellingTest, AChangeOfUnitsKeepsThePosition) {
    const std::vector<Visit> path =
        visits(levelled(standardMap(), "G20 G0 X0.2 Y0.3 Z1\nG1 Z-0.01 F10\nG21\nX99.06 Y71.12\n",
                        {.machineMetric = false, .maxPiece = 0.3}));
    ASSERT_GE(path.size(), 4u);
    // From (5.08, 7.62) mm straight to (99.06, 71.12) mm, 0.01 inch deep.
    for (std::size_t i = 2; i < path.size(); ++i) {
        const double t = (path[i].x - 5.08) / (99.06 - 5.08);
        EXPECT_GT(t, 0);
        EXPECT_NEAR(path[i].y, 7.62 + t * (71.12 - 7.62), 1e-4);
        EXPECT_NEAR(path[i].z / 25.4 - twisted(path[i].x / 25.4, path[i].y / 25.4), -0.01, 2e-5);
    }
}

// Arcs become lines within the program's G64 P tolerance (a default without it), and their
// points too are lifted by the surface.
TEST_F(LevellingTest, ArcsBecomeLinesWithinTheTolerance) {
    const HeightMap map = standardMap();
    struct Case {
        const char* name;
        std::string arc;  // from (1, 1.5)
        double cx, cy, r;
        double tolerance;
        double endX, endY;
        double viaX, viaY;  // where the arc stands a quarter of its way along
    };
    const Case cases[] = {
        {"full circle by I J", "G2 X1 Y1.5 I1 J0\n", 2, 1.5, 1, 0.0005, 1, 1.5, 2, 2.5},
        {"quarter by R, counterclockwise", "G3 X2 Y2.5 R1\n", 1, 2.5, 1, 0.0005, 2, 2.5, 1.38268,
         1.57612},
        {"three quarters by a negative R", "G2 X2 Y2.5 R-1\n", 1, 2.5, 1, 0.0005, 2, 2.5, 0.07612,
         2.11732},
        {"absolute centre, coarse G64", "G90.1 G64 P0.01\nG3 X1 Y1.5 I2 J1.5\n", 2, 1.5, 1, 0.01, 1,
         1.5, 2, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Visit> path =
            visits(levelled(map, "G0 X1 Y1.5 Z1\nG1 Z-0.01 F5\n" + c.arc, {.maxPiece = 10}));
        ASSERT_GT(path.size(), 8u);
        for (std::size_t i = 2; i < path.size(); ++i) {
            const Visit& v = path[i];
            const Visit& u = path[i - 1];
            // Every point on the circle or on a chord of it (a grid line splits chords).
            const double radius = std::hypot(v.x - c.cx, v.y - c.cy);
            EXPECT_LE(radius, c.r + 1e-5);
            EXPECT_GE(radius, c.r - c.tolerance - 1e-5);
            // The chord's middle stays within the tolerance of the circle.
            const double mid = std::hypot((v.x + u.x) / 2 - c.cx, (v.y + u.y) / 2 - c.cy);
            EXPECT_LE(c.r - mid, c.tolerance + 1e-5);
            // Beyond the grid's edge (Y 3) the edge's height holds.
            EXPECT_NEAR(v.z - twisted(v.x, std::min(v.y, 3.0)), -0.01, 2e-5);
        }
        EXPECT_NEAR(path.back().x, c.endX, 1e-5);
        EXPECT_NEAR(path.back().y, c.endY, 1e-5);
        // Which way round: the path passes the quarter point in its first half.
        std::size_t nearest = 1;
        for (std::size_t i = 1; i < path.size(); ++i)
            if (std::hypot(path[i].x - c.viaX, path[i].y - c.viaY) <
                std::hypot(path[nearest].x - c.viaX, path[nearest].y - c.viaY))
                nearest = i;
        EXPECT_LT(std::hypot(path[nearest].x - c.viaX, path[nearest].y - c.viaY), 0.05);
        EXPECT_LT(nearest, path.size() / 2);
    }
}

TEST_F(LevellingTest, WhatCannotBeLevelledIsRefusedNamingTheLine) {
    const HeightMap map = standardMap();
    struct Case {
        std::string program;
        long line;
        std::string says;
        std::optional<bool> machineMetric = std::nullopt;
    };
    const Case cases[] = {
        {"G0 X1 Y1 Z1\nG1 Z0\nX4.4\nX4.6 Y2\nX9\n", 4, "X4.6000 Y2.0000 lies outside"},
        {"G0 X-2 Y1 Z1\nG1 Z0\n", 2, "X-2.0000 Y1.0000 lies outside"},
        {"G0 X1 Y1\nG1 X2 Z0\n", 2, "a feed move from a position the program has not set"},
        {"G0 X1 Y1 Z1\nG53 G0 Z0\nG1 X2 Z0\n", 3, "after G28 or G53"},
        {"G0 X1 Y1 Z1\nG92 X0 Y0\n", 2, "G92"},
        {"G0 X1 Y1 Z1\nG81 X2 Y2 Z-0.1 R0.1\n", 2, "drilling cycle (G81)"},
        {"G0 X1 Y1 Z1\nG18 G2 X2 Z1 I0.5 K0\n", 2, "XY plane (G17)"},
        {"G21\n", 1, "machine's units are not known"},
        {"G0 X1 Y1 Z1\nG2 X2 Y1 I0.2 J0\n", 2, "does not lie on its circle"},
        {"G0 X1 Y1 Z1\nG1 X2 W3\n", 2, "W"},
    };
    for (const Case& c : cases) {
        try {
            levelled(map, c.program, {.machineMetric = c.machineMetric});
            ADD_FAILURE() << "levelled: " << c.program;
        } catch (const ProgramError& error) {
            EXPECT_EQ(error.line(), c.line) << c.program;
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos)
                << error.what() << " / expected: " << c.says;
        }
    }
}

// The levelled program is a new file beside the original, named in its header; a program that
// cannot be levelled leaves no file, and the original is never written over.
TEST_F(LevellingTest, TheLevelledFileNamesItsScanAndNeverReplacesTheProgram) {
    const std::string scan = scanText(5, 4, 0, 0, 1, twisted);
    test::writeText(folder / "PLATE.TXT", scan);
    const std::string program = "%\nG0 X1 Y1 Z1\nG1 Z-0.01\nX3\nM30\n%\n";
    test::writeText(folder / "plate.nc", program);

    const LevelOutcome done =
        levelProgramFile(folder / "PLATE.TXT", folder / "plate.nc", folder / "plate-L.nc", {});
    ASSERT_EQ(done.exitCode, kPreprocessOk) << done.message;
    const std::string out = test::readText(folder / "plate-L.nc");
    EXPECT_EQ(out.substr(0, out.find("G0")), "%\n" + levelledHeader(done.scan, "plate.nc") + "\n");
    EXPECT_EQ(levelledFrom(folder / "plate-L.nc"), "plate.nc");
    EXPECT_FALSE(levelledFrom(folder / "plate.nc"));
    const std::optional<ScanIdentity> named = levelledWith(folder / "plate-L.nc");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name, "PLATE.TXT");
    EXPECT_EQ(named->size, scan.size());
    EXPECT_EQ(named->checksum, done.scan.checksum);
    EXPECT_FALSE(levelledWith(folder / "plate.nc"));
    // Another scan, one height changed, is told apart.
    test::writeText(folder / "PLATE.TXT", scan.substr(0, scan.size() - 3) + "9\r\n");
    ScanIdentity changed;
    (void)readHeightMap(folder / "PLATE.TXT", changed);
    EXPECT_NE(changed.checksum, named->checksum);

    struct Case {
        const char* output;
        std::string program;
        int exitCode;
    };
    const Case refused[] = {
        {"plate.nc", program, kPreprocessBadArguments},
        {"./PLATE.TXT", program, kPreprocessBadArguments},
        {"out.nc", "G0 X1 Y1 Z1\nG1 Z0\nX9\n", kPreprocessProgramError},
        {"missing/out.nc", program, kPreprocessFileError},
    };
    for (const Case& c : refused) {
        test::writeText(folder / "in.nc", c.program);
        const std::filesystem::path input =
            c.exitCode == kPreprocessBadArguments ? folder / "plate.nc" : folder / "in.nc";
        const LevelOutcome outcome =
            levelProgramFile(folder / "PLATE.TXT", input, folder / c.output, {});
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.output << ": " << outcome.message;
        EXPECT_FALSE(outcome.message.empty());
        EXPECT_EQ(test::readText(input),
                  c.exitCode == kPreprocessBadArguments ? program : c.program);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "out.nc"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              4)
        << "no temporaries left behind";
    test::writeText(folder / "bad.txt", "1,2\r\n");
    EXPECT_EQ(
        levelProgramFile(folder / "bad.txt", folder / "plate.nc", folder / "o.nc", {}).exitCode,
        kLevelScanNotAGrid);
}

// Everything else stands as written: rapids, modes, the words on a feed line in front of its
// pieces and a stop behind them, the program's end and what follows it.
TEST_F(LevellingTest, RapidsAndOtherWordsStandAsWritten) {
    const HeightMap map = standardMap();
    const std::string out = levelled(map,
                                     "(engrave)\nG0 X1 Y1 Z0.5\nN10 G1 Z-0.01 F12 S9000 M3 M0\n"
                                     "G0 Z0.5\nX2\nM30\nG1 X99\n",
                                     {.maxPiece = 10});
    // The surface at (1, 1) stands 0.093 high.
    EXPECT_EQ(out,
              "(engrave)\nG0 X1 Y1 Z0.5\nN10 F12 S9000 M3\nG1 X1 Y1 Z0.083"
              "\nM0\nG0 Z0.5\nX2\nM30\nG1 X99\n");
}

}  // namespace
}  // namespace vantor
