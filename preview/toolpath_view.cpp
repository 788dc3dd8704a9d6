/*
 * Paints a toolpath scene with QPainter and turns mouse and wheel input into camera changes.
 * drawScene draws in layers: background, the scanned surface coloured by height class, the
 * projected feed and rapid segments, the plot overlay with error colours, then the axis cross.
 * SceneBuffers are reused from frame to frame. ToolpathView holds pointers to the path, plot and
 * surface given by setToolpath. It refits the camera on new data, presets and double clicks, and
 * on resize while it is still fitted. It draws coarsely while the left button drags.
 */
#include "preview/toolpath_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace vantor::preview {

namespace {

// How finely the path is drawn: at rest every pixel, while turning in cells of 3 x 3 pixels, so
// that turning stays smooth on a program of millions of moves.
constexpr double kRestMinPixels = 0.75;
constexpr double kTurningMinPixels = 2.5;
constexpr double kTurningCellPixels = 3;
constexpr double kAxisCrossPixels = 40;
// One wheel notch reports 120 units of angle, and each notch zooms by this factor, so two notches
// give 1.15 squared, about 1.32.
constexpr double kWheelStep = 1.15;

QColor colourOf(unsigned rgb) {
    // Splits 0xRRGGBB into channels, so 0x123456 gives red 0x12, green 0x34 and blue 0x56.
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void toLines(const std::vector<ScreenSegment>& segments, std::vector<QLineF>& lines) {
    // clear keeps the capacity, so the same vector is refilled for feeds and then for rapids on
    // every frame without reallocating.
    lines.clear();
    lines.reserve(segments.size());
    for (const ScreenSegment& s : segments)
        lines.emplace_back(s.x1, s.y1, s.x2, s.y2);
}

}  // namespace

unsigned errorColour(int errorClass) {
    // Green through yellow to red.
    static constexpr unsigned kScale[kErrorClasses] = {0x2ECC40, 0x7FD13B, 0xB8D435, 0xF0D530,
                                                       0xF5A623, 0xF27C1E, 0xE84A1A, 0xD7191C};
    // Classes outside the table are clamped to its ends instead of indexing past it.
    return kScale[std::clamp(errorClass, 0, kErrorClasses - 1)];
}

unsigned surfaceColour(int heightClass) {
    // Blue through green to ochre, darker than the path drawn over it, so that it stands out.
    static constexpr unsigned kScale[kSurfaceClasses] = {0x4A5FA8, 0x3F8F8F, 0x5FA05A, 0xA5A24A,
                                                         0xC08F55};
    return kScale[std::clamp(heightClass, 0, kSurfaceClasses - 1)];
}

void drawScene(QPainter& painter, const Toolpath& path, const PlotOverlay* plot,
               const Camera& camera, double width, double height, bool turning,
               SceneBuffers& buffers, const ScannedSurface* surface) {
    painter.fillRect(QRectF(0, 0, width, height), colourOf(kBackgroundColour));
    const Projection projection = camera.projection(width, height);

    if (surface != nullptr && !surface->empty()) {
        const float low = surface->extents.low[2];
        // A flat scan would give a span of zero, and this floor keeps the division finite and puts
        // every line in class 0.
        const float span = std::max(surface->extents.high[2] - low, 1e-9F);
        std::array<std::vector<QLineF>, kSurfaceClasses> byHeight;
        for (const MeshLine& line : surfaceMesh(*surface)) {
            const float middle = (line[0][2] + line[1][2]) / 2;
            // Each mesh line takes the class of its midpoint height, and the highest point, which
            // would give exactly kSurfaceClasses, is pulled back to the top class. With low 0,
            // span 10 and 5 classes, a midpoint of 7 lands in class 3.
            const int heightClass = std::min(
                kSurfaceClasses - 1, static_cast<int>((middle - low) / span * kSurfaceClasses));
            const auto [x1, y1] = projection(line[0]);
            const auto [x2, y2] = projection(line[1]);
            byHeight[static_cast<std::size_t>(heightClass)].emplace_back(x1, y1, x2, y2);
        }
        // Lines are grouped by class so that each colour needs one pen and one drawLines call.
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (int k = 0; k < kSurfaceClasses; ++k) {
            const auto& lines = byHeight[static_cast<std::size_t>(k)];
            painter.setPen(QPen(colourOf(surfaceColour(k)), 1));
            painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        }
    }
    // The path is drawn after the surface so that it lies on top of it. The thinning thresholds
    // depend on whether the view is turning.
    projectToolpath(path, projection, width, height, turning ? kTurningMinPixels : kRestMinPixels,
                    buffers.path, turning ? kTurningCellPixels : 1);

    // Path segments are drawn without antialiasing, while the surface before them and the axis
    // cross after them turn it on.
    painter.setRenderHint(QPainter::Antialiasing, false);
    toLines(buffers.path.feeds, buffers.lines);
    painter.setPen(QPen(colourOf(kFeedColour), 1));
    painter.drawLines(buffers.lines.data(), static_cast<int>(buffers.lines.size()));
    toLines(buffers.path.rapids, buffers.lines);
    QPen rapid(colourOf(kRapidColour), 1, Qt::DashLine);
    painter.setPen(rapid);
    painter.drawLines(buffers.lines.data(), static_cast<int>(buffers.lines.size()));

    if (plot != nullptr && !plot->empty()) {
        // The plot holds X and Y only: it lies in the plane Z = 0 of the program.
        buffers.lines.clear();
        for (auto& lines : buffers.errorLines)
            lines.clear();
        auto screen = [&](const Point2& p) {
            const auto [x, y] = projection(Point3{p[0], p[1], 0});
            return QPointF(x, y);
        };
        // Segments run from the previous sample to sample i, so sample 0 only sets the starting
        // points.
        QPointF lastCommanded = screen(plot->commanded.front());
        QPointF lastActual = screen(plot->actual.front());
        // A maximum error of zero would make the division fail, so 1 is used instead and every
        // segment falls in class 0.
        const float top = plot->maxError > 0 ? plot->maxError : 1;
        for (std::size_t i = 1; i < plot->commanded.size(); ++i) {
            const QPointF c = screen(plot->commanded[i]);
            const QPointF a = screen(plot->actual[i]);
            // A sample not joined to the one before starts a new run, so the starting points move
            // without drawing a segment.
            if (!plot->joined[i]) {
                lastCommanded = c;
                lastActual = a;
                continue;
            }
            buffers.lines.emplace_back(lastCommanded, c);
            // This uses the same even split as the legend: an error of 0.005 against a maxError of
            // 0.008 with 8 classes gives 5.0, which is class 5, and the maximum error itself
            // clamps to the top class.
            const int errorClass =
                std::min(kErrorClasses - 1, static_cast<int>(plot->error[i] / top * kErrorClasses));
            buffers.errorLines[static_cast<std::size_t>(errorClass)].emplace_back(lastActual, a);
            lastCommanded = c;
            lastActual = a;
        }
        painter.setPen(QPen(colourOf(kCommandedColour), 1));
        painter.drawLines(buffers.lines.data(), static_cast<int>(buffers.lines.size()));
        for (int k = 0; k < kErrorClasses; ++k) {
            const auto& lines = buffers.errorLines[static_cast<std::size_t>(k)];
            painter.setPen(QPen(colourOf(errorColour(k)), 2));
            painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        }
    }

    // The axis cross at the work origin: X red, Y green, Z blue.
    painter.setRenderHint(QPainter::Antialiasing, true);
    const auto [ox, oy] = projection(Point3{0, 0, 0});
    // The world length is divided by the camera scale, so the arms stay about 40 pixels long at
    // any zoom.
    const double unit = kAxisCrossPixels / std::max(camera.scale, 1e-12);
    const std::array<std::pair<Point3, QColor>, 3> axes{
        std::pair{Point3{static_cast<float>(unit), 0, 0}, QColor(0xE5, 0x39, 0x35)},
        std::pair{Point3{0, static_cast<float>(unit), 0}, QColor(0x43, 0xA0, 0x47)},
        std::pair{Point3{0, 0, static_cast<float>(unit)}, QColor(0x1E, 0x88, 0xE5)}};
    const char* names[] = {"X", "Y", "Z"};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto [x, y] = projection(axes[k].first);
        painter.setPen(QPen(axes[k].second, 2));
        painter.drawLine(QPointF(ox, oy), QPointF(x, y));
        painter.drawText(QPointF(x + 3, y - 3), names[k]);
    }
}

