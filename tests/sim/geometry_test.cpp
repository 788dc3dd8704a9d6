// Parts on the table: STL files and the distances the probe's contact test rests on.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "sim/file_error.h"
#include "sim/solids.h"
#include "sim/stl_reader.h"
#include "sim/triangle_mesh.h"

namespace vantor::sim {
namespace {

// The bytes of the text without a terminating zero, as a file read into memory would give them.
std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// Builds a binary STL: an 80-byte header of spaces, a 32-bit triangle count, then 50 bytes per
// triangle. Two triangles give 84 + 2 × 50 = 184 bytes.
std::vector<std::uint8_t> binaryStl(const std::vector<Triangle>& triangles) {
    std::vector<std::uint8_t> bytes(80, ' ');
    // Least significant byte first, so the bytes come out little-endian whatever the host's byte
    // order.
    const auto put32 = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const auto putFloat = [&put32](float f) {
        // memcpy copies the float's bits without breaking aliasing rules.
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        put32(bits);
    };
    put32(static_cast<std::uint32_t>(triangles.size()));
    for (const Triangle& t : triangles) {
        for (int i = 0; i < 3; ++i)
            putFloat(0);
        for (const Vec3& p : t) {
            // Coordinates are narrowed to float; the test values such as 9.5 convert exactly, so
            // the parsed triangles can equal the source.
            putFloat(static_cast<float>(p.x));
            putFloat(static_cast<float>(p.y));
            putFloat(static_cast<float>(p.z));
        }
        bytes.push_back(0);
        bytes.push_back(0);
    }
    return bytes;
}

const std::string kAsciiWedge =
    "solid wedge\n"
    "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n"
    "      vertex 0 1 0\n    endloop\n  endfacet\n"
    "  facet normal 0 0 1\n    outer loop\n      vertex 1 0 0\n      vertex 1 1 0\n"
    "      vertex 0 1 0.5e0\n    endloop\n  endfacet\n"
    "endsolid wedge\n";

TEST(StlReader, ReadsAsciiFacets) {
    // The file name only appears in error messages, as the BadStlFile cases show.
    const auto triangles = parseStl(bytesOf(kAsciiWedge), "wedge.stl");
    ASSERT_EQ(triangles.size(), 2u);
    // Triangle 1, vertex 2 is the one written "0 1 0.5e0".
    EXPECT_EQ(triangles[1][2], (Vec3{0, 1, 0.5}));
}

TEST(StlReader, ReadsBinaryTrianglesEvenWhenTheHeaderSaysSolid) {
    const std::vector<Triangle> source{{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}},
                                       {Vec3{1, 2, 3}, Vec3{4, 5, 6}, Vec3{7, 8, 9.5}}};
    auto bytes = binaryStl(source);
    // The 31 characters of this text replace the header's first 31 spaces, with no terminator
    // copied, so the header begins with "solid" yet the file must still be read as binary.
    std::memcpy(bytes.data(), "solid exported by a CAD program", 31);
    EXPECT_EQ(parseStl(bytes, "part.stl"), source);
}

struct BadStl {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* expected;
};

class BadStlFile : public ::testing::TestWithParam<BadStl> {};

// Only SimFileError counts as a refusal; any other exception escapes and fails the test. The
// expected text only needs to appear somewhere in the message.
TEST_P(BadStlFile, IsRefusedWithItsNameAndWhere) {
    try {
        parseStl(GetParam().bytes, "part.stl");
        FAIL() << "accepted";
    } catch (const SimFileError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
    }
}

std::vector<std::uint8_t> binaryWithNaN() {
    auto bytes = binaryStl({{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}},
                            {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Offset 84 skips the header and count, 50 skips triangle 1, 12 skips triangle 2's normal and
    // 4 skips its first x, so the NaN lands in triangle 2's first y.
    std::memcpy(bytes.data() + 84 + 50 + 12 + 4, &nan, 4);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadStlFile,
    ::testing::Values(BadStl{"Empty", {}, "part.stl: too short for an STL file"},
                      BadStl{"Truncated", bytesOf(kAsciiWedge.substr(0, 60)),
                             "part.stl:4: file ends where vertex x belongs"},
                      BadStl{"Misspelt", bytesOf("solid x\nfacet normal 0 0 1\nouter lop\n"),
                             "part.stl:3: expected 'loop', found 'lop'"},
                      BadStl{"NotANumber", bytesOf("solid x\nfacet normal 0 0 one\n"),
                             "part.stl:2: bad number for normal z: 'one'"},
                      BadStl{"Garbage", std::vector<std::uint8_t>(300, 0xAB),
                             "neither ASCII STL (no 'solid' at the start) nor binary STL"},
                      BadStl{"BinaryNaN", binaryWithNaN(),
                             "part.stl: triangle 2 has a coordinate that is not a number"}),
    [](const ::testing::TestParamInfo<BadStl>& param) { return std::string(param.param.name); });

struct DistanceCase {
    const char* name;
    Solid solid;
    Vec3 point;
    double distance;
};

class SolidDistance : public ::testing::TestWithParam<DistanceCase> {};

// A tolerance of 1e-12 lets the square-root cases pass with rounding while still catching any
// wrong nearest feature.
TEST_P(SolidDistance, IsTheEuclideanDistanceToTheSolid) {
    EXPECT_NEAR(distanceTo(GetParam().solid, GetParam().point), GetParam().distance, 1e-12);
}

// A point inside a solid is at distance 0, not at its distance to the surface. BoxFace gives 3.5 −
// 2 = 1.5, and BoxCorner is √3 away from the corner (2,2,2). The cylinder results fit an axis
// along z with radius 1 from z 0 to 2: the rim point (4,0,6) is 3 out and 4 up from the edge, 5 in
// all. The plane cases treat everything below z = 1 as solid.
INSTANTIATE_TEST_SUITE_P(
    Cases, SolidDistance,
    ::testing::Values(
        DistanceCase{"BoxInside", BoxSolid{{0, 0, 0}, {2, 2, 2}}, {1, 1, 1}, 0},
        DistanceCase{"BoxFace", BoxSolid{{0, 0, 0}, {2, 2, 2}}, {1, 1, 3.5}, 1.5},
        DistanceCase{"BoxCorner", BoxSolid{{0, 0, 0}, {2, 2, 2}}, {3, 3, 3}, std::sqrt(3.0)},
        DistanceCase{"CylinderSide", CylinderSolid{0, 0, 1, 0, 2}, {3, 0, 1}, 2},
        DistanceCase{"CylinderTop", CylinderSolid{0, 0, 1, 0, 2}, {0.5, 0, 2.25}, 0.25},
        DistanceCase{"CylinderRim", CylinderSolid{0, 0, 1, 0, 2}, {4, 0, 6}, 5},
        DistanceCase{"SphereOutside", SphereSolid{{1, 2, 3}, 1}, {1, 2, 6}, 2},
        DistanceCase{"SphereInside", SphereSolid{{1, 2, 3}, 1}, {1, 2, 3.5}, 0},
        DistanceCase{"PlaneAbove", PlaneSolid{{0, 0, 1}, {0, 0, 1}}, {5, 5, 3}, 2},
        DistanceCase{"PlaneBelow", PlaneSolid{{0, 0, 1}, {0, 0, 1}}, {5, 5, -3}, 0},
        DistanceCase{"TriangleFace",
                     MeshSolid{std::make_shared<TriangleMesh>(std::vector<Triangle>{
                         {Vec3{0, 0, 0}, Vec3{4, 0, 0}, Vec3{0, 4, 0}}})},
                     {1, 1, 2},
                     2},
        DistanceCase{"TriangleEdge",
                     MeshSolid{std::make_shared<TriangleMesh>(std::vector<Triangle>{
                         {Vec3{0, 0, 0}, Vec3{4, 0, 0}, Vec3{0, 4, 0}}})},
                     {3, 3, 0},
                     std::sqrt(2.0)},
        DistanceCase{"TriangleVertex",
                     MeshSolid{std::make_shared<TriangleMesh>(std::vector<Triangle>{
                         {Vec3{0, 0, 0}, Vec3{4, 0, 0}, Vec3{0, 4, 0}}})},
                     {-3, -4, 0},
                     5}),
    [](const ::testing::TestParamInfo<DistanceCase>& param) {
        return std::string(param.param.name);
    });

// The tree answers exactly what looking at every triangle answers.
TEST(TriangleMesh, TreeAgreesWithEveryTriangle) {
    // The fixed seed makes the same mesh and query points on every run.
    std::mt19937 random(7);
    // Each triangle lies within 0.7 of its base point on each axis, and the triangles are
    // scattered through a 20-unit cube, so most queries are far from most triangles.
    std::uniform_real_distribution<double> coordinate(-10, 10), small(-0.7, 0.7);
    std::vector<Triangle> triangles;
    for (int i = 0; i < 2000; ++i) {
        const Vec3 base{coordinate(random), coordinate(random), coordinate(random)};
        triangles.push_back({base, base + Vec3{small(random), small(random), small(random)},
                             base + Vec3{small(random), small(random), small(random)}});
    }
    const TriangleMesh mesh(triangles);
    for (int i = 0; i < 300; ++i) {
        const Vec3 p{coordinate(random), coordinate(random), coordinate(random)};
        double nearest = std::numeric_limits<double>::max();
        for (const Triangle& t : triangles)
            nearest = std::min(nearest, pointTriangleDistance(p, t));
        // ASSERT_DOUBLE_EQ allows only a few units in the last place, so the tree must find the
        // same nearest triangle, not an approximation.
        ASSERT_DOUBLE_EQ(mesh.distanceTo(p), nearest);
        // within must say yes just above the true distance and no just below it; the added 1e-12
        // keeps the upper bound above zero when the distance is 0.
        EXPECT_TRUE(mesh.within(p, nearest * 1.0001 + 1e-12));
        EXPECT_FALSE(mesh.within(p, nearest * 0.9999));
    }
}

}  // namespace
}  // namespace vantor::sim
