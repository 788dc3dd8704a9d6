#pragma once

#include <string>
#include <vector>

namespace vantor::test {

struct Point3 {
    double x = 0, y = 0, z = 0;
};

// A programmed feed move: a straight line, or an arc in the XY plane (a helix when Z changes).
struct PathSegment {
    bool arc = false;
    Point3 from, to;
    double cx = 0, cy = 0, radius = 0;
    double startAngle = 0, sweep = 0;  // signed: counterclockwise positive
};

// Writes a G-code program and remembers the path its feed moves program, so that a test can
// compare the motion data with what was asked. Numbers are written in full, so the program
// means exactly the doubles the test holds.
class ProgramBuilder {
  public:
    explicit ProgramBuilder(const std::string& preamble = "G20 G90 G17");

    ProgramBuilder& raw(const std::string& line);
    ProgramBuilder& rapid(double x, double y, double z);
    ProgramBuilder& feed(double x, double y, double z);
    // G2 (clockwise) or G3 to (x, y, z) around the centre at offset (i, j) from here.
    ProgramBuilder& arc(bool clockwise, double x, double y, double z, double i, double j);

    std::string text() const { return text_; }
    const std::vector<PathSegment>& path() const { return path_; }
    // The end point of every feed move, in order.
    const std::vector<Point3>& vertices() const { return vertices_; }

  private:
    std::string text_;
    Point3 at_;
    std::vector<PathSegment> path_;
    std::vector<Point3> vertices_;
};

std::string gcodeNumber(double value);

// Distance from a point to a programmed segment (for a helix an upper bound: the point is
// compared with the helix point at its own angle).
double distanceToSegment(const Point3& p, const PathSegment& segment);

}  // namespace vantor::test