ToolpathView::ToolpathView(QWidget* parent) : QWidget(parent) {
    setObjectName("toolpathView");
    setMinimumSize(320, 240);
    setFocusPolicy(Qt::StrongFocus);
    camera_.setPreset(ViewPreset::Iso);
}

void ToolpathView::setToolpath(const Toolpath* path, const PlotOverlay* plot,
                               const ScannedSurface* surface) {
    path_ = path;
    plot_ = plot;
    // An empty surface is stored as null, so drawScene and sceneExtents only need to test the
    // pointer.
    surface_ = surface != nullptr && !surface->empty() ? surface : nullptr;
    fit();
}

Extents ToolpathView::sceneExtents() const {
    Extents extents;
    // Combines the path's extents, the plot placed at Z = 0 as it is drawn, and the surface's two
    // corners.
    if (path_ != nullptr) extents = path_->all;
    if (plot_ != nullptr)
        for (const Point2& p : plot_->commanded)
            extents.add(Point3{p[0], p[1], 0});
    if (surface_ != nullptr) {
        extents.add(surface_->extents.low);
        extents.add(surface_->extents.high);
    }
    return extents;
}

void ToolpathView::fit() {
    camera_.fit(sceneExtents(), width(), height());
    // fitted_ stays true until a drag or the wheel moves the camera, and while it is true a resize
    // refits.
    fitted_ = true;
    update();
}

