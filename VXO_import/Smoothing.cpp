#include "VXO_import/Smoothing.h"

#include "scene/Scene3D.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <unordered_map>

namespace {

// From kBusyPointCorners corners on, a point's neighbours are copied into a block of their own; beyond
// kTreeCorners they go into trees. Measured on random normals, the trees overtake the walk at about
// 128 corners.
constexpr uint32_t kBusyPointCorners = 32;
constexpr uint32_t kTreeCorners = 128;

Normal plus(const Normal& a, const Normal& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Normal minus(const Normal& a, const Normal& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// A k-d tree over points of `dimensions` coordinates, its nodes in preorder (a node's first child
// follows it), each node with the box of its points. The points are reordered so that each node holds
// a range of them; `from` tells where each came from.
template <int dimensions>
struct KdTree {
    struct Point {
        float c[dimensions];
        uint32_t from;
    };
    struct Node {
        float low[dimensions], high[dimensions];
        float extent;  // the sum of the box's sides
        uint32_t begin, end;
        uint32_t second;  // the second child; 0 for a leaf
        bool alike;       // every point of the node is the same
    };

    std::vector<Point> points;
    std::vector<Node> nodes;

    uint32_t build(size_t begin, size_t end, uint32_t leafSize)
    {
        const uint32_t index = uint32_t(nodes.size());
        nodes.push_back(Node());
        Node node{};
        node.begin = uint32_t(begin);
        node.end = uint32_t(end);
        for (int k = 0; k < dimensions; ++k)
            node.low[k] = node.high[k] = points[begin].c[k];
        for (size_t i = begin; i < end; ++i) {
            for (int k = 0; k < dimensions; ++k) {
                node.low[k] = std::min(node.low[k], points[i].c[k]);
                node.high[k] = std::max(node.high[k], points[i].c[k]);
            }
        }
        int widest = 0;
        for (int k = 0; k < dimensions; ++k) {
            node.extent += node.high[k] - node.low[k];
            if (node.high[k] - node.low[k] > node.high[widest] - node.low[widest])
                widest = k;
        }
        node.alike = !(node.high[widest] > node.low[widest]);
        if (end - begin > leafSize && !node.alike) {
            const size_t middle = begin + (end - begin) / 2;
            std::nth_element(points.begin() + std::ptrdiff_t(begin), points.begin() + std::ptrdiff_t(middle),
                             points.begin() + std::ptrdiff_t(end),
                             [widest](const Point& a, const Point& b) { return a.c[widest] < b.c[widest]; });
            build(begin, middle, leafSize);
            node.second = build(middle, end, leafSize);
        }
        nodes[index] = node;
        return index;
    }
};

// What a neighbour node gives every corner below a corner node, as far as their boxes tell.
enum class NodeJoining { Joins, JoinsReversed, StaysOut, Open };

// Works out at once the smoothed sums of all the corners round a point shared by very many: a walk of
// all its neighbours for each corner would cost the square of their number.
//
// The neighbours stand in two k-d trees, one-sided and double-sided ones, over their normal and
// threshold, each node with the sum of its normals; the corners' own normals (each distinct one once)
// stand in a third, over the normal. Pairs of a corner node and a neighbour node are decided whole
// where the boxes allow: the neighbour node's sum is added to (or, all reversed, subtracted from) every
// corner below the corner node when all of its neighbours join for all of them, skipped when none
// does; otherwise the larger node is split, and pairs of leaves are settled corner by corner. Which
// neighbours join is decided exactly as in the walk; only the order of the additions differs.
//
// Every normal and threshold handed in must be finite: a NaN leaves a box NaN, so that a node of
// distinct normals is never split (a corner leaf would outgrow its arrays), and it would reach every
// sum through the node sums where the walk keeps it to its own corner.
class BusyPointSums {
public:
    // neighbours: thresholds signed as in FaceSmoothing, none 0. owns: the corners' own normals.
    BusyPointSums(const std::vector<FaceSmoothing>& neighbours, const std::vector<const float*>& owns)
    {
        buildNeighbours(neighbours);
        buildOwns(owns);
        const uint32_t ownRoot = 0;
        if (m_oneSidedRoot != kNone)
            pair<false>(ownRoot, m_oneSidedRoot);
        if (m_doubleSidedRoot != kNone)
            pair<true>(ownRoot, m_doubleSidedRoot);
        // What a node was given is every one of its corners' share: hand it down to the leaves.
        for (size_t i = 0; i < m_owns.nodes.size(); ++i) {
            const auto& node = m_owns.nodes[i];
            if (node.second) {
                m_given[i + 1] = plus(m_given[i + 1], m_given[i]);
                m_given[node.second] = plus(m_given[node.second], m_given[i]);
            } else {
                for (uint32_t q = node.begin; q < node.end; ++q) {
                    m_ownSums[0][q] += m_given[i].x;
                    m_ownSums[1][q] += m_given[i].y;
                    m_ownSums[2][q] += m_given[i].z;
                }
            }
        }
    }

    // The sum of the corner whose own normal was owns[i].
    Normal sum(size_t i) const
    {
        const uint32_t q = m_ownPosition[i];
        return {m_ownSums[0][q], m_ownSums[1][q], m_ownSums[2][q]};
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr uint32_t kNeighbourLeafSize = 32, kOwnLeafSize = 32;
    // The bounds add exact products of floats in the walk's order, so where doubles are rounded as
    // doubles they bound the walk's dot product exactly. A target that keeps intermediates wider (x87)
    // may round the walk and a bound at different steps: the margin leaves such a pair open, to be
    // settled one by one as the walk settles it.
    static constexpr double kMargin = 1e-9;

    void buildNeighbours(const std::vector<FaceSmoothing>& neighbours)
    {
        auto& points = m_neighbours.points;
        points.reserve(neighbours.size());
        // One-sided neighbours first; the thresholds are kept positive, the tree a neighbour stands in
        // tells its sidedness.
        for (bool doubleSided : {false, true}) {
            for (const FaceSmoothing& n : neighbours) {
                if ((n.threshold < 0.0f) == doubleSided)
                    points.push_back({{n.normal[0], n.normal[1], n.normal[2], std::fabs(n.threshold)}, 0});
            }
        }
        const size_t oneSided = size_t(std::count_if(
            neighbours.begin(), neighbours.end(), [](const FaceSmoothing& n) { return n.threshold > 0.0f; }));
        m_oneSidedRoot = oneSided > 0 ? m_neighbours.build(0, oneSided, kNeighbourLeafSize) : kNone;
        m_doubleSidedRoot = oneSided < points.size()
                                ? m_neighbours.build(oneSided, points.size(), kNeighbourLeafSize)
                                : kNone;
        // Node sums, children before parents: from the last node back.
        m_nodeSums.assign(m_neighbours.nodes.size(), Normal{0.0, 0.0, 0.0});
        for (size_t i = m_neighbours.nodes.size(); i-- > 0;) {
            const auto& node = m_neighbours.nodes[i];
            if (node.second) {
                m_nodeSums[i] = plus(m_nodeSums[i + 1], m_nodeSums[node.second]);
            } else {
                for (uint32_t j = node.begin; j < node.end; ++j) {
                    const float* c = points[j].c;
                    m_nodeSums[i] = plus(m_nodeSums[i], {c[0], c[1], c[2]});
                }
            }
        }
        for (int k = 0; k < 4; ++k) {
            m_neighbourCoordinates[k].resize(points.size());
            for (size_t j = 0; j < points.size(); ++j)
                m_neighbourCoordinates[k][j] = points[j].c[k];
        }
        std::vector<KdTree<4>::Point>().swap(points);
    }

    void buildOwns(const std::vector<const float*>& owns)
    {
        auto& points = m_owns.points;
        points.reserve(owns.size());
        for (size_t i = 0; i < owns.size(); ++i)
            points.push_back({{owns[i][0], owns[i][1], owns[i][2]}, uint32_t(i)});
        // Each distinct normal once.
        std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) {
            return std::lexicographical_compare(a.c, a.c + 3, b.c, b.c + 3);
        });
        m_ownPosition.resize(owns.size());
        size_t distinct = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            if (distinct == 0 || !std::equal(points[i].c, points[i].c + 3, points[distinct - 1].c))
                points[distinct++] = points[i];
            m_ownPosition[points[i].from] = uint32_t(distinct - 1);
        }
        points.resize(distinct);
        // The tree reorders the distinct normals: from then on `from` names the distinct one.
        for (size_t i = 0; i < distinct; ++i)
            points[i].from = uint32_t(i);
        m_owns.build(0, distinct, kOwnLeafSize);
        std::vector<uint32_t> position(distinct);
        for (size_t i = 0; i < distinct; ++i)
            position[points[i].from] = uint32_t(i);
        for (uint32_t& p : m_ownPosition)
            p = position[p];
        for (int k = 0; k < 3; ++k) {
            m_ownCoordinates[k].resize(distinct);
            m_ownSums[k].assign(distinct, 0.0);
            for (size_t i = 0; i < distinct; ++i)
                m_ownCoordinates[k][i] = points[i].c[k];
        }
        std::vector<KdTree<3>::Point>().swap(points);
        m_given.assign(m_owns.nodes.size(), Normal{0.0, 0.0, 0.0});
    }

    // 1 when a neighbour joins the sum of a corner facing own, -1 when it joins reversed, else 0.
    template <bool doubleSided>
    static double joining(double x, double y, double z, double threshold, double ownX, double ownY,
                          double ownZ)
    {
        const double d = x * ownX + y * ownY + z * ownZ;
        const double joins = d > threshold ? 1.0 : 0.0;
        return doubleSided ? joins - (d < -threshold ? 1.0 : 0.0) : joins;
    }

    // What a neighbour node gives every corner of a box, with dotLow and dotHigh bounding their dot
    // products and the thresholds the node's lowest and highest.
    template <bool doubleSided>
    static NodeJoining decided(double dotLow, double dotHigh, float thresholdLow, float thresholdHigh)
    {
        if (dotLow - thresholdHigh > kMargin)
            return NodeJoining::Joins;
        if (doubleSided && dotHigh + thresholdHigh < -kMargin)
            return NodeJoining::JoinsReversed;
        if (dotHigh - thresholdLow < -kMargin && (!doubleSided || dotLow + thresholdLow > kMargin))
            return NodeJoining::StaysOut;
        return NodeJoining::Open;
    }

    static void give(Normal& to, NodeJoining joins, const Normal& sum)
    {
        if (joins == NodeJoining::Joins)
            to = plus(to, sum);
        else if (joins == NodeJoining::JoinsReversed)
            to = minus(to, sum);
    }

    template <bool doubleSided>
    void pair(uint32_t ownIndex, uint32_t neighbourIndex)
    {
        const auto& owns = m_owns.nodes[ownIndex];
        const auto& neighbours = m_neighbours.nodes[neighbourIndex];
        // The range of the dot products between the two boxes.
        double dotLow = 0.0, dotHigh = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double a = double(owns.low[k]) * neighbours.low[k],
                         b = double(owns.low[k]) * neighbours.high[k];
            const double c = double(owns.high[k]) * neighbours.low[k],
                         d = double(owns.high[k]) * neighbours.high[k];
            dotLow += std::min(std::min(a, b), std::min(c, d));
            dotHigh += std::max(std::max(a, b), std::max(c, d));
        }
        const NodeJoining joins =
            decided<doubleSided>(dotLow, dotHigh, neighbours.low[3], neighbours.high[3]);
        if (joins != NodeJoining::Open) {
            give(m_given[ownIndex], joins, m_nodeSums[neighbourIndex]);
            return;
        }
        const bool ownLeaf = !owns.second, neighbourLeaf = !neighbours.second;
        if (ownLeaf && neighbourLeaf) {
            settleLeaves<doubleSided>(owns, neighbourIndex);
        } else if (neighbourLeaf || (!ownLeaf && owns.extent > neighbours.extent)) {
            const uint32_t second = owns.second;
            pair<doubleSided>(ownIndex + 1, neighbourIndex);
            pair<doubleSided>(second, neighbourIndex);
        } else {
            const uint32_t second = neighbours.second;
            pair<doubleSided>(ownIndex, neighbourIndex + 1);
            pair<doubleSided>(ownIndex, second);
        }
    }

