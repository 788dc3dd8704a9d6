// The scanned surface under a levelled program: found from the program's header, read from the
// scan beside it, and laid out as the mesh the view draws.
#include "preview/scanned_surface.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

#include "preview/preview_document.h"
#include "tests/preview/preview_fixture.h"

namespace vantor::preview {
namespace {

using test::PreviewFolder;
using test::writeText;

bool hasFact(const PreviewDocument& d, const std::string& text) {
    const std::vector<std::string> facts = documentFacts(d);
    return std::any_of(facts.begin(), facts.end(),
                       [&](const std::string& f) { return f.find(text) != std::string::npos; });
}

TEST(ScannedSurface, ALevelledProgramShowsItsScanAsAMeshOfTheGrid) {
    PreviewFolder machine;
    const std::filesystem::path program = machine.writeLevelledPlate();
    const PreviewDocument document = loadDocument(program, machine.folder.path());
    const ScannedSurface& s = document.surface;
    ASSERT_FALSE(s.empty()) << s.note;
    EXPECT_EQ(s.scanName, "PLATE.TXT");
    EXPECT_TRUE(s.note.empty()) << s.note;
    ASSERT_EQ(s.columns, 4u);
    ASSERT_EQ(s.rows, 3u);
    for (int y = 0; y <= 2; ++y)
        for (int x = 0; x <= 3; ++x) {
            const Point3& p = s.node(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
            EXPECT_FLOAT_EQ(p[0], static_cast<float>(x));
            EXPECT_FLOAT_EQ(p[1], static_cast<float>(y));
            EXPECT_NEAR(p[2], test::plateHeight(x, y), 1e-4);
        }
    EXPECT_NEAR(s.extents.low[2], 0.1, 1e-6);
    EXPECT_NEAR(s.extents.high[2], 0.18, 1e-6);
    EXPECT_TRUE(hasFact(document,
                        "Surface: the scan PLATE.TXT, 4 x 3 points, Z 0.1000 to "
                        "0.1800 in"));

    // Every line joins neighbouring nodes: 3 along each of 3 rows, 2 along each of 4 columns.
    const std::vector<MeshLine> mesh = surfaceMesh(s);
    ASSERT_EQ(mesh.size(), 3u * 3u + 4u * 2u);
    for (const MeshLine& line : mesh) {
        const float dx = std::abs(line[1][0] - line[0][0]);
        const float dy = std::abs(line[1][1] - line[0][1]);
        EXPECT_FLOAT_EQ(dx + dy, 1) << "a line between non-neighbours";
        EXPECT_TRUE(dx == 0 || dy == 0);
    }
    // The levelled cut (the feed points below the plunge's start) lies 0.005 under the surface
    // it was levelled to, within the surface's range of heights.
    int cutPoints = 0;
    for (const Polyline& line : document.path.polylines) {
        if (line.kind != MoveKind::Feed) continue;
        for (std::uint32_t i = line.first; i < line.first + line.count; ++i) {
            const Point3& p = document.path.points[i];
            if (p[2] > 0.4) continue;
            ++cutPoints;
            EXPECT_GE(p[2], s.extents.low[2] - 0.0051);
            EXPECT_LE(p[2], s.extents.high[2] - 0.0049);
        }
    }
    EXPECT_GT(cutPoints, 8);
}

// What keeps the surface from being drawn, or makes it doubtful, is said among the facts.
TEST(ScannedSurface, AMissingBrokenOrChangedScanIsSaid) {
    PreviewFolder machine;
    const std::filesystem::path program = machine.writeLevelledPlate();
    const std::filesystem::path scan = machine.folder / "PLATE.TXT";
    const std::string original = test::readText(scan);
    struct Case {
        std::string scanText;  // empty: no scan beside the program
        bool drawn;
        std::string says;
    };
    const Case cases[] = {
        {original + "9.0,9.0,0.5\r\n", false, "PLATE.TXT: "},
        {original.substr(0, original.size() - 3) + "9\r\n", true,
         "the scan PLATE.TXT has changed since the program was levelled with it"},
        {"", false, "the scan PLATE.TXT is not beside the program"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(scan);
        if (!c.scanText.empty()) writeText(scan, c.scanText);
        const PreviewDocument document = loadDocument(program, machine.folder.path());
        EXPECT_EQ(!document.surface.empty(), c.drawn) << c.says;
        EXPECT_TRUE(hasFact(document, "Surface: " + c.says)) << document.surface.note;
    }
    // A program that was not levelled has no surface and says nothing of one.
    const PreviewDocument plain = loadDocument(machine.folder / "plate.nc", machine.folder.path());
    EXPECT_TRUE(plain.surface.empty());
    EXPECT_FALSE(hasFact(plain, "Surface"));
}

}  // namespace
}  // namespace vantor::preview
