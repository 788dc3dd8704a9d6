#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "preview/toolpath.h"

namespace vantor::preview {

enum class ViewPreset { Top, Front, Side, Iso };

// Where a model point lands on the screen: x to the right, y downwards, in pixels.
struct Projection {
    std::array<double, 4> row0{};  // sx = row0 . (x, y, z, 1)
    std::array<double, 4> row1{};  // sy = row1 . (x, y, z, 1)

    std::array<double, 2> operator()(const Point3& p) const {
        return {row0[0] * p[0] + row0[1] * p[1] + row0[2] * p[2] + row0[3],
                row1[0] * p[0] + row1[1] * p[1] + row1[2] * p[2] + row1[3]};
    }
};

// The viewer's camera: a parallel projection turned about Z (yaw) and then tilted about the
// screen's horizontal (pitch), a scale in pixels per unit, the model point shown at the centre
// of the view and a pan in pixels.
struct Camera {
    double yaw = 0;
    double pitch = 0;
    double scale = 1;
    Point3 centre{0, 0, 0};
    double panX = 0;
    double panY = 0;

    // Top: X right, Y up. Front: X right, Z up. Side (from +X): Y right, Z up. Iso: from the
    // front right, above.
    void setPreset(ViewPreset preset);
    // Centres the extents and scales them to fill the view (with a margin); pan cleared.
    void fit(const Extents& extents, double width, double height);
    // Turns the view by a drag of (dx, dy) pixels.
    void rotateBy(double dx, double dy);
    // Zooms by `factor` keeping the model point under (x, y) where it is.
    void zoomAt(double factor, double x, double y, double width, double height);

    Projection projection(double width, double height) const;
};

// A line on the screen.
struct ScreenSegment {
    double x1, y1, x2, y2;
};

// What is drawn for one frame: the polylines projected, with
//  - the points that land within `minPixels` of the last drawn point of their polyline passed
//    over (the polyline's own end is always drawn),
//  - lines that pass only over pixels already drawn (or off the view) left out: rings or passes
//    closer together than a pixel draw those pixels once, not once per pass (`coverageCell`
//    pixels square count as one: 1 at rest, more while the view turns).
// On a dense program this keeps a frame to about as many lines as the view has pixels.
struct ScreenPath {
    std::vector<ScreenSegment> feeds;
    std::vector<ScreenSegment> rapids;
    std::vector<std::uint8_t> drawn;  // a byte per pixel of the view, per frame
};
void projectToolpath(const Toolpath& path, const Projection& projection, double width,
                     double height, double minPixels, ScreenPath& out, double coverageCell = 1);

}  // namespace vantor::preview