    // Each corner of a leaf with each neighbour of a leaf: the neighbour leaf whole where its box
    // decides it for the corner (or where all its neighbours are the same), else neighbour by neighbour.
    template <bool doubleSided>
    void settleLeaves(const KdTree<3>::Node& owns, uint32_t neighbourIndex)
    {
        const auto& neighbours = m_neighbours.nodes[neighbourIndex];
        const Normal& nodeSum = m_nodeSums[neighbourIndex];
        double* const sum[3] = {m_ownSums[0].data(), m_ownSums[1].data(), m_ownSums[2].data()};
        const double* const own[3] = {m_ownCoordinates[0].data(), m_ownCoordinates[1].data(),
                                      m_ownCoordinates[2].data()};
        // The corners that the box leaves open, in rows of an even length (the last one a zero normal,
        // which joins nothing, when their number is odd).
        double x[kOwnLeafSize], y[kOwnLeafSize], z[kOwnLeafSize];
        uint32_t opened[kOwnLeafSize];
        assert(owns.end - owns.begin <= kOwnLeafSize);
        uint32_t open = 0;
        for (uint32_t q = owns.begin; q < owns.end; ++q) {
            NodeJoining joins;
            if (neighbours.alike) {
                const uint32_t j = neighbours.begin;
                const double w = joining<doubleSided>(
                    m_neighbourCoordinates[0][j], m_neighbourCoordinates[1][j], m_neighbourCoordinates[2][j],
                    m_neighbourCoordinates[3][j], own[0][q], own[1][q], own[2][q]);
                joins = w > 0.0   ? NodeJoining::Joins
                        : w < 0.0 ? NodeJoining::JoinsReversed
                                  : NodeJoining::StaysOut;
            } else {
                double dotLow = 0.0, dotHigh = 0.0;
                for (int k = 0; k < 3; ++k) {
                    const double a = double(neighbours.low[k]) * own[k][q],
                                 b = double(neighbours.high[k]) * own[k][q];
                    dotLow += std::min(a, b);
                    dotHigh += std::max(a, b);
                }
                joins = decided<doubleSided>(dotLow, dotHigh, neighbours.low[3], neighbours.high[3]);
            }
            if (joins == NodeJoining::Open) {
                x[open] = own[0][q];
                y[open] = own[1][q];
                z[open] = own[2][q];
                opened[open++] = q;
            } else if (joins != NodeJoining::StaysOut) {
                const double sign = joins == NodeJoining::Joins ? 1.0 : -1.0;
                sum[0][q] += sign * nodeSum.x;
                sum[1][q] += sign * nodeSum.y;
                sum[2][q] += sign * nodeSum.z;
            }
        }
        if (open == 0)
            return;
        const uint32_t rows = (open + 1) & ~1u;
        if (rows > open)
            x[open] = y[open] = z[open] = 0.0;
        // Neighbour by neighbour, each with all the open corners at once and without branches: near the
        // bounds about half the neighbours join. Which join is worked out apart from the additions, so
        // that each of the two loops keeps its values in registers.
        double sumX[kOwnLeafSize] = {}, sumY[kOwnLeafSize] = {}, sumZ[kOwnLeafSize] = {};
        for (uint32_t j = neighbours.begin; j < neighbours.end; ++j) {
            const double nx = m_neighbourCoordinates[0][j], ny = m_neighbourCoordinates[1][j];
            const double nz = m_neighbourCoordinates[2][j], t = m_neighbourCoordinates[3][j];
            double w[kOwnLeafSize];
            for (uint32_t i = 0; i < rows; ++i)
                w[i] = joining<doubleSided>(nx, ny, nz, t, x[i], y[i], z[i]);
            for (uint32_t i = 0; i < rows; ++i) {
                sumX[i] += w[i] * nx;
                sumY[i] += w[i] * ny;
                sumZ[i] += w[i] * nz;
            }
        }
        for (uint32_t i = 0; i < open; ++i) {
            sum[0][opened[i]] += sumX[i];
            sum[1][opened[i]] += sumY[i];
            sum[2][opened[i]] += sumZ[i];
        }
    }

