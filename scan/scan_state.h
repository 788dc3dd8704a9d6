#pragma once

#include <algorithm>
#include <vector>

namespace vantor {

// One measured point in view coordinates: for a 3D scan u is the axis-1 position, v minus the
// axis-2 position and w the height; for a 2D trace u is Y, v minus X (work coordinates) and w 0.
struct ScanPoint {
    double u = 0;
    double v = 0;
    double w = 0;
    friend bool operator==(const ScanPoint&, const ScanPoint&) = default;
};

// The extent of the points seen so far, each side starting at 0 (the view fits itself to it).
struct ScanBounds {
    double minU = 0;
    double maxU = 0;
    double minV = 0;
    double maxV = 0;
    double minW = 0;
    double maxW = 0;

    void include(const ScanPoint& p) {
        minU = std::min(minU, p.u);
        maxU = std::max(maxU, p.u);
        minV = std::min(minV, p.v);
        maxV = std::max(maxV, p.v);
        minW = std::min(minW, p.w);
        maxW = std::max(maxW, p.w);
    }
};

// The probing subsystem's process-wide state: whether a trace or scan runs, whether its work
// files were saved, and the points of the last one, kept for the view until the next starts.
struct ScanState {
    bool scanActive = false;            // a trace or scan is running; the side bar's Stop clears it
    bool scanUnsaved = false;           // the work files hold points not yet saved under a name
    bool traceMode = false;             // the points come from a 2D trace (else a 3D scan)
    std::vector<ScanPoint> scanPoints;  // point n is scanPoints[n - 1]
    ScanBounds scanBounds;
    double scanTop = 0;  // the highest height a 3D scan has seen

    // A new trace or scan begins: no points, bounds back at 0.
    void startNew(bool trace) {
        traceMode = trace;
        scanPoints.clear();
        scanBounds = {};
    }
    void record(const ScanPoint& p) {
        scanPoints.push_back(p);
        scanBounds.include(p);
    }
};

}  // namespace vantor
