#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "preview/toolpath.h"

namespace vantor::preview {

// The surface a levelled program follows: the grid of the 3D scan its header names, read from
// the scan's points file beside the program. Empty for a program that was not levelled, or
// when the scan cannot be read (the note says why).
struct ScannedSurface {
    std::string scanName;
    std::size_t columns = 0;
    std::size_t rows = 0;
    std::vector<Point3> nodes;  // row by row, X ascending in a row, rows by ascending Y
    Extents extents;
    // Why no surface is drawn, or that the scan beside the program has changed since the
    // levelling (then the surface drawn is the scan as it is now).
    std::string note;

    bool empty() const { return nodes.empty(); }
    const Point3& node(std::size_t column, std::size_t row) const {
        return nodes[row * columns + column];
    }
};

ScannedSurface loadScannedSurface(const std::filesystem::path& program);

// The surface as a mesh of lines: along each row between neighbouring columns, then along each
// column between neighbouring rows.
using MeshLine = std::array<Point3, 2>;
std::vector<MeshLine> surfaceMesh(const ScannedSurface& surface);

}  // namespace vantor::preview
