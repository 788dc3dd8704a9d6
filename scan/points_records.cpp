/*
 * Builds the text of each points-file record: every number passes through pointsNumber once, so
 * the .txt, .nc and .dxf records of one point carry the same digits, and line ends each piece in
 * CR LF. A DXF point is group-code/value lines; point records leave stl empty, since facets come
 * only from surfaceFacets.
 */
#include "scan/points_records.h"

#include "core/number_format.h"

namespace vantor {

namespace {

constexpr std::string_view kEnd = "\r\n";

std::string line(std::string_view text) {
    return std::string(text) + std::string(kEnd);
}

std::string dxfPoint(const std::string& x, const std::string& y, const std::string& z) {
    return line("0") + line("POINT") + line("10") + line(x) + line("20") + line(y) + line("30") +
           line(z);
}

// The normal is written as 0 0 0, and the vertices go in the order given.
std::string facet(Vertex a, Vertex b, Vertex c) {
    std::string text = line("facet normal 0.0 0.0 0.0") + line(" outer loop");
    for (const Vertex& v : {a, b, c})
        text += line("  vertex " + pointsNumber(v.x) + " " + pointsNumber(v.y) + " " +
                     pointsNumber(v.z));
    return text + line(" endloop") + line("endfacet");
}

}  // namespace

std::string pointsNumber(double value) {
    return formatPicture(value, "#0.0###");
}

std::string surfaceRowStart(const SurfaceLetters& l, double y, double firstX) {
    // Rapid moves: axis 2 to the row first, then axis 1 to the row's first point.
    return line("G0" + l.axis2 + pointsNumber(y)) + line("G0" + l.axis1 + pointsNumber(firstX));
}

PointRecords surfacePoint(const SurfaceLetters& l, double x, double y, double z) {
    const std::string nx = pointsNumber(x);
    const std::string ny = pointsNumber(y);
    const std::string nz = pointsNumber(z);
    return {.txt = line(nx + "," + ny + "," + nz),
            .nc = line("G1" + l.axis1 + nx + l.axis2 + ny + l.axis3 + nz),
            .dxf = dxfPoint(nx, ny, nz),
            .stl = {}};
}

std::string surfaceFacets(Vertex here, Vertex below, Vertex belowLeft, Vertex left) {
    return facet(here, below, belowLeft) + facet(here, belowLeft, left);
}

std::string surfaceRowEnd(const SurfaceLetters& l, double clearance) {
    return line("G0" + l.axis3 + pointsNumber(clearance));
}

// The DXF point's z is written as "0", and the .txt record separates with ", " where a surface
// point uses ",".
PointRecords tracePoint(double a, double b) {
    const std::string na = pointsNumber(a);
    const std::string nb = pointsNumber(b);
    return {.txt = line(na + ", " + nb),
            .nc = line("G1X" + na + "Y" + nb),
            .dxf = dxfPoint(na, nb, "0"),
            .stl = {}};
}

}  // namespace vantor
