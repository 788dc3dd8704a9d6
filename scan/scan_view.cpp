/*
 * Holds the scan view's state (two projection angles, the user scale and the box last fitted) and
 * changes it for the side-bar buttons, mouse pans and turns, new points and a program's toolpath.
 * Each change that needs a full redraw bumps revision. fitTo projects a box's eight corners and
 * sets the scale around them, keeping the box so later turns recentre on it.
 */
#include "scan/scan_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vantor {

namespace {

constexpr double kPi = std::numbers::pi;
// How much room a fitted view leaves around what it fits.
constexpr double kFitMargin = 1.3;

}  // namespace

ScreenMapping screenMapping(const ViewScale& s, double widthPixels, double heightPixels) {
    ScreenMapping m;
    const double w = std::max(widthPixels, 1.0);
    const double h = std::max(heightPixels, 1.0);
    // The height is negative, hence fabs, and the larger ratio wins so the whole scale fits: 10.3
    // units in 1030 by 515 pixels gives max(0.01, 0.02) = 0.02 units per pixel, leaving blank
    // space at the sides.
    m.unitsPerPixel = std::max(std::fabs(s.width) / w, std::fabs(s.height) / h);
    // A zero scale would make pixelX and pixelY divide by zero.
    if (m.unitsPerPixel <= 0) m.unitsPerPixel = 1;
    m.centreX = s.left + s.width / 2;
    m.centreY = s.top + s.height / 2;
    m.pixelCentreX = w / 2;
    m.pixelCentreY = h / 2;
    return m;
}

void ScanView::centreOrigin(double unitFactor) {
    // Without a fitted box, recentre leaves the scale alone, so later turns keep the origin in the
    // middle.
    fitted_.reset();
    scale.width = kStartScaleWidth * unitFactor;
    scale.height = kStartScaleHeight * unitFactor;
    scale.left = -scale.width / 2;
    scale.top = -scale.height / 2;
    ++revision;
}

void ScanView::topView() {
    alpha = -kPi / 2;
    beta = kPi / 2;
    recentre();
    ++revision;
}

void ScanView::isoView() {
    alpha = -kPi / 4;
    beta = kPi / 4;
    recentre();
    ++revision;
}

void ScanView::recentre() {
    if (!fitted_) return;
    const ScanBounds& b = *fitted_;
    // v and w are negated as in fitTo, so this is where the box's middle is drawn.
    const PlanePoint middle =
        projection()((b.minU + b.maxU) / 2, -(b.minV + b.maxV) / 2, -(b.minW + b.maxW) / 2);
    scale.left = middle.x - scale.width / 2;
    scale.top = middle.y - scale.height / 2;
}

void ScanView::zoomIn() {
    // A width of 10 becomes 8 and the left edge moves in by 0.8; zoomOut makes it 12 and moves the
    // edge out by 1.2.
    scale.width *= 0.8;
    scale.height *= 0.8;
    scale.left += 0.1 * scale.width;
    scale.top += 0.1 * scale.height;
    ++revision;
}

void ScanView::zoomOut() {
    scale.width *= 1.2;
    scale.height *= 1.2;
    scale.left -= 0.1 * scale.width;
    scale.top -= 0.1 * scale.height;
    ++revision;
}

void ScanView::leftRelease(PlanePoint at) {
    // The scale moves opposite to the drag, so the drawing follows the pointer; panFrom_ is set by
    // leftPress.
    scale.left -= at.x - panFrom_.x;
    scale.top -= at.y - panFrom_.y;
    ++revision;
}

void ScanView::rightPress(PlanePoint at) {
    // rightRelease subtracts the release position, so a drag of one scale width to the right
    // lowers alpha by one radian, and a drag of one height changes beta by one radian.
    turnP_ = at.x / scale.width + alpha;
    turnQ_ = beta - at.y / scale.height;
}

void ScanView::rightRelease(PlanePoint at) {
    alpha = turnP_ - at.x / scale.width;
    beta = turnQ_ + at.y / scale.height;
    recentre();
    ++revision;
}

ViewProjection::ViewProjection(double alpha, double beta)
    : sinAlpha(std::sin(alpha)),
      cosAlpha(std::cos(alpha)),
      sinBeta(std::sin(beta)),
      cosBeta(std::cos(beta)) {}

bool ScanView::inView(PlanePoint p) const {
    const double right = scale.left + scale.width;
    const double bottom = scale.top + scale.height;
    return p.x >= std::min(scale.left, right) && p.x <= std::max(scale.left, right) &&
           p.y >= std::min(scale.top, bottom) && p.y <= std::max(scale.top, bottom);
}

void ScanView::fitTo(const ScanBounds& box, double minimumSize) {
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -minX;
    double minY = minX;
    double maxY = -minX;
    const ViewProjection project = projection();
    for (double u : {box.minU, box.maxU})
        for (double v : {box.minV, box.maxV})
            for (double w : {box.minW, box.maxW}) {
                // The corners as drawn: (u, -v, -w) of the stored coordinates.
                const PlanePoint p = project(u, -v, -w);
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
    // Keep the scale's proportions: the larger extent decides.
    const double aspect = std::fabs(scale.height / scale.width);
    double width =
        std::max({(maxX - minX) * kFitMargin, (maxY - minY) * kFitMargin / aspect, minimumSize});
    if (!std::isfinite(width) || width <= 0) width = minimumSize;
    scale.width = width;
    // Negative, so y grows upwards, and kept at the previous aspect ratio.
    scale.height = -width * aspect;
    scale.left = (minX + maxX) / 2 - scale.width / 2;
    scale.top = (minY + maxY) / 2 - scale.height / 2;
    fitted_ = box;
    ++revision;
}

void ScanView::startScan(bool trace) {
    content = PictureContent::ScanPoints;
    if (trace) {
        topView();
    } else {
        isoView();
    }
}

void ScanView::pointRecorded(const ScanState& state, double minimumSize) {
    if (state.scanPoints.empty()) return;
    const ScanPoint& newest = state.scanPoints.back();
    // Only a run's first point, or one drawn outside the area, refits the view; in trace mode w is
    // left out of the projection.
    if (state.scanPoints.size() == 1 || !inView(projection().stored(newest, state.traceMode))) {
        // The bounds start at 0 (the origin stays in the picture); what is fitted is the
        // points themselves.
        ScanBounds box{newest.u, newest.u, newest.v, newest.v, newest.w, newest.w};
        for (const ScanPoint& p : state.scanPoints) {
            box.minU = std::min(box.minU, p.u);
            box.maxU = std::max(box.maxU, p.u);
            box.minV = std::min(box.minV, p.v);
            box.maxV = std::max(box.maxV, p.v);
            if (state.traceMode) continue;
            box.minW = std::min(box.minW, p.w);
            box.maxW = std::max(box.maxW, p.w);
        }
        if (state.traceMode) box.minW = box.maxW = 0;
        fitTo(box, minimumSize);
    }
}

void ScanView::showProgram(ProgramPicture picture, double minimumSize) {
    program = std::move(picture);
    content = PictureContent::Program;
    fitTo(program.bounds, minimumSize);
}

bool ScanView::toolSeenAt(double x, double y, double z) {
    const ScanPoint at{y, -x, z};
    // An unchanged position adds nothing, so the trail has no consecutive duplicates, and false
    // tells the caller there is nothing new to draw.
    if (program.toolKnown && !program.trail.empty() && program.trail.back() == at) return false;
    program.trail.push_back(at);
    program.toolKnown = true;
    return true;
}

}  // namespace vantor
