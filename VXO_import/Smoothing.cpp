#include "VXO_import/Smoothing.h"

#include "scene/Scene3D.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// A neighbour round a point: its face normal and its surface's smoothing, the five coordinates of the
// neighbour tree.
struct Neighbour {
    float c[5];  // normal x, y, z; threshold; 1 when double-sided, else 0
};

// Round a point shared by very many corners, a walk of all its neighbours for each corner would cost
// the square of their number. The neighbours are kept instead in a k-d tree over their five
// coordinates, each node with the sum of its normals (and of its double-sided ones), so that a corner
// adds a node at once when every neighbour in it joins its sum, skips it when none does, and looks
// inside only where the node's bounds leave it open. Which neighbours join is decided exactly as in
// the walk (a margin keeps the bounds on the safe side of rounding); only the order of the additions
// differs.
class NeighbourTree {
public:
    explicit NeighbourTree(std::vector<Neighbour> neighbours) : m_neighbours(std::move(neighbours))
    {
        if (!m_neighbours.empty())
            build(0, m_neighbours.size());
    }

    Normal sum(const Normal& own) const
    {
        Normal sum{0.0, 0.0, 0.0};
        if (!m_nodes.empty())
            add(0, own, sum);
        return sum;
    }

private:
    // The bounds are kept widened to double, as the queries use them.
    struct Node {
        double low[5], high[5];
        Normal sum;
        Normal doubleSidedSum;
        size_t begin, end;
        size_t first, second;  // the children; 0 for a leaf (the root is no one's child)
    };

    static constexpr size_t kLeafSize = 8;
    // Far beyond the rounding of a dot product of unit vectors, far below any threshold that matters.
    static constexpr double kMargin = 1e-9;

    size_t build(size_t begin, size_t end)
    {
        const size_t index = m_nodes.size();
        m_nodes.push_back(Node());
        Node node{};
        node.begin = begin;
        node.end = end;
        for (int k = 0; k < 5; ++k)
            node.low[k] = node.high[k] = m_neighbours[begin].c[k];
        for (size_t i = begin; i < end; ++i) {
            const float* c = m_neighbours[i].c;
            for (int k = 0; k < 5; ++k) {
                node.low[k] = std::min(node.low[k], double(c[k]));
                node.high[k] = std::max(node.high[k], double(c[k]));
            }
        }
        // The spreads are compared in single precision, as the coordinates are.
        const auto spread = [&node](int k) { return float(node.high[k]) - float(node.low[k]); };
        int widest = 0;
        for (int k = 1; k < 5; ++k) {
            if (spread(k) > spread(widest))
                widest = k;
        }
        if (end - begin > kLeafSize && node.high[widest] > node.low[widest]) {
            const size_t middle = begin + (end - begin) / 2;
            std::nth_element(
                m_neighbours.begin() + std::ptrdiff_t(begin), m_neighbours.begin() + std::ptrdiff_t(middle),
                m_neighbours.begin() + std::ptrdiff_t(end),
                [widest](const Neighbour& a, const Neighbour& b) { return a.c[widest] < b.c[widest]; });
            node.first = build(begin, middle);
            node.second = build(middle, end);
            node.sum = plus(m_nodes[node.first].sum, m_nodes[node.second].sum);
            node.doubleSidedSum =
                plus(m_nodes[node.first].doubleSidedSum, m_nodes[node.second].doubleSidedSum);
        } else {
            for (size_t i = begin; i < end; ++i) {
                const float* c = m_neighbours[i].c;
                node.sum = plus(node.sum, {c[0], c[1], c[2]});
                if (c[4] != 0.0f)
                    node.doubleSidedSum = plus(node.doubleSidedSum, {c[0], c[1], c[2]});
            }
        }
        m_nodes[index] = node;
        return index;
    }

