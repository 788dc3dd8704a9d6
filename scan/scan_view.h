#pragma once

#include <numbers>
#include <optional>
#include <vector>

#include "scan/scan_state.h"

namespace vantor {

// The picture area's user scale: the left and top edges, the width and the height (negative:
// y grows upwards), in the machine's length units.
struct ViewScale {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// A point on the drawing plane, in user coordinates.
struct PlanePoint {
    double x = 0;
    double y = 0;
};

// The scale at start-up: about ten units across, the origin in the middle, so that the axis
// cross (one unit long) and a part of a few units show at once.
inline constexpr double kStartScaleWidth = 10.3;
inline constexpr double kStartScaleHeight = -10.301624;

// What the picture area shows: the points of the last trace or scan, or while a program runs
// (and after, until the next trace or scan) the program's toolpath and the tool.
enum class PictureContent { ScanPoints, Program };

// The program in the picture area: its toolpath from the op and motion files and the path the
// tool has taken, in the same view coordinates as a trace (u = Y, v = -X, w = Z; work
// coordinates).
struct ProgramPicture {
    struct Vertex {
        ScanPoint at;
        bool rapid = false;  // reached by a point-to-point move
    };
    std::vector<Vertex> path;
    ScanBounds bounds;
    std::vector<ScanPoint> trail;  // where the tool has been seen, in order
    bool toolKnown = false;
};

// The projection of a view, its angles' sines and cosines worked out once.
struct ViewProjection {
    double sinAlpha = 0;
    double cosAlpha = 1;
    double sinBeta = 0;
    double cosBeta = 1;

    ViewProjection(double alpha, double beta);
    // A point given in drawing coordinates (u, v, w) on the drawing plane.
    PlanePoint operator()(double u, double v, double w) const {
        return {-u * sinAlpha - v * cosAlpha,
                -u * cosAlpha * sinBeta + v * sinAlpha * sinBeta - w * cosBeta};
    }
    // A stored point as drawn: (u, -v, -w), w left out for a trace.
    PlanePoint stored(const ScanPoint& p, bool traceMode) const {
        return (*this)(p.u, -p.v, traceMode ? 0.0 : -p.w);
    }
};

// Maps user coordinates to the pixels of a drawing area of a given size, keeping the scale's
// proportions (the area shows at least the whole scale, centred).
struct ScreenMapping {
    double unitsPerPixel = 1;
    double centreX = 0;
    double centreY = 0;
    double pixelCentreX = 0;
    double pixelCentreY = 0;

    double pixelX(double x) const { return pixelCentreX + (x - centreX) / unitsPerPixel; }
    double pixelY(double y) const { return pixelCentreY - (y - centreY) / unitsPerPixel; }
    PlanePoint user(double px, double py) const {
        return {centreX + (px - pixelCentreX) * unitsPerPixel,
                centreY - (py - pixelCentreY) * unitsPerPixel};
    }
};
ScreenMapping screenMapping(const ViewScale& scale, double widthPixels, double heightPixels);

// The scan view's logic: a parallel projection with two angles, the user scale, zooming,
// panning and turning with the mouse, and what the area shows. The window draws from it: all
// of it again whenever `revision` changes, otherwise only the points added since.
class ScanView {
  public:
    double alpha = -std::numbers::pi / 4;
    double beta = std::numbers::pi / 4;
    ViewScale scale{-kStartScaleWidth / 2, -kStartScaleHeight / 2, kStartScaleWidth,
                    kStartScaleHeight};
    PictureContent content = PictureContent::ScanPoints;
    ProgramPicture program;
    int revision = 0;  // bumped whenever the whole area must be drawn again

    // Start-up: the scale as it starts (ten units across, or 25.4 times that in a millimetre
    // configuration), the origin in the middle.
    void centreOrigin(double unitFactor);

    // The side bar: "Top View", "Iso View", "Zoom &In", "Zoom &Out", "Redra&w". A new view
    // direction (these and a turn with the mouse) keeps what is shown in the middle.
    void topView();
    void isoView();
    void zoomIn();
    void zoomOut();
    void redraw() { ++revision; }
    // The points of the last trace or scan again (after a program's toolpath).
    void showScanPoints() {
        content = PictureContent::ScanPoints;
        ++revision;
    }

    // The mouse on the area, in user coordinates: the left button pans (the drawing follows
    // the pointer), the right button turns the view.
    void leftPress(PlanePoint at) { panFrom_ = at; }
    void leftRelease(PlanePoint at);
    void rightPress(PlanePoint at);
    void rightRelease(PlanePoint at);

    ViewProjection projection() const { return {alpha, beta}; }
    bool inView(PlanePoint p) const;

    // Fits the scale around the box of stored coordinates (at least `minimumSize` across),
    // with a margin, for the present angles; redraws.
    void fitTo(const ScanBounds& box, double minimumSize);

    // A trace or scan begins: its angles (top view for a trace, isometric for a scan), the
    // points shown from now on, redrawn.
    void startScan(bool trace);
    // A point was recorded: it is drawn where it is; one outside the area makes the area fit
    // all the points again (the first point of a run always does).
    void pointRecorded(const ScanState& state, double minimumSize);

    // A program starts: its toolpath is shown, fitted, and the tool from where it stands.
    void showProgram(ProgramPicture picture, double minimumSize);
    // The tool was seen at `work` (X, Y, Z work coordinates): its trail grows by the point.
    // False when it has not moved.
    bool toolSeenAt(double x, double y, double z);

  private:
    // Puts the middle of what was last fitted in the middle of the area (after a turn).
    void recentre();

    std::optional<ScanBounds> fitted_;
    PlanePoint panFrom_;
    double turnP_ = 0;
    double turnQ_ = 0;
};

}  // namespace vantor
