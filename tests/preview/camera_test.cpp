#include "preview/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vantor::preview {
namespace {

struct Direction {
    double right;  // screen x grows
    double up;     // screen y falls
};

Direction directionOf(const Camera& camera, const Point3& axis) {
    const Projection p = camera.projection(800, 600);
    const auto [x0, y0] = p(Point3{0, 0, 0});
    const auto [x1, y1] = p(axis);
    return {x1 - x0, y0 - y1};
}

TEST(Camera, PresetsShowTheAxesWhereAMachinistExpectsThem) {
    Camera c;
    c.scale = 10;
    const Point3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    c.setPreset(ViewPreset::Top);
    EXPECT_NEAR(directionOf(c, x).right, 10, 1e-9);
    EXPECT_NEAR(directionOf(c, y).up, 10, 1e-9);
    c.setPreset(ViewPreset::Front);
    EXPECT_NEAR(directionOf(c, x).right, 10, 1e-9);
    EXPECT_NEAR(directionOf(c, z).up, 10, 1e-9);
    EXPECT_NEAR(directionOf(c, y).up, 0, 1e-9);
    c.setPreset(ViewPreset::Side);
    EXPECT_NEAR(directionOf(c, y).right, 10, 1e-9);
    EXPECT_NEAR(directionOf(c, z).up, 10, 1e-9);
    c.setPreset(ViewPreset::Iso);
    EXPECT_GT(directionOf(c, x).right, 0);
    EXPECT_LT(directionOf(c, x).up, 0);
    EXPECT_GT(directionOf(c, y).right, 0);
    EXPECT_GT(directionOf(c, y).up, 0);
    EXPECT_GT(directionOf(c, z).up, 0);
    EXPECT_NEAR(directionOf(c, z).right, 0, 1e-9);
}

TEST(Camera, FitFillsTheViewAndZoomKeepsThePointUnderThePointer) {
    Extents e;
    e.add({-1, 2, -0.5f});
    e.add({3, 4, 0});
    Camera c;
    c.setPreset(ViewPreset::Top);
    c.fit(e, 800, 600);
    const Projection p = c.projection(800, 600);
    const auto [lx, ly] = p(Point3{-1, 2, 0});
    const auto [hx, hy] = p(Point3{3, 4, 0});
    EXPECT_NEAR(hx - lx, 0.9 * 800, 1e-6);  // 4 wide by 2 high: the width decides
    EXPECT_NEAR((lx + hx) / 2, 400, 1e-6);
    EXPECT_NEAR((ly + hy) / 2, 300, 1e-6);

    const auto before = p(Point3{3, 4, 0});
    c.zoomAt(2.0, before[0], before[1], 800, 600);
    const auto after = c.projection(800, 600)(Point3{3, 4, 0});
    EXPECT_NEAR(after[0], before[0], 1e-6);
    EXPECT_NEAR(after[1], before[1], 1e-6);
}

TEST(ScreenPath, DensePolylinesCollapseToThePixelsTheyCoverAndKeepTheirEnds) {
    Toolpath path;
    // 10000 points along 1 inch: 100 pixels at this scale.
    for (int i = 0; i <= 10000; ++i)
        path.points.push_back({static_cast<float>(i) / 10000, 0, 0});
    path.polylines.push_back({0, 10001, MoveKind::Feed});
    path.points.push_back({0, 0, 0});
    path.points.push_back({0, 0.001f, 0});  // a rapid shorter than a pixel is still drawn
    path.polylines.push_back({10001, 2, MoveKind::Rapid});
    Camera c;
    c.setPreset(ViewPreset::Top);
    c.scale = 100;
    c.centre = {0.5f, 0, 0};
    ScreenPath out;
    projectToolpath(path, c.projection(400, 300), 400, 300, 0.75, out);
    // 100 pixels in steps of at least 0.75 pixel.
    EXPECT_LE(out.feeds.size(), 134u);
    EXPECT_GE(out.feeds.size(), 100u);
    EXPECT_NEAR(out.feeds.back().x2, 250, 1e-6);  // the last point lands where it is
    EXPECT_EQ(out.rapids.size(), 1u);
    // Rings closer together than a pixel draw their pixels once.
    Toolpath rings;
    for (int ring = 0; ring < 200; ++ring) {
        const auto first = static_cast<std::uint32_t>(rings.points.size());
        const double r = 1 + ring * 0.0001;  // a hundredth of a pixel apart
        for (int k = 0; k <= 360; ++k)
            rings.points.push_back({static_cast<float>(r * std::cos(k * std::numbers::pi / 180)),
                                    static_cast<float>(r * std::sin(k * std::numbers::pi / 180)),
                                    0});
        rings.polylines.push_back({first, 361, MoveKind::Feed});
    }
    c.centre = {0, 0, 0};
    projectToolpath(rings, c.projection(400, 300), 400, 300, 0.75, out);
    EXPECT_LT(out.feeds.size(), 5 * 360u);  // the 2 pixels they span, not 200 x 360
    EXPECT_GE(out.feeds.size(), 360u);

    // Zoomed far in, lines off the view are left out.
    c.centre = {0.5f, 0, 0};
    c.scale = 100000;
    projectToolpath(path, c.projection(400, 300), 400, 300, 0.75, out);
    EXPECT_LT(out.feeds.size(), 50u);
}

}  // namespace
}  // namespace vantor::preview