    static Normal plus(const Normal& a, const Normal& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

    void add(size_t index, const Normal& own, Normal& sum) const
    {
        const Node& node = m_nodes[index];
        // The range of the dot product with own over the node's box.
        const double q[3] = {own.x, own.y, own.z};
        double dotLow = 0.0, dotHigh = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double a = node.low[k] * q[k], b = node.high[k] * q[k];
            dotLow += std::min(a, b);
            dotHigh += std::max(a, b);
        }
        const double thresholdLow = node.low[3], thresholdHigh = node.high[3];
        if (dotLow - thresholdHigh > kMargin) {
            sum = plus(sum, node.sum);  // every neighbour joins
            return;
        }
        if (dotHigh - thresholdLow < -kMargin) {
            // None joins facing the same way; double-sided ones may join reversed.
            if (node.high[4] == 0.0f || dotLow + thresholdLow > kMargin)
                return;
            if (dotHigh + thresholdHigh < -kMargin) {
                sum = {sum.x - node.doubleSidedSum.x, sum.y - node.doubleSidedSum.y,
                       sum.z - node.doubleSidedSum.z};
                return;
            }
        }
        if (node.first) {
            add(node.first, own, sum);
            add(node.second, own, sum);
            return;
        }
        // A leaf of many alike neighbours (it was not split) is decided by one of them.
        if (std::equal(node.low, node.low + 5, node.high)) {
            const float alike[5] = {float(node.low[0]), float(node.low[1]), float(node.low[2]),
                                    float(node.low[3]), float(node.low[4])};
            const int joins = joining(alike, own);
            if (joins > 0)
                sum = plus(sum, node.sum);
            else if (joins < 0)
                sum = {sum.x - node.sum.x, sum.y - node.sum.y, sum.z - node.sum.z};
            return;
        }
        for (size_t i = node.begin; i < node.end; ++i) {
            const float* c = m_neighbours[i].c;
            const int joins = joining(c, own);
            if (joins > 0)
                sum = plus(sum, {c[0], c[1], c[2]});
            else if (joins < 0)
                sum = {sum.x - c[0], sum.y - c[1], sum.z - c[2]};
        }
    }

    // 1 when the neighbour joins the sum of a corner facing own, -1 when it joins reversed, else 0.
    static int joining(const float* c, const Normal& own)
    {
        const Normal n{c[0], c[1], c[2]};
        const double d = n.x * own.x + n.y * own.y + n.z * own.z;
        if (d > c[3])
            return 1;
        if (c[4] != 0.0f && d < -c[3])
            return -1;
        return 0;
    }

    std::vector<Neighbour> m_neighbours;
    std::vector<Node> m_nodes;
};

constexpr uint32_t kBusyPointCorners = 32;
constexpr uint32_t kTreeCorners = 1024;

}  // namespace

struct SmoothingTables::BusyPoints {
    // At a point shared by many corners every corner visits all the others. Round such a point the
    // smoothed normal depends only on the face's own normal, so the last one worked out is kept and
    // reused by the next face with the same normal (a flat fan gets all of them from one sum).
    struct LastSmoothed {
        Normal own;
        Normal result;
    };
    std::unordered_map<int32_t, LastSmoothed> lastAtBusyPoint;
    // The neighbour trees of the points shared by more than kTreeCorners corners, made when first asked.
    std::unordered_map<int32_t, NeighbourTree> trees;
};

SmoothingTables::SmoothingTables() : busyPoints(new BusyPoints) {}

SmoothingTables::~SmoothingTables() = default;

FaceSmoothing faceSmoothing(int32_t cornerCount, const Smoothing& smoothing, const float* normal)
{
    FaceSmoothing record{{normal[0], normal[1], normal[2]}, 0.0f};
    if (cornerCount >= 3 && smoothing.threshold > 0.0f)
        record.threshold = smoothing.doubleSided ? -smoothing.threshold : smoothing.threshold;
    return record;
}

static Normal storedNormal(const SmoothingTables& tables, int32_t face)
{
    const float* n = tables.faces[size_t(face)].normal;
    return {n[0], n[1], n[2]};
}