    KdTree<4> m_neighbours;                        // normal and threshold
    std::vector<float> m_neighbourCoordinates[4];  // in the order of the tree
    std::vector<Normal> m_nodeSums;
    uint32_t m_oneSidedRoot = kNone, m_doubleSidedRoot = kNone;
    KdTree<3> m_owns;
    std::vector<uint32_t> m_ownPosition;      // each corner's distinct normal, by its position in m_owns
    std::vector<Normal> m_given;              // by node of m_owns
    std::vector<double> m_ownCoordinates[3];  // each distinct normal, in the order of m_owns
    std::vector<double> m_ownSums[3];
};

}  // namespace

// A point shared by many corners, kept from its first corner on a smoothed surface to its last.
// Up to kTreeCorners corners, the neighbours that can join a sum are copied out of the mesh's tables
// into one block and walked for each corner, and the last corner's own normal and result are kept for
// the next corner with the same normal (a flat fan gets all of them from one sum). Beyond, every
// corner's normal is worked out at once, by its position in the point's run.
struct BusyPoint {
    std::vector<FaceSmoothing> neighbours;  // in the order of the point's run
    bool hasLast = false;
    Normal lastOwn;
    Normal lastResult;
    std::vector<Normal> results;  // by position in the run
    uint32_t cornersLeft = 0;     // corners on smoothed surfaces still to be worked out
};

