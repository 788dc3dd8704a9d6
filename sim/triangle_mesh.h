#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/geometry.h"

namespace vantor::sim {

using Triangle = std::array<Vec3, 3>;

// A part's surface as triangles, with a bounding-volume tree so that the probe's contact test
// looks at the few triangles near the ball instead of all of them.
class TriangleMesh {
  public:
    TriangleMesh() = default;
    explicit TriangleMesh(std::vector<Triangle> triangles);

    // True when some triangle comes within `radius` of `centre`.
    bool within(Vec3 centre, double radius) const;
    // Distance from `p` to the nearest triangle (a large number for an empty mesh).
    double distanceTo(Vec3 p) const;

    std::size_t size() const { return triangles_.size(); }
    const Bounds& bounds() const { return nodes_.empty() ? empty_ : nodes_.front().bounds; }

  private:
    struct Node {
        Bounds bounds;
        std::uint32_t first = 0;  // leaf: first triangle; inner: left child (right = left + 1)
        std::uint32_t count = 0;  // triangles in a leaf, 0 for an inner node
    };

    void buildTree();

    std::vector<Triangle> triangles_;
    std::vector<Node> nodes_;
    Bounds empty_;
};

// Distance from point p to triangle t.
double pointTriangleDistance(Vec3 p, const Triangle& t);

}  // namespace vantor::sim