// Calls visit(record) for the faces of the point's run that can join a sum, in the order of the run.
template <class Visit>
static void forEachSmoothedNeighbour(int32_t point, const SmoothingTables& tables, Visit visit)
{
    const int32_t* run = tables.pointFaces.get() + tables.pointStarts[size_t(point)];
    const uint32_t count = tables.cornerCounts[size_t(point)];
    for (uint32_t k = 0; k < count; ++k) {
        const FaceSmoothing& neighbour = tables.faces[size_t(run[k])];
        if (neighbour.threshold != 0.0f)
            visit(neighbour);
    }
}

// The sum of the normals of the faces round the point that lie within their own surface's smoothing
// threshold of `own` (a double-sided neighbour facing away counts reversed), in the order of its run.
static Normal sumOfNeighbours(int32_t point, const Normal& own, const SmoothingTables& tables)
{
    Normal sum{0.0, 0.0, 0.0};
    forEachSmoothedNeighbour(point, tables, [&](const FaceSmoothing& neighbour) {
        const Normal n{neighbour.normal[0], neighbour.normal[1], neighbour.normal[2]};
        const double d = n.x * own.x + n.y * own.y + n.z * own.z;
        const float threshold = neighbour.threshold;
        if (threshold > 0.0f) {
            if (d > threshold)
                sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
        } else if (d > -threshold) {
            sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
        } else if (d < threshold) {
            sum = {sum.x - n.x, sum.y - n.y, sum.z - n.z};
        }
    });
    return sum;
}

// The neighbours of a point that can join a sum, in a tree.
static NeighbourTree neighbourTree(int32_t point, const SmoothingTables& tables)
{
    std::vector<Neighbour> neighbours;
    neighbours.reserve(tables.cornerCounts[size_t(point)]);
    forEachSmoothedNeighbour(point, tables, [&](const FaceSmoothing& neighbour) {
        const float* n = neighbour.normal;
        const bool doubleSided = neighbour.threshold < 0.0f;
        const float threshold = doubleSided ? -neighbour.threshold : neighbour.threshold;
        neighbours.push_back({{n[0], n[1], n[2], threshold, doubleSided ? 1.0f : 0.0f}});
    });
    return NeighbourTree(std::move(neighbours));
}

// The normal of one corner: the face's own normal on a flat surface, else the normalised smoothed sum
// round the point (the face's own normal when that sum has no length).
Normal smoothVertexNormal(const Mesh3D* mesh, int32_t face, int32_t point, SmoothingTables& tables)
{
    const Normal own = storedNormal(tables, face);
    const float threshold = (*tables.materials)[size_t(mesh->faces[face].materialIndex)].threshold;
    if (threshold <= 0.0f)
        return own;

    const uint32_t corners = tables.cornerCounts[size_t(point)];
    const bool busy = corners >= kBusyPointCorners;
    if (busy) {
        const auto found = tables.busyPoints->lastAtBusyPoint.find(point);
        if (found != tables.busyPoints->lastAtBusyPoint.end()) {
            const Normal& kept = found->second.own;
            if (kept.x == own.x && kept.y == own.y && kept.z == own.z)
                return found->second.result;
        }
    }
    Normal sum;
    if (corners > kTreeCorners) {
        auto tree = tables.busyPoints->trees.find(point);
        if (tree == tables.busyPoints->trees.end())
            tree = tables.busyPoints->trees.emplace(point, neighbourTree(point, tables)).first;
        sum = tree->second.sum(own);
    } else {
        sum = sumOfNeighbours(point, own, tables);
    }
    Normal result = own;
    const double length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    if (length != 0.0) {
        const double scale = 1.0 / length;
        result = {sum.x * scale, sum.y * scale, sum.z * scale};
    }
    if (busy)
        tables.busyPoints->lastAtBusyPoint[point] = {own, result};
    return result;
}
