#include "preview/camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantor::preview {

namespace {

constexpr double kFitMargin = 0.9;
constexpr double kRadiansPerPixel = 0.01;

// The rotation's first two rows: screen right and screen up in model axes.
struct Axes {
    std::array<double, 3> right;
    std::array<double, 3> up;
};

Axes axesOf(double yaw, double pitch) {
    const double cy = std::cos(yaw), sy = std::sin(yaw);
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    // Turned about Z: x' = x cy - y sy, y' = x sy + y cy; tilted: up = y' cp - z sp.
    return {{cy, -sy, 0}, {sy * cp, cy * cp, -sp}};
}

double dot3(const std::array<double, 3>& a, const Point3& p) {
    return a[0] * p[0] + a[1] * p[1] + a[2] * p[2];
}

}  // namespace

void Camera::setPreset(ViewPreset preset) {
    const double quarter = std::numbers::pi / 2;
    switch (preset) {
        case ViewPreset::Top:
            yaw = 0;
            pitch = 0;
            break;
        case ViewPreset::Front:
            yaw = 0;
            pitch = -quarter;
            break;
        case ViewPreset::Side:
            yaw = -quarter;
            pitch = -quarter;
            break;
        case ViewPreset::Iso:
            yaw = -std::numbers::pi / 4;
            pitch = -std::acos(1 / std::sqrt(3.0));
            break;
    }
}

void Camera::fit(const Extents& extents, double width, double height) {
    panX = panY = 0;
    if (extents.empty) return;
    for (std::size_t k = 0; k < 3; ++k)
        centre[k] = (extents.low[k] + extents.high[k]) / 2;
    const Axes axes = axesOf(yaw, pitch);
    double spanX = 0;
    double spanY = 0;
    for (int corner = 0; corner < 8; ++corner) {
        Point3 p;
        for (std::size_t k = 0; k < 3; ++k)
            p[k] = ((corner >> k) & 1) ? extents.high[k] : extents.low[k];
        Point3 d{p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
        spanX = std::max(spanX, 2 * std::abs(dot3(axes.right, d)));
        spanY = std::max(spanY, 2 * std::abs(dot3(axes.up, d)));
    }
    const double sx = spanX > 0 ? width / spanX : 1e30;
    const double sy = spanY > 0 ? height / spanY : 1e30;
    scale = std::min(sx, sy);
    if (scale >= 1e30) scale = 1;  // a single point
    scale *= kFitMargin;
}

void Camera::rotateBy(double dx, double dy) {
    yaw += dx * kRadiansPerPixel;
    pitch = std::clamp(pitch + dy * kRadiansPerPixel, -std::numbers::pi, std::numbers::pi);
}

void Camera::zoomAt(double factor, double x, double y, double width, double height) {
    // The point under the cursor stays: its offset from the view's centre scales with it.
    const double ox = x - (width / 2 + panX);
    const double oy = y - (height / 2 + panY);
    panX -= ox * (factor - 1);
    panY -= oy * (factor - 1);
    scale *= factor;
}

Projection Camera::projection(double width, double height) const {
    const Axes axes = axesOf(yaw, pitch);
    Projection p;
    const double cx = width / 2 + panX;
    const double cy = height / 2 + panY;
    for (std::size_t k = 0; k < 3; ++k) {
        p.row0[k] = scale * axes.right[k];
        p.row1[k] = -scale * axes.up[k];
    }
    p.row0[3] = cx - scale * dot3(axes.right, centre);
    p.row1[3] = cy + scale * dot3(axes.up, centre);
    return p;
}

namespace {

// The view's pixels that lines have been drawn on in this frame.
class Coverage {
  public:
    // `cell` pixels square make one cell: coarser cells draw fewer lines (while turning).
    Coverage(std::vector<std::uint8_t>& pixels, double width, double height, double cell)
        : pixels_(pixels),
          cell_(cell),
          columns_(std::max(1, static_cast<int>(std::ceil(width / cell)))),
          rows_(std::max(1, static_cast<int>(std::ceil(height / cell)))) {
        pixels_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0);
    }

    // Marks the pixels along the line; true when any of them was not drawn before (a line
    // that only passes over drawn pixels, or off the view, adds nothing to the picture).
    bool draw(double x1, double y1, double x2, double y2) {
        x1 /= cell_;
        y1 /= cell_;
        x2 /= cell_;
        y2 /= cell_;
        const double span = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
        if (span > kLongestWalk) return true;
        const int steps = std::max(1, static_cast<int>(std::ceil(span)));
        bool added = false;
        for (int i = 0; i <= steps; ++i) {
            const double f = static_cast<double>(i) / steps;
            const double x = x1 + f * (x2 - x1);
            const double y = y1 + f * (y2 - y1);
            if (!(x >= 0 && y >= 0 && x < columns_ && y < rows_)) continue;
            std::uint8_t& p = pixels_[static_cast<std::size_t>(static_cast<int>(y)) *
                                          static_cast<std::size_t>(columns_) +
                                      static_cast<std::size_t>(static_cast<int>(x))];
            added = added || p == 0;
            p = 1;
        }
        return added;
    }

  private:
    // A line longer than this on the screen is drawn without looking.
    static constexpr double kLongestWalk = 4096;
    std::vector<std::uint8_t>& pixels_;
    double cell_;
    int columns_;
    int rows_;
};

}  // namespace

void projectToolpath(const Toolpath& path, const Projection& projection, double width,
                     double height, double minPixels, ScreenPath& out, double coverageCell) {
    out.feeds.clear();
    out.rapids.clear();
    const double min2 = minPixels * minPixels;
    for (const MoveKind kind : {MoveKind::Feed, MoveKind::Rapid}) {
        Coverage coverage(out.drawn, width, height, coverageCell);
        std::vector<ScreenSegment>& target = kind == MoveKind::Rapid ? out.rapids : out.feeds;
        for (const Polyline& line : path.polylines) {
            if (line.kind != kind) continue;
            auto [lastX, lastY] = projection(path.points[line.first]);
            const std::uint32_t end = line.first + line.count;
            for (std::uint32_t i = line.first + 1; i < end; ++i) {
                const auto [x, y] = projection(path.points[i]);
                const double dx = x - lastX;
                const double dy = y - lastY;
                if (dx * dx + dy * dy < min2 && i + 1 != end) continue;
                if (coverage.draw(lastX, lastY, x, y)) target.push_back({lastX, lastY, x, y});
                lastX = x;
                lastY = y;
            }
        }
    }
}

}  // namespace vantor::preview