void ToolpathView::showPreset(ViewPreset preset) {
    camera_.setPreset(preset);
    fit();
}

void ToolpathView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (path_ == nullptr) {
        painter.fillRect(rect(), colourOf(kBackgroundColour));
        return;
    }
    // Only a left-button drag counts as turning and selects the coarse drawing, so panning is
    // drawn finely.
    drawScene(painter, *path_, plot_, camera_, width(), height(), dragButton_ == Qt::LeftButton,
              buffers_, surface_);
    // Records how many path segments this frame actually drew after thinning.
    lastFrameLines_ = buffers_.path.feeds.size() + buffers_.path.rapids.size();
}

void ToolpathView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (fitted_) camera_.fit(sceneExtents(), width(), height());
}

void ToolpathView::mousePressEvent(QMouseEvent* event) {
    dragButton_ = event->button();
    lastPosition_ = event->position();
}

void ToolpathView::mouseMoveEvent(QMouseEvent* event) {
    if (dragButton_ == Qt::NoButton) return;
    const QPointF delta = event->position() - lastPosition_;
    lastPosition_ = event->position();
    if (dragButton_ == Qt::LeftButton) {
        camera_.rotateBy(delta.x(), delta.y());
    } else {
        // Any button other than the left pans by the mouse's pixel movement.
        camera_.panX += delta.x();
        camera_.panY += delta.y();
    }
    fitted_ = false;
    update();
}

void ToolpathView::mouseReleaseEvent(QMouseEvent*) {
    dragButton_ = Qt::NoButton;
    update();  // drawn finely again
}

void ToolpathView::mouseDoubleClickEvent(QMouseEvent*) {
    fit();
}

void ToolpathView::wheelEvent(QWheelEvent* event) {
    // A fraction of a notch, as from a touchpad, gives a fractional power and so a smaller zoom
    // step, and scrolling down gives a factor below 1.
    const double steps = event->angleDelta().y() / 120.0;
    camera_.zoomAt(std::pow(kWheelStep, steps), event->position().x(), event->position().y(),
                   width(), height());
    fitted_ = false;
    update();
}

}  // namespace vantor::preview
