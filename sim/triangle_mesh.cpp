/*
 * Builds a bounding-volume tree over a triangle list once, at construction, and answers two
 * queries with it: whether any triangle lies within a radius of a point, and the distance to the
 * nearest triangle. buildTree reorders triangles_ in place so that each leaf owns a contiguous
 * range of up to kLeafSize triangles. It keeps the nodes in a flat vector, where an inner node has
 * count 0 and first naming its left child, with the right child directly after it. Both queries
 * walk the tree depth-first on a fixed-size stack, skipping any node whose box lies beyond the
 * radius or the best distance found so far.
 */
#include "sim/triangle_mesh.h"

#include <algorithm>
#include <limits>

namespace vantor::sim {

namespace {

constexpr std::uint32_t kLeafSize = 4;

Bounds boundsOf(const Triangle& t) {
    Bounds b;
    for (const Vec3& p : t)
        b.include(p);
    return b;
}

Vec3 centroid(const Triangle& t) {
    return (t[0] + t[1] + t[2]) * (1.0 / 3.0);
}

double axisValue(Vec3 p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// The nodes still to visit in a depth-first walk. A balanced tree over even four billion
// triangles is 31 levels deep, and a walk holds at most two nodes per level.
class NodeStack {
  public:
    void push(std::uint32_t node) { nodes_[size_++] = node; }
    std::uint32_t pop() { return nodes_[--size_]; }
    bool empty() const { return size_ == 0; }

  private:
    std::array<std::uint32_t, 128> nodes_{};
    std::size_t size_ = 0;
};

}  // namespace

// The closest point on a triangle by its Voronoi regions (vertices, edges, face).
double pointTriangleDistance(Vec3 p, const Triangle& t) {
    const Vec3 a = t[0], b = t[1], c = t[2];
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    // p lies behind a along both edges, so vertex a is the closest point.
    if (d1 <= 0 && d2 <= 0) return length(ap);
    const Vec3 bp = p - b;
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    // p lies past b along ab and closer to b than to c along ac, so vertex b is the closest point.
    if (d3 >= 0 && d4 <= d3) return length(bp);
    const double vc = d1 * d4 - d3 * d2;
    // The region of edge ab: v = d1 / (d1 - d3) is the projection's fraction along ab, in [0, 1].
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        const double v = d1 / (d1 - d3);
        return length(p - (a + ab * v));
    }
    const Vec3 cp = p - c;
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    // Vertex c's region, tested the same way as b's.
    if (d6 >= 0 && d5 <= d6) return length(cp);
    const double vb = d5 * d2 - d1 * d6;
    // Edge ac's region, with w as the fraction along ac.
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        const double w = d2 / (d2 - d6);
        return length(p - (a + ac * w));
    }
    const double va = d3 * d6 - d5 * d4;
    // Edge bc's region, with w as the fraction from b towards c.
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return length(p - (b + (c - b) * w));
    }
    const double sum = va + vb + vc;
    if (sum == 0) return length(ap);  // degenerate triangle: a point or a line
    // p projects inside the face; v and w are barycentric weights from the three sub-areas.
    const double v = vb / sum, w = vc / sum;
    return length(p - (a + ab * v + ac * w));
}

TriangleMesh::TriangleMesh(std::vector<Triangle> triangles) : triangles_(std::move(triangles)) {
    // An empty mesh builds no nodes, and both queries check for that before touching node 0.
    if (triangles_.empty()) return;
    buildTree();
}

// Node 0 is the root; the two children of an inner node sit side by side. The split at the
// median keeps the tree balanced, so its depth stays near log2(triangles / leaf size).
void TriangleMesh::buildTree() {
    struct Task {
        std::uint32_t node, first, count;
    };
    // The reserve is only an estimate; the code indexes nodes_ each time rather than holding
    // references, so growth during the build invalidates nothing.
    nodes_.reserve(2 * triangles_.size() / kLeafSize + 2);
    nodes_.emplace_back();
    std::vector<Task> tasks{{0, 0, static_cast<std::uint32_t>(triangles_.size())}};
    while (!tasks.empty()) {
        const Task task = tasks.back();
        tasks.pop_back();
        Bounds bounds;
        for (std::uint32_t i = task.first; i < task.first + task.count; ++i)
            bounds.include(boundsOf(triangles_[i]));
        nodes_[task.node].bounds = bounds;
        // A range of at most kLeafSize triangles becomes a leaf; a larger one is split in two.
        if (task.count <= kLeafSize) {
            nodes_[task.node].first = task.first;
            nodes_[task.node].count = task.count;
            continue;
        }
        // Split at the median centroid along the box's longest side.
        const Vec3 size = bounds.high - bounds.low;
        // Ties prefer x, then y.
        const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
        const auto begin = triangles_.begin() + task.first;
        const auto middle = begin + task.count / 2;
        // nth_element puts every smaller centroid before middle, so the two halves are disjoint
        // contiguous ranges; 9 triangles split into 4 and 5.
        std::nth_element(begin, middle, begin + task.count,
                         [axis](const Triangle& l, const Triangle& r) {
                             return axisValue(centroid(l), axis) < axisValue(centroid(r), axis);
                         });
        // The two children are appended together, which keeps the right child at left + 1.
        const auto left = static_cast<std::uint32_t>(nodes_.size());
        nodes_.emplace_back();
        nodes_.emplace_back();
        nodes_[task.node].first = left;
        nodes_[task.node].count = 0;
        tasks.push_back({left, task.first, task.count / 2});
        tasks.push_back({left + 1, task.first + task.count / 2, task.count - task.count / 2});
    }
}

bool TriangleMesh::within(Vec3 centre, double radius) const {
    if (nodes_.empty()) return false;
    NodeStack stack;
    stack.push(0);
    while (!stack.empty()) {
        const Node& node = nodes_[stack.pop()];
        // A box at exactly the radius is still opened, matching the <= test on triangles below.
        if (node.bounds.distanceTo(centre) > radius) continue;
        if (node.count == 0) {
            stack.push(node.first);
            stack.push(node.first + 1);
            continue;
        }
        for (std::uint32_t i = node.first; i < node.first + node.count; ++i)
            if (pointTriangleDistance(centre, triangles_[i]) <= radius) return true;
    }
    return false;
}

double TriangleMesh::distanceTo(Vec3 p) const {
    // The largest double serves both as the starting bound and as the answer for an empty mesh.
    double best = std::numeric_limits<double>::max();
    if (nodes_.empty()) return best;
    NodeStack stack;
    stack.push(0);
    while (!stack.empty()) {
        const Node& node = nodes_[stack.pop()];
        // A box no nearer than the best so far cannot hold a strictly closer triangle, so it is
        // skipped.
        if (node.bounds.distanceTo(p) >= best) continue;
        if (node.count == 0) {
            stack.push(node.first);
            stack.push(node.first + 1);
            continue;
        }
        for (std::uint32_t i = node.first; i < node.first + node.count; ++i)
            best = std::min(best, pointTriangleDistance(p, triangles_[i]));
    }
    return best;
}

}  // namespace vantor::sim
