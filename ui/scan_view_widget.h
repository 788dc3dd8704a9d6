#pragma once

#include <QImage>
#include <QWidget>
#include <cstddef>

#include "core/main_window_model.h"
#include "scan/scan_state.h"
#include "scan/scan_view.h"

namespace vantor::ui {

// The main window's picture area ("outer"): the points of the last trace or scan as white dots
// with the red axis cross, or a running program's toolpath with the tool on it. The picture is
// kept in an image: a change of the view draws it all again, a new point or a move of the tool
// only adds to it, so drawing keeps pace with the probing and never holds up a program's stream.
// The left mouse button pans, the right one turns (the view's logic decides how).
class ScanViewWidget : public QWidget {
  public:
    ScanViewWidget(ScanView& view, const ScanState& state, const MainWindowModel& window,
                   QWidget* parent);

    // Brings the picture in step with the view, the points and the tool.
    void sync();
    // Everything drawn again from the start (for the benchmark of a full redraw).
    void drawAll();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QPointF pixel(const PlanePoint& p) const;
    void drawPoint(QPainter& painter, const ScanPoint& p, const ViewProjection& projection);
    void drawTrailFrom(QPainter& painter, std::size_t from, const ViewProjection& projection);
    QRect toolMarker() const;

    ScanView& view_;
    const ScanState& state_;
    const MainWindowModel& window_;
    QImage image_;
    ScreenMapping mapping_;
    int drawnRevision_ = -1;
    std::size_t drawnPoints_ = 0;
    std::size_t drawnTrail_ = 0;
    int seenToolRevision_ = -1;
    QPointF toolPixel_;
    bool toolShown_ = false;
};

}  // namespace vantor::ui
