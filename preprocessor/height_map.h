#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "program_files/levelled_header.h"

namespace vantor {

// A scan file that cannot serve as a height map (not a full rectangular grid, a line that is
// not "x,y,z"); the message says why and where.
class HeightMapError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The surface a 3D scan measured: heights on a rectangular grid of columns (X) and rows (Y), in
// the machine's units and work coordinates as the scan wrote them. The spacing need not be even,
// but every row has a point in every column.
class HeightMap {
  public:
    HeightMap(std::vector<double> columns, std::vector<double> rows, std::vector<double> heights);

    const std::vector<double>& columns() const { return columns_; }
    const std::vector<double>& rows() const { return rows_; }
    double heightAtNode(std::size_t column, std::size_t row) const {
        return heights_[row * columns_.size() + column];
    }

    // True when (x, y) lies inside the grid or within half a grid step of its edge.
    bool covers(double x, double y) const;
    // The height at (x, y), interpolated bilinearly inside the grid; a point in the half step
    // beyond an edge takes that edge's height (never extrapolated). Call only where covers().
    double heightAt(double x, double y) const;

  private:
    std::vector<double> columns_;  // ascending
    std::vector<double> rows_;     // ascending
    std::vector<double> heights_;  // row by row
};

// Reads a 3D scan's TXT points file ("x,y,z" per line, in any order) into a height map; throws
// HeightMapError when it is not a grid, FileError when it cannot be read. `identity` receives
// what names this scan.
HeightMap readHeightMap(const std::filesystem::path& file, ScanIdentity& identity);

}  // namespace vantor