struct SmoothingTables::BusyPoints {
    std::unordered_map<int32_t, BusyPoint> points;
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

// Whether a corner of the face is smoothed at all: its surface's threshold is not 0 or less. One that
// is not a number smooths, though the face itself joins no sum.
static bool smoothedFace(const Mesh3D* mesh, int32_t face, const SmoothingTables& tables)
{
    return !((*tables.materials)[size_t(mesh->faces[face].materialIndex)].threshold <= 0.0f);
}

// Adds the neighbour's normal to sum when it lies within its own surface's smoothing threshold of own,
// and subtracts it when it is double-sided and faces away as far.
static void addJoining(const FaceSmoothing& neighbour, const Normal& own, Normal& sum)
{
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

static Normal normalisedOr(const Normal& sum, const Normal& fallback)
{
    const double length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    if (length == 0.0)
        return fallback;
    const double scale = 1.0 / length;
    return {sum.x * scale, sum.y * scale, sum.z * scale};
}

static bool finiteFace(const FaceSmoothing& face)
{
    return std::isfinite(face.normal[0]) && std::isfinite(face.normal[1]) && std::isfinite(face.normal[2]) &&
           std::isfinite(face.threshold);
}

static BusyPoint busyPoint(const Mesh3D* mesh, int32_t point, const SmoothingTables& tables)
{
    BusyPoint busy;
    const int32_t* run = tables.pointFaces.get() + tables.pointStarts[size_t(point)];
    const uint32_t count = tables.cornerCounts[size_t(point)];
    bool finite = true;
    for (uint32_t k = 0; k < count; ++k) {
        if (smoothedFace(mesh, run[k], tables))
            ++busy.cornersLeft;
        finite = finite && finiteFace(tables.faces[size_t(run[k])]);
    }
    busy.neighbours.reserve(count);
    forEachSmoothedNeighbour(point, tables, [&](const FaceSmoothing& n) { busy.neighbours.push_back(n); });
    // The trees need finite normals and thresholds; a point with others is walked.
    if (count <= kTreeCorners || !finite)
        return busy;

    // For the cone rows of the benchmark (one apex of 40,000 to 1,000,000 triangles) and its busy-point
    // rows (one point of 40,000 to 640,000 triangles, 200 or 2,000 points of 1,100 random triangles).
    std::vector<const float*> owns;
    std::vector<uint32_t> positions;
    owns.reserve(busy.cornersLeft);
    positions.reserve(busy.cornersLeft);
    for (uint32_t k = 0; k < count; ++k) {
        if (smoothedFace(mesh, run[k], tables)) {
            owns.push_back(tables.faces[size_t(run[k])].normal);
            positions.push_back(k);
        }
    }
    const BusyPointSums sums(busy.neighbours, owns);
    busy.neighbours = std::vector<FaceSmoothing>();
    busy.results.resize(count);
    for (size_t i = 0; i < owns.size(); ++i) {
        const Normal own{owns[i][0], owns[i][1], owns[i][2]};
        busy.results[positions[i]] = normalisedOr(sums.sum(i), own);
    }
    return busy;
}

// The normal of one corner: the face's own normal on a flat surface, else the normalised smoothed sum
// round the point (the face's own normal when that sum has no length).
Normal smoothVertexNormal(const Mesh3D* mesh, int32_t face, int32_t point, SmoothingTables& tables)
{
    const Normal own = storedNormal(tables, face);
    if (!smoothedFace(mesh, face, tables))
        return own;

    const uint32_t count = tables.cornerCounts[size_t(point)];
    if (count < kBusyPointCorners) {
        Normal sum{0.0, 0.0, 0.0};
        forEachSmoothedNeighbour(point, tables, [&](const FaceSmoothing& n) { addJoining(n, own, sum); });
        return normalisedOr(sum, own);
    }

    auto& points = tables.busyPoints->points;
    auto found = points.find(point);
    if (found == points.end())
        found = points.emplace(point, busyPoint(mesh, point, tables)).first;
    BusyPoint& busy = found->second;
    Normal result;
    if (!busy.results.empty()) {
        // The run lists the point's faces in ascending order.
        const int32_t* run = tables.pointFaces.get() + tables.pointStarts[size_t(point)];
        result = busy.results[size_t(std::lower_bound(run, run + count, face) - run)];
    } else {
        // For flat discs and fans of a few dozen faces: the faces of one direction share one sum.
        if (!(busy.hasLast && busy.lastOwn.x == own.x && busy.lastOwn.y == own.y &&
              busy.lastOwn.z == own.z)) {
            Normal sum{0.0, 0.0, 0.0};
            for (const FaceSmoothing& n : busy.neighbours)
                addJoining(n, own, sum);
            busy.hasLast = true;
            busy.lastOwn = own;
            busy.lastResult = normalisedOr(sum, own);
        }
        result = busy.lastResult;
    }
    // The point's last corner releases it.
    if (--busy.cornersLeft == 0)
        points.erase(found);
    return result;
}
