#pragma once

#include <string>
#include <string_view>

namespace vantor {

// The records of the four points files. Every line ends in CR LF; numbers are in the machine's
// units as they stand, without a unit marker, always with "." as the decimal point.

// A number as the points files write it: "#0.0###" (2 is "2.0", 0.5 is "0.5", four decimals at
// most, never "-0.0").
std::string pointsNumber(double value);

inline constexpr std::string_view kDxfHeader = "0\r\nSECTION\r\n2\r\nENTITIES\r\n";
inline constexpr std::string_view kDxfTrailer = "0\r\nENDSEC\r\n0\r\nEOF\r\n";
inline constexpr std::string_view kStlHeader = "solid OBJECT\r\n";
inline constexpr std::string_view kStlTrailer = "endsolid\r\n";

// What one step of a trace or scan adds to each work file (empty: nothing).
struct PointRecords {
    std::string txt;
    std::string nc;
    std::string dxf;
    std::string stl;
};

// A corner of an STL facet.
struct Vertex {
    double x = 0;
    double y = 0;
    double z = 0;
};

// The axis letters of a 3D scan as configured ("X", "Y", "Z").
struct SurfaceLetters {
    std::string axis1;
    std::string axis2;
    std::string axis3;
};

// A 3D scan: the start of a row (its axis-2 position y and the axis-1 position x of its first
// point), one measured point, the two facets between a point and its neighbours in this row
// and the row before, and the end of a row (the clearance height).
std::string surfaceRowStart(const SurfaceLetters& letters, double y, double firstX);
PointRecords surfacePoint(const SurfaceLetters& letters, double x, double y, double z);
// Facet 1: here, below, below-left; facet 2: here, below-left, left (below = the row before).
std::string surfaceFacets(Vertex here, Vertex below, Vertex belowLeft, Vertex left);
std::string surfaceRowEnd(const SurfaceLetters& letters, double clearance);

// A 2D trace: one contact point (a, b) as the files write it.
PointRecords tracePoint(double a, double b);

}  // namespace vantor
