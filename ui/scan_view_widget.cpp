/*
 * Keeps the scan or toolpath picture in an off-screen image and copies the needed rectangles of it
 * to the screen. drawAll paints the whole image from the view and the scan state, and records how
 * much it covered: the view revision, the point count and the trail length. sync compares those
 * counters with the current state. It then redraws everything, paints only the new points or trail
 * segments, or leaves the image alone, and afterwards moves the tool marker. paintEvent only
 * copies the image and draws the marker over it, so moving the marker never touches the image.
 */
#include "ui/scan_view_widget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace vantor::ui {

namespace {

// The 16-colour palette's light red (12) and white (15).
const QColor kAxisColour(255, 0, 0);
const QColor kPointColour(255, 255, 255);
const QColor kFeedColour(70, 150, 170);
const QColor kRapidColour(90, 90, 110);
const QColor kTrailColour(255, 220, 40);
constexpr int kDotSize = 2;
constexpr int kMarkerRadius = 6;

}  // namespace

ScanViewWidget::ScanViewWidget(ScanView& view, const ScanState& state,
                               const MainWindowModel& window, QWidget* parent)
    : QWidget(parent), view_(view), state_(state), window_(window) {
    setObjectName("ScanView");
    // paintEvent fills each requested rectangle from the image, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

// Uses the mapping set by the last drawAll, so points painted later line up with the full picture
// only while the size is unchanged; sync forces a full redraw when the size changes.
QPointF ScanViewWidget::pixel(const PlanePoint& p) const {
    return {mapping_.pixelX(p.x), mapping_.pixelY(p.y)};
}

void ScanViewWidget::drawPoint(QPainter& painter, const ScanPoint& p,
                               const ViewProjection& projection) {
    // Projects the point as stored under the current trace mode, the same call sync uses to work
    // out the rectangle to repaint.
    const QPointF at = pixel(projection.stored(p, state_.traceMode));
    // A kDotSize square centred on the pixel: with a size of 2 and a pixel at x = 50 it spans 49
    // to 51.
    painter.fillRect(QRectF(at.x() - kDotSize / 2.0, at.y() - kDotSize / 2.0, kDotSize, kDotSize),
                     kPointColour);
}

void ScanViewWidget::drawTrailFrom(QPainter& painter, std::size_t from,
                                   const ViewProjection& projection) {
    const std::vector<ScanPoint>& trail = view_.program.trail;
    painter.setPen(QPen(kTrailColour, 2));
    // Starts at max(from, 1) because each segment joins point i-1 to point i. With from = 5 the
    // first line is trail[4] to trail[5], which joins the new part to the old end. Like the path,
    // points are projected with v and w negated.
    for (std::size_t i = std::max<std::size_t>(from, 1); i < trail.size(); ++i)
        painter.drawLine(pixel(projection(trail[i - 1].u, -trail[i - 1].v, -trail[i - 1].w)),
                         pixel(projection(trail[i].u, -trail[i].v, -trail[i].w)));
}

void ScanViewWidget::drawAll() {
    // At least 1x1, so a zero-sized widget still gets a valid image and mapping.
    image_ = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    image_.fill(Qt::black);
    // The mapping is recomputed only here; incremental drawing and the mouse handlers reuse it.
    mapping_ = screenMapping(view_.scale, image_.width(), image_.height());
    const ViewProjection projection = view_.projection();
    QPainter painter(&image_);
    painter.setPen(QPen(kAxisColour, 1));
    // The unit axes along w, u and v start here, negated the same way as path points, so they
    // point the same way as the drawn data.
    const QPointF origin = pixel(projection(0, 0, 0));
    painter.drawLine(origin, pixel(projection(0, 0, -1)));
    painter.drawLine(origin, pixel(projection(1, 0, 0)));
    painter.drawLine(origin, pixel(projection(0, -1, 0)));
    if (view_.content == PictureContent::ScanPoints) {
        for (const ScanPoint& p : state_.scanPoints)
            drawPoint(painter, p, projection);
    } else {
        // Antialiasing is only for the lines of the program picture; scan points are filled
        // squares.
        painter.setRenderHint(QPainter::Antialiasing);
        const std::vector<ProgramPicture::Vertex>& path = view_.program.path;
        QPen feed(kFeedColour, 1);
        QPen rapid(kRapidColour, 1, Qt::DashLine);
        // Segment i runs from vertex i-1 to vertex i and takes its style from the end vertex: it
        // is dashed when path[i].rapid is set.
        for (std::size_t i = 1; i < path.size(); ++i) {
            const ScanPoint& a = path[i - 1].at;
            const ScanPoint& b = path[i].at;
            painter.setPen(path[i].rapid ? rapid : feed);
            painter.drawLine(pixel(projection(a.u, -a.v, -a.w)),
                             pixel(projection(b.u, -b.v, -b.w)));
        }
        // The whole trail is drawn over the path, so it stays on top after a full redraw.
        drawTrailFrom(painter, 0, projection);
    }
    // These counters let sync tell whether the next change needs a full redraw or only an
    // addition.
    drawnRevision_ = view_.revision;
    drawnPoints_ = state_.scanPoints.size();
    drawnTrail_ = view_.program.trail.size();
}

QRect ScanViewWidget::toolMarker() const {
    // The marker's square around the floored tool pixel: at x = 100 it spans 92 to 108 (a width of
    // 17). It is used to repaint both the old and the new marker position.
    return QRect(static_cast<int>(std::floor(toolPixel_.x())) - kMarkerRadius - 2,
                 static_cast<int>(std::floor(toolPixel_.y())) - kMarkerRadius - 2,
                 2 * kMarkerRadius + 5, 2 * kMarkerRadius + 5);
}

void ScanViewWidget::sync() {
    // A size change invalidates drawnRevision_, so the test below redraws at the new size.
    if (image_.size() != size()) drawnRevision_ = -1;
    const bool program = view_.content == PictureContent::Program;
    // In program mode the view is told the tool position once per revision of the main window's
    // tool position; the trail is then read from the view further down.
    if (program && window_.toolPosition.revision != seenToolRevision_) {
        seenToolRevision_ = window_.toolPosition.revision;
        const auto& at = window_.toolPosition.work;
        (void)view_.toolSeenAt(at[0], at[1], at[2]);
    }
    // A full redraw happens when the view changed or the point list shrank, because points already
    // in the image cannot be erased by adding to it.
    if (drawnRevision_ != view_.revision || state_.scanPoints.size() < drawnPoints_) {
        drawAll();
        // The new image carries no marker, so the block below places it again.
        toolShown_ = false;
        update();
    } else if (!program && state_.scanPoints.size() > drawnPoints_) {
        const ViewProjection projection = view_.projection();
        QPainter painter(&image_);
        QRect dirty;
        for (std::size_t i = drawnPoints_; i < state_.scanPoints.size(); ++i) {
            drawPoint(painter, state_.scanPoints[i], projection);
            const QPointF at = pixel(projection.stored(state_.scanPoints[i], state_.traceMode));
            // Each new point adds a square of 2*kDotSize+1 = 5 pixels to the repainted region,
            // larger than the dot to cover rounding.
            dirty |= QRect(static_cast<int>(at.x()) - kDotSize, static_cast<int>(at.y()) - kDotSize,
                           2 * kDotSize + 1, 2 * kDotSize + 1);
        }
        drawnPoints_ = state_.scanPoints.size();
        update(dirty);
    } else if (program && view_.program.trail.size() > drawnTrail_) {
        const ViewProjection projection = view_.projection();
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::Antialiasing);
        QRect dirty;
        const std::vector<ScanPoint>& trail = view_.program.trail;
        // Starts one point before the old end, so the region includes the point where the first
        // new segment begins; with drawnTrail_ at 0 it starts at 0.
        for (std::size_t i = drawnTrail_ > 0 ? drawnTrail_ - 1 : 0; i < trail.size(); ++i) {
            const QPointF at = pixel(projection(trail[i].u, -trail[i].v, -trail[i].w));
            dirty |= QRect(static_cast<int>(at.x()) - 2, static_cast<int>(at.y()) - 2, 5, 5);
        }
        drawTrailFrom(painter, drawnTrail_, projection);
        drawnTrail_ = trail.size();
        update(dirty);
    }
    if (program && view_.program.toolKnown && !view_.program.trail.empty()) {
        const ScanPoint& tool = view_.program.trail.back();
        const QPointF at = pixel(view_.projection()(tool.u, -tool.v, -tool.w));
        // Only a changed pixel causes updates: first the old rectangle, to erase the marker, then
        // the new one.
        if (!toolShown_ || at != toolPixel_) {
            if (toolShown_) update(toolMarker());
            toolPixel_ = at;
            toolShown_ = true;
            update(toolMarker());
        }
    } else {
        // Out of program mode, or with no known tool, the marker is hidden; sync requests no
        // repaint for this.
        toolShown_ = false;
    }
}

void ScanViewWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), image_, event->rect());
    if (view_.content == PictureContent::Program && toolShown_ &&
        event->rect().intersects(toolMarker())) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 60, 60), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(toolPixel_, kMarkerRadius, kMarkerRadius);
        painter.drawLine(toolPixel_ - QPointF(kMarkerRadius + 2, 0),
                         toolPixel_ + QPointF(kMarkerRadius + 2, 0));
        painter.drawLine(toolPixel_ - QPointF(0, kMarkerRadius + 2),
                         toolPixel_ + QPointF(0, kMarkerRadius + 2));
    }
}

void ScanViewWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Qt records the new size first, so sync sees it differ from the image and redraws.
    sync();
}

void ScanViewWidget::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // Converts through the mapping of the last full draw. Nothing is synced here, so the effect of
    // a press is shown on release.
    const PlanePoint user = mapping_.user(at.x(), at.y());
    if (event->button() == Qt::LeftButton) view_.leftPress(user);
    if (event->button() == Qt::RightButton) view_.rightPress(user);
}

void ScanViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    const PlanePoint user = mapping_.user(at.x(), at.y());
    if (event->button() == Qt::LeftButton) view_.leftRelease(user);
    if (event->button() == Qt::RightButton) view_.rightRelease(user);
    // The release may have changed the view, so the picture is brought up to date.
    sync();
}

}  // namespace vantor::ui
