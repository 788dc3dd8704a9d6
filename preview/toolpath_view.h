#pragma once

#include <QLineF>
#include <QWidget>
#include <array>
#include <vector>

#include "preview/camera.h"
#include "preview/plot_overlay.h"
#include "preview/scanned_surface.h"
#include "preview/toolpath.h"

class QPainter;

namespace vantor::preview {

// The colours the view draws with, also shown in the window's legend.
inline constexpr unsigned kBackgroundColour = 0x15191E;
inline constexpr unsigned kFeedColour = 0x4FC3F7;
inline constexpr unsigned kRapidColour = 0xFF9800;
inline constexpr unsigned kCommandedColour = 0xF0F0F0;
// The following error's scale, from none (first) to the largest (last).
inline constexpr int kErrorClasses = 8;
unsigned errorColour(int errorClass);
// The scanned surface's mesh, coloured by height from the lowest (first) to the highest.
inline constexpr int kSurfaceClasses = 5;
unsigned surfaceColour(int heightClass);

// Draws one frame of the toolpath (and the plot, and the scanned surface under a levelled
// program) into `painter` over a view of width x height: the surface as a thin mesh coloured by
// height, under the path; feeds solid, rapids dashed, the commanded path thin and light, the
// actual path coloured by its following error; a small axis cross at the work origin. While the
// view turns the path is drawn more coarsely, so that turning stays smooth.
struct SceneBuffers {
    ScreenPath path;
    std::vector<QLineF> lines;
    std::array<std::vector<QLineF>, kErrorClasses> errorLines;
};
void drawScene(QPainter& painter, const Toolpath& path, const PlotOverlay* plot,
               const Camera& camera, double width, double height, bool turning,
               SceneBuffers& buffers, const ScannedSurface* surface = nullptr);

// The 3D view: drag with the left button to turn, with the right or middle button to pan, the
// wheel zooms about the pointer, a double click fits the path to the view.
class ToolpathView : public QWidget {
    Q_OBJECT
  public:
    explicit ToolpathView(QWidget* parent = nullptr);

    void setToolpath(const Toolpath* path, const PlotOverlay* plot,
                     const ScannedSurface* surface = nullptr);
    void showPreset(ViewPreset preset);
    void fit();
    Camera& camera() { return camera_; }

    // How the last frame was drawn, for the window's status line.
    std::size_t lastFrameLines() const { return lastFrameLines_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    Extents sceneExtents() const;

    const Toolpath* path_ = nullptr;
    const PlotOverlay* plot_ = nullptr;
    const ScannedSurface* surface_ = nullptr;
    Camera camera_;
    SceneBuffers buffers_;
    Qt::MouseButton dragButton_ = Qt::NoButton;
    QPointF lastPosition_;
    std::size_t lastFrameLines_ = 0;
    bool fitted_ = false;
};

}  // namespace vantor::preview
