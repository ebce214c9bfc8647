// Finishing the scene: per-corner normals (flat and smoothed), corner reversal, the frame swap,
// material positions and per-corner UV indices.

#include "tests/import/ImportFixtures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <map>

#include <gtest/gtest.h>

namespace {

struct N {
    double x, y, z;
};

N normalised(N n)
{
    const double scale = 1.0 / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return {n.x * scale, n.y * scale, n.z * scale};
}

// x rounded to single precision through a float object that the optimiser must keep: GCC 12's
// vectoriser at -O2 drops the rounding of double(float(x)) inside an expression.
double roundedToFloat(double x)
{
    volatile float rounded = float(x);
    return rounded;
}

// A face normal as the finishing step keeps it: unit length in single precision.
N faceNormal(N n)
{
    const N u = normalised(n);
    return {roundedToFloat(u.x), roundedToFloat(u.y), roundedToFloat(u.z)};
}

N add(N a, N b, double scaleB = 1.0)
{
    return {a.x + scaleB * b.x, a.y + scaleB * b.y, a.z + scaleB * b.z};
}

// The normal stored for corner j of face f, back in the file's frame.
N cornerNormal(const Mesh3D* mesh, int f, int j)
{
    const Vector3D& n = mesh->normals[mesh->faces[f].normalIndices[j]];
    return {n.x, n.z, n.y};
}

// The corner of face f (in its stored, reversed order) that uses point p.
int cornerOf(const Mesh3D* mesh, int f, int p)
{
    const Face3D& face = mesh->faces[f];
    for (int j = 0; j < face.cornerCount; ++j) {
        if (face.vertexIndices[j] == p)
            return j;
    }
    return -1;
}

void expectNormal(N actual, N expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-12) << what;
}

SurfaceSpec smoothed(const char* name, double degrees, uint16_t side = 1)
{
    SurfaceSpec s{name};
    s.hasSmoothing = true;
    s.smoothing = float(degrees * 3.14159265358979323846 / 180.0);
    s.sidedness = side;
    return s;
}

TEST(Finish, TriangleExample)
{
    QTemporaryDir dir;
    Fixture f;
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).polygons({{0, 1, 2}});
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    const Face3D& face = mesh->faces[0];
    EXPECT_EQ(face.vertexIndices[0], 2);
    EXPECT_EQ(face.vertexIndices[1], 1);
    EXPECT_EQ(face.vertexIndices[2], 0);
    const double points[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh->vertices[i].x, points[i][0]);
        EXPECT_EQ(mesh->vertices[i].y, points[i][1]);
        EXPECT_EQ(mesh->vertices[i].z, points[i][2]);
    }
    ASSERT_EQ(mesh->normalCount, 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(face.normalIndices[j], j);
        EXPECT_EQ(mesh->normals[j].x, 0.0);
        EXPECT_EQ(mesh->normals[j].y, 1.0);
        EXPECT_EQ(mesh->normals[j].z, 0.0);
    }
}

// Two triangles sharing the edge from point 0 to point 1: A = (0, 1, 2) lies flat (normal +Z),
// B = (1, 0, 3) has the normal direction (0, b.y, b.z), set through its third point.
ScenePtr importTwoFaces(const QTemporaryDir& dir, N b, const SurfaceSpec& a, const SurfaceSpec& bSurface)
{
    Fixture f;
    f.tags({a.name, bSurface.name});
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, float(-b.z), float(b.y)}});
    f.polygons({{0, 1, 2}, {1, 0, 3}}).surfaceTags({{0, 0}, {1, 1}});
    f.surface(a);
    if (bSurface.name != a.name)
        f.surface(bSurface);
    return importFixture(f, dir);
}

TEST(Finish, SmoothingAcrossAnEdge)
{
    const N nA{0, 0, 1};
    const N towards{0, 1, 1};  // 45 degrees from A
    const N away{0, 1, -1};    // 135 degrees from A
    const N nB = faceNormal(towards);
    const N nBAway = faceNormal(away);
    // A smoothed corner that only its own face joins is its face normal normalised in double precision.
    const N sB = normalised(nB);
    const N sBAway = normalised(nBAway);
    struct Case {
        const char* what;
        N b;  // direction of B's normal
        SurfaceSpec a, bs;
        N aAtShared, bAtShared, bAlone;
    };
    const Case cases[] = {
        {"within the angle", towards, smoothed("S", 60), smoothed("S", 60), normalised(add(nA, nB)),
         normalised(add(nA, nB)), sB},
        {"beyond the angle", towards, smoothed("S", 30), smoothed("S", 30), nA, sB, sB},
        {"flat surface", towards, SurfaceSpec{"S"}, SurfaceSpec{"S"}, nA, nB, nB},
        {"90 degrees is flat", towards, smoothed("S", 90), smoothed("S", 90), nA, nB, nB},
        {"0 degrees is flat", towards, smoothed("S", 0), smoothed("S", 0), nA, nB, nB},
        // A surface of the default material's name is reset to the empty, flat one.
        {"default material's name", towards, smoothed("__KX__Default_missing", 60),
         smoothed("__KX__Default_missing", 60), nA, nB, nB},
        {"flat neighbour stays out", towards, smoothed("S", 60), SurfaceSpec{"F"}, nA, nB, nB},
        {"stricter neighbour stays out", towards, smoothed("S", 60), smoothed("T", 30), nA,
         normalised(add(nA, nB)), sB},
        {"double-sided neighbour facing away", away, smoothed("S", 60), smoothed("D", 60, 3),
         normalised(add(nA, nBAway, -1)), sBAway, sBAway},
        {"one-sided neighbour facing away", away, smoothed("S", 60), smoothed("E", 60), nA, sBAway, sBAway},
        // A face whose surface has the angle 0 is flat, even beside a smoothed one that would join it.
        {"0 degrees beside a smoothed surface", towards, smoothed("Z", 0), smoothed("T", 60), nA, sB, sB},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ScenePtr scene = importTwoFaces(dir, c.b, c.a, c.bs);
        if (!scene) {
            ADD_FAILURE() << c.what << ": no scene";
            continue;
        }
        const Mesh3D* mesh = meshAt(scene.get(), 0);
        EXPECT_EQ(mesh->normalCount, 6) << c.what;
        if (mesh->normalCount != 6)
            continue;
        for (int p : {0, 1}) {
            expectNormal(cornerNormal(mesh, 0, cornerOf(mesh, 0, p)), c.aAtShared,
                         std::string(c.what) + " A");
            expectNormal(cornerNormal(mesh, 1, cornerOf(mesh, 1, p)), c.bAtShared,
                         std::string(c.what) + " B");
        }
        // Corners that no other face shares keep their own face's normal.
        expectNormal(cornerNormal(mesh, 0, cornerOf(mesh, 0, 2)), nA, std::string(c.what) + " A alone");
        expectNormal(cornerNormal(mesh, 1, cornerOf(mesh, 1, 3)), c.bAlone, std::string(c.what) + " B alone");
    }
}

// A quad out of plane takes its face normal from its first, second and last corner: (1, 0, 0) x
// (0, 0, 1) = (0, -1, 0); the third corner would give (0, 0, 1).
TEST(Finish, NonPlanarQuadNormalFromTheLastCorner)
{
    QTemporaryDir dir;
    Fixture f;
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}).polygons({{0, 1, 2, 3}});
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    ASSERT_EQ(mesh->normalCount, 4);
    for (int j = 0; j < 4; ++j)
        expectNormal(cornerNormal(mesh, 0, j), N{0, -1, 0}, "corner " + std::to_string(j));
}

// A smoothing angle whose cosine in single precision is exactly value.
float angleWithCosine(float value)
{
    float angle = float(std::acos(double(value)));
    for (int step = 0; step < 200; ++step) {
        if (float(std::cos(double(angle))) == value)
            return angle;
        angle = std::nextafter(angle, float(std::cos(double(angle))) > value ? 10.0f : 0.0f);
    }
    return std::nanf("");
}

TEST(Finish, NeighbourExactlyAtTheThresholdStaysOut)
{
    const N nA{0, 0, 1};
    for (bool away : {false, true}) {
        const N direction{0, 3, away ? -4.0 : 4.0};
        const float angle = angleWithCosine(float(std::fabs(faceNormal(direction).z)));
        if (std::isnan(angle)) {
            ADD_FAILURE() << (away ? "away" : "towards") << ": no angle of that cosine";
            continue;
        }
        SurfaceSpec s = smoothed("S", 0, away ? 3 : 1);
        s.smoothing = angle;
        QTemporaryDir dir;
        ScenePtr scene = importTwoFaces(dir, direction, s, s);
        if (!scene) {
            ADD_FAILURE() << (away ? "away" : "towards") << ": no scene";
            continue;
        }
        const Mesh3D* mesh = meshAt(scene.get(), 0);
        expectNormal(cornerNormal(mesh, 0, cornerOf(mesh, 0, 0)), nA, away ? "away" : "towards");
    }
}

TEST(Finish, AFaceUsingAPointTwiceCountsTwice)
{
    QTemporaryDir dir;
    Fixture f;
    f.tags({"S"});
    // F = (0, 1, 2, 1, 3) lies flat; G = (1, 0, 4) leans 45 degrees.
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, -1, 1}});
    f.polygons({{0, 1, 2, 1, 3}, {1, 0, 4}}).surfaceTags({{0, 0}, {1, 0}});
    f.surface(smoothed("S", 60));
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    const N nF{0, 0, 1};
    const N nG = faceNormal({0, 1, 1});
    expectNormal(cornerNormal(mesh, 1, cornerOf(mesh, 1, 1)), normalised(add(add(nF, nF), nG)), "point 1");
    expectNormal(cornerNormal(mesh, 1, cornerOf(mesh, 1, 0)), normalised(add(nF, nG)), "point 0");
    ASSERT_EQ(mesh->normalCount, 8);
}

// Degenerate faces: corners on one line, and a smoothed corner whose sum comes to nothing.
TEST(Finish, DegenerateFacesGiveFiniteNormals)
{
    for (bool smooth : {false, true}) {
        QTemporaryDir dir;
        Fixture f;
        f.tags({"S"});
        f.layer().points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}});
        f.polygons({{0, 1, 2}, {0, 1, 3}, {3}, {0, 3}}).surfaceTags({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
        f.surface(smooth ? smoothed("S", 60) : SurfaceSpec{"S"});
        ScenePtr scene = importFixture(f, dir);
        if (!scene) {
            ADD_FAILURE() << (smooth ? "smoothed" : "flat") << ": no scene";
            continue;
        }
        const Mesh3D* mesh = meshAt(scene.get(), 0);
        EXPECT_EQ(mesh->normalCount, 9) << (smooth ? "smoothed" : "flat");
        if (mesh->normalCount != 9)
            continue;
        for (int i = 0; i < mesh->normalCount; ++i) {
            EXPECT_TRUE(std::isfinite(mesh->normals[i].x) && std::isfinite(mesh->normals[i].y) &&
                        std::isfinite(mesh->normals[i].z))
                << i;
        }
        // The line and the one- and two-corner faces have no normal of their own.
        for (int face : {0, 2, 3}) {
            for (int j = 0; j < mesh->faces[face].cornerCount; ++j)
                expectNormal(cornerNormal(mesh, face, j), {0, 0, 0},
                             "degenerate face " + std::to_string(face));
        }
        expectNormal(cornerNormal(mesh, 1, 0), {0, 0, 1}, "proper face");
    }
}

// Coordinates read as NaN or infinity pass through as read, but the normals worked out from them
// stay finite: such a face has no direction of its own, and its smoothed neighbours ignore it.
TEST(Finish, NonFiniteCoordinatesGiveFiniteNormals)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (bool smooth : {false, true}) {
        for (float bad : {nan, inf}) {
            QTemporaryDir dir;
            Fixture f;
            f.tags({"S"});
            f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {bad, 0, 1}});
            f.polygons({{0, 1, 2}, {0, 2, 3}}).surfaceTags({{0, 0}, {1, 0}});
            f.surface(smooth ? smoothed("S", 60) : SurfaceSpec{"S"});
            ScenePtr scene = importFixture(f, dir);
            if (!scene) {
                ADD_FAILURE() << bad << (smooth ? " smoothed" : " flat") << ": no scene";
                continue;
            }
            const Mesh3D* mesh = meshAt(scene.get(), 0);
            EXPECT_EQ(mesh->normalCount, 6) << bad << (smooth ? " smoothed" : " flat");
            if (mesh->normalCount != 6)
                continue;
            for (int i = 0; i < mesh->normalCount; ++i) {
                EXPECT_TRUE(std::isfinite(mesh->normals[i].x) && std::isfinite(mesh->normals[i].y) &&
                            std::isfinite(mesh->normals[i].z))
                    << i << (smooth ? " smoothed" : " flat");
            }
            for (int j = 0; j < 3; ++j)
                expectNormal(cornerNormal(mesh, 1, j), {0, 0, 0}, "face with a non-finite corner");
            expectNormal(cornerNormal(mesh, 0, 0), {0, 0, 1}, "proper face");
        }
    }
}

// A point shared by many corners: a disc folded along a line through its centre, one half flat and the
// other tilted by 80 degrees, with the faces of the two halves listed in runs (flat, tilted, flat again).
// Beyond the 60-degree angle the halves do not smooth together, so every corner of a face keeps that
// face's direction, at the centre as everywhere else.
TEST(Finish, FacesRoundABusyPointSmoothWithTheirOwnHalf)
{
    const double pi = 3.14159265358979323846;
    const double fold = 80 * pi / 180;
    std::vector<Point> points{{0, 0, 0}};
    for (int i = 0; i <= 25; ++i)  // flat half: points 1 to 26
        points.push_back({float(std::cos(pi * i / 25)), float(std::sin(pi * i / 25)), 0});
    for (int j = 1; j < 20; ++j) {  // tilted half: points 27 to 45
        const double t = pi + pi * j / 20;
        points.push_back(
            {float(std::cos(t)), float(std::sin(t) * std::cos(fold)), float(-std::sin(t) * std::sin(fold))});
    }
    auto flat = [](uint32_t i) { return std::vector<uint32_t>{0, 1 + i, 2 + i}; };
    auto tilted = [](uint32_t j) {
        const uint32_t from = j == 0 ? 26 : 26 + j, to = j == 19 ? 1 : 27 + j;
        return std::vector<uint32_t>{0, from, to};
    };
    std::vector<std::vector<uint32_t>> polygons;
    for (uint32_t i = 0; i < 20; ++i)
        polygons.push_back(flat(i));
    for (uint32_t j = 0; j < 20; ++j)
        polygons.push_back(tilted(j));
    for (uint32_t i = 20; i < 25; ++i)
        polygons.push_back(flat(i));
    std::vector<std::pair<uint32_t, uint32_t>> surfaceTags;
    for (uint32_t f = 0; f < polygons.size(); ++f)
        surfaceTags.push_back({f, 0});

    QTemporaryDir dir;
    Fixture f;
    f.tags({"S"});
    f.layer().points(points);
    f.polygons(polygons).surfaceTags(surfaceTags);
    f.surface(smoothed("S", 60));
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    ASSERT_EQ(mesh->faceCount, 45);
    const N flatDirection = cornerNormal(mesh, 0, cornerOf(mesh, 0, 1));
    const N tiltedDirection = cornerNormal(mesh, 20, cornerOf(mesh, 20, 27));
    EXPECT_NEAR(std::fabs(flatDirection.z), 1.0, 1e-12);
    EXPECT_NEAR(std::fabs(flatDirection.x * tiltedDirection.x + flatDirection.y * tiltedDirection.y +
                          flatDirection.z * tiltedDirection.z),
                std::cos(fold), 1e-6);
    // The tilted points are rounded to single precision, so its faces differ in their last bits.
    for (int face = 0; face < 45; ++face) {
        const N expected = face >= 20 && face < 40 ? tiltedDirection : flatDirection;
        for (int j = 0; j < 3; ++j) {
            const N actual = cornerNormal(mesh, face, j);
            EXPECT_NEAR(actual.x, expected.x, 1e-6) << "face " << face;
            EXPECT_NEAR(actual.y, expected.y, 1e-6) << "face " << face;
            EXPECT_NEAR(actual.z, expected.z, 1e-6) << "face " << face;
        }
    }
}

// A mesh stated face by face with each face's surface, for comparing every corner's normal with a
// walk of the rule over the faces round its point, written out here.
struct SmoothingMesh {
    std::vector<Point> points;
    std::vector<std::vector<uint32_t>> polygons;
    std::vector<uint32_t> surfaceOf;  // by polygon, into surfaces
    std::vector<SurfaceSpec> surfaces;

    void add(std::vector<uint32_t> polygon, uint32_t surface)
    {
        polygons.push_back(std::move(polygon));
        surfaceOf.push_back(surface);
    }
};

ScenePtr importMesh(const SmoothingMesh& m, const QTemporaryDir& dir)
{
    Fixture f;
    std::vector<std::string> names;
    for (const SurfaceSpec& s : m.surfaces)
        names.push_back(s.name);
    f.tags(names);
    f.layer().points(m.points);
    std::vector<std::pair<uint32_t, uint32_t>> surfaceTags;
    for (uint32_t i = 0; i < m.polygons.size(); ++i)
        surfaceTags.push_back({i, m.surfaceOf[i]});
    f.polygons(m.polygons).surfaceTags(surfaceTags);
    for (const SurfaceSpec& s : m.surfaces)
        f.surface(s);
    return importFixture(f, dir);
}

// Every corner's normal as the rule gives it, walking the faces round its point in order, each once
// per corner there: expected[f][p] for face f at point p.
std::vector<std::map<uint32_t, N>> walkedNormals(const SmoothingMesh& m)
{
    const size_t faces = m.polygons.size();
    std::vector<N> normals(faces, N{0, 0, 0});
    std::vector<float> thresholds(faces, 0.0f);
    std::vector<bool> doubleSided(faces, false);
    std::map<uint32_t, std::vector<size_t>> around;
    for (size_t f = 0; f < faces; ++f) {
        const std::vector<uint32_t>& polygon = m.polygons[f];
        for (uint32_t p : polygon)
            around[p].push_back(f);
        const Point &p0 = m.points[polygon[0]], &p1 = m.points[polygon[1]], &pl = m.points[polygon.back()];
        const N a{double(p1.x) - p0.x, double(p1.y) - p0.y, double(p1.z) - p0.z};
        const N b{double(pl.x) - p0.x, double(pl.y) - p0.y, double(pl.z) - p0.z};
        normals[f] = faceNormal({a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x});
        const SurfaceSpec& s = m.surfaces[m.surfaceOf[f]];
        thresholds[f] =
            s.hasSmoothing && s.smoothing > 0 ? float(std::cos(double(s.smoothing))) : s.smoothing;
        doubleSided[f] = s.sidedness == 3;
    }
    std::vector<std::map<uint32_t, N>> expected(faces);
    for (size_t f = 0; f < faces; ++f) {
        for (uint32_t p : m.polygons[f]) {
            const N own = normals[f];
            N result = own;
            // A threshold that is not a number is not 0 or less: the corner is smoothed.
            if (!(thresholds[f] <= 0)) {
                N sum{0, 0, 0};
                for (size_t g : around[p]) {
                    const N& n = normals[g];
                    if (!(thresholds[g] > 0))
                        continue;
                    const double d = n.x * own.x + n.y * own.y + n.z * own.z;
                    if (d > thresholds[g])
                        sum = add(sum, n);
                    else if (doubleSided[g] && d < -thresholds[g])
                        sum = add(sum, n, -1.0);
                }
                const double length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
                if (length != 0.0) {
                    const double scale = 1.0 / length;
                    result = {sum.x * scale, sum.y * scale, sum.z * scale};
                }
            }
            expected[f][p] = result;
        }
    }
    return expected;
}

// A fan round point 0 at `height` above a rim of unit radius, from angle 0 to `turn` radians:
// triangle i from rim point i to i + 1 (to the first again for a full turn), flipped where asked.
SmoothingMesh fan(int triangles, float height, double turn, const std::function<bool(int)>& flipped,
                  const std::function<uint32_t(int)>& surface)
{
    SmoothingMesh m;
    m.points.push_back({0, 0, height});
    const bool full = turn > 6.28;
    const int rim = full ? triangles : triangles + 1;
    for (int i = 0; i < rim; ++i)
        m.points.push_back({float(std::cos(turn * i / triangles)), float(std::sin(turn * i / triangles)), 0});
    for (int i = 0; i < triangles; ++i) {
        const uint32_t a = uint32_t(1 + i), b = uint32_t(1 + (i + 1) % rim);
        m.add(flipped(i) ? std::vector<uint32_t>{0, b, a} : std::vector<uint32_t>{0, a, b}, surface(i));
    }
    return m;
}

// A flat triangle A and `copies` copies of a triangle B on the same edge whose normal lies exactly at
// the smoothing threshold from A's (or, double-sided, exactly at it facing away).
SmoothingMesh atTheThreshold(int copies, bool away)
{
    const N direction{0, 3, away ? -4.0 : 4.0};
    const N b = faceNormal(direction);
    SurfaceSpec s = smoothed("S", 0, away ? 3 : 1);
    s.smoothing = angleWithCosine(float(std::fabs(b.z)));
    SmoothingMesh m;
    m.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, float(-direction.z), float(direction.y)}};
    m.surfaces = {s};
    m.add({0, 1, 2}, 0);
    for (int i = 0; i < copies; ++i)
        m.add({1, 0, 3}, 0);
    return m;
}

// Imports the mesh and compares every corner's normal with the walk's: bit for bit when exact, else
// within 1e-12. Names the first corner that differs.
::testing::AssertionResult smoothsAsTheWalk(const SmoothingMesh& m, bool exact)
{
    QTemporaryDir dir;
    ScenePtr scene = importMesh(m, dir);
    if (!scene)
        return ::testing::AssertionFailure() << "the import failed";
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    if (mesh->faceCount != int(m.polygons.size()))
        return ::testing::AssertionFailure() << mesh->faceCount << " faces";
    const std::vector<std::map<uint32_t, N>> expected = walkedNormals(m);
    const double tolerance = exact ? 0.0 : 1e-12;
    for (int f = 0; f < mesh->faceCount; ++f) {
        for (int j = 0; j < mesh->faces[f].cornerCount; ++j) {
            const N e = expected[size_t(f)].at(uint32_t(mesh->faces[f].vertexIndices[j]));
            const N a = cornerNormal(mesh, f, j);
            if (!(std::fabs(a.x - e.x) <= tolerance && std::fabs(a.y - e.y) <= tolerance &&
                  std::fabs(a.z - e.z) <= tolerance)) {
                return ::testing::AssertionFailure()
                       << std::setprecision(17) << "face " << f << " corner " << j << ": (" << a.x << ", "
                       << a.y << ", " << a.z << "), the walk gives (" << e.x << ", " << e.y << ", " << e.z
                       << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Points shared by many corners: walked below 32 corners, walked from a block of their own up to 128
// (the very same bits as the walk) and worked out all at once beyond (the same neighbours summed in
// another order, within 1e-12). Every corner gives what the walk over its point's faces gives,
// whichever way its neighbours face, whichever their sidedness and thresholds, and right at them.
TEST(Finish, BusyPointsSmoothAsTheWalk)
{
    const double pi = 3.14159265358979323846;
    const auto never = [](int) { return false; };
    const auto odd = [](int i) { return i % 2 == 1; };
    const auto first = [](int) { return uint32_t(0); };
    const auto alternate = [](int i) { return uint32_t(i % 2); };
    const SurfaceSpec doubleSided70 = smoothed("D", 70, 3), oneSided70 = smoothed("O", 70);
    struct Case {
        std::string name;
        SmoothingMesh mesh;
        bool exact;
    };
    std::vector<Case> cases;
    // Full fans round an apex, faces of surfaces A and B in turn, every other one wound the other way
    // where asked.
    struct FanCase {
        const char* name;
        int faces;
        float height;  // of the apex above the rim
        bool zigzag;
        double angles[2];  // smoothing of A and B in degrees; 0 is flat
        uint16_t side;
    };
    const FanCase fans[] = {
        {"128 corners", 128, 1.0f, false, {60, 60}, 1},
        {"129 corners", 129, 1.0f, false, {60, 60}, 1},
        {"1,025 corners", 1025, 1.0f, false, {60, 60}, 1},
        {"flat cone at 89 degrees", 4000, 0.3f, false, {89, 89}, 1},
        {"double-sided zigzag", 3000, 0.5f, true, {70, 70}, 3},
        {"two thresholds", 3000, 1.0f, false, {50, 85}, 1},
        {"smoothed and flat faces", 3000, 0.7f, true, {75, 0}, 1},
    };
    for (const FanCase& c : fans) {
        SmoothingMesh m =
            fan(c.faces, c.height, 2 * pi, c.zigzag ? std::function<bool(int)>(odd) : never, alternate);
        m.surfaces = {smoothed("A", c.angles[0], c.side), smoothed("B", c.angles[1], c.side)};
        cases.push_back({c.name, m, c.faces <= 128});
    }
    {
        // Beyond the tree's leaves: the one-sided faces that face away join nothing, the double-sided
        // ones join reversed.
        SmoothingMesh m = fan(
            1200, 1.0f, pi, [](int i) { return i % 3 == 0; }, alternate);
        m.surfaces = {doubleSided70, oneSided70};
        cases.push_back({"half fan, every third face flipped, double- and one-sided", m, false});
        // A node of both thresholds joins reversed only where its neighbours lie beyond the higher one.
        m.surfaces = {doubleSided70, smoothed("E", 30, 3)};
        cases.push_back({"half fan, every third face flipped, double-sided of two thresholds", m, false});
    }
    {
        // Faces across the apex face away by far more than the angle.
        SmoothingMesh m = fan(300, 3.0f, 2 * pi, never, first);
        m.surfaces = {doubleSided70};
        cases.push_back({"tall double-sided fan", m, false});
        // The same with its first face 1,100 times: all alike, joining or joining reversed as one.
        for (int i = 0; i < 1100; ++i)
            m.add(m.polygons[0], 0);
        cases.push_back({"tall double-sided fan with one face 1,100 times", m, false});
    }
    // Points of 40 and 300 corners, the faces up and down in turn: each takes the sum of its own side,
    // though the two normals share two of their three coordinates.
    for (int faces : {40, 300}) {
        SmoothingMesh m = fan(faces, 0.0f, 2 * pi, odd, first);
        m.surfaces = {smoothed("S", 60)};
        cases.push_back({"flat disc of " + std::to_string(faces) + " wound alternately", m, faces <= 128});
    }
    cases.push_back({"one-sided neighbour at the threshold 1,100 times", atTheThreshold(1100, false), false});
    cases.push_back(
        {"double-sided neighbour at the threshold 1,100 times", atTheThreshold(1100, true), false});

    for (const Case& c : cases)
        EXPECT_TRUE(smoothsAsTheWalk(c.mesh, c.exact)) << c.name;
}

// A face whose smoothing angle gives a threshold that is not a number (an angle of NaN, or +infinity,
// whose cosine is NaN) is smoothed: its corners take the sum of the neighbours that join by their own
// thresholds, though the face joins none itself. An angle of -infinity is flat. Points of 3, 40, 300
// and 1,100 corners, one- and double-sided.
TEST(Finish, AnAngleThatIsNotANumberSmooths)
{
    const double pi = 3.14159265358979323846;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        float angle;
    } angles[] = {{"NaN", nan}, {"+infinity", inf}, {"-infinity", -inf}};
    for (const auto& a : angles) {
        for (int corners : {3, 40, 300, 1100}) {
            for (uint16_t side : {1, 3}) {
                // Face 0 of a half fan takes the angle, the others 60 degrees.
                SmoothingMesh m = fan(
                    corners, 1.0f, pi, [](int) { return false; },
                    [](int i) { return uint32_t(i == 0 ? 0 : 1); });
                SurfaceSpec s = smoothed("N", 0, side);
                s.smoothing = a.angle;
                m.surfaces = {s, smoothed("S", 60, side)};
                EXPECT_TRUE(smoothsAsTheWalk(m, corners <= 128))
                    << a.name << ", " << corners << " corners, " << (side == 3 ? "double" : "one")
                    << "-sided";
            }
        }
    }
}

// The flat disc: the faces facing up share one normal, those facing down the other.
TEST(Finish, BusyPointKeepsEachSideOfAFlatDiscApart)
{
    const double pi = 3.14159265358979323846;
    SmoothingMesh m = fan(
        40, 0.0f, 2 * pi, [](int i) { return i % 2 == 1; }, [](int) { return uint32_t(0); });
    m.surfaces = {smoothed("S", 60)};
    QTemporaryDir dir;
    ScenePtr scene = importMesh(m, dir);
    ASSERT_TRUE(scene);
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    for (int f = 0; f < 40; ++f)
        expectNormal(cornerNormal(mesh, f, cornerOf(mesh, f, 0)), {0, 0, f % 2 ? -1.0 : 1.0},
                     std::to_string(f));
}

// A neighbour right at the threshold stays out, however often it stands round the point: A keeps its
// own normal and the copies of B theirs.
TEST(Finish, ManyNeighboursExactlyAtTheThresholdStayOut)
{
    for (bool away : {false, true}) {
        SCOPED_TRACE(away ? "away" : "towards");
        QTemporaryDir dir;
        ScenePtr scene = importMesh(atTheThreshold(1100, away), dir);
        if (!scene) {
            ADD_FAILURE() << "no scene";
            continue;
        }
        const Mesh3D* mesh = meshAt(scene.get(), 0);
        const N nB = faceNormal({0, 3, away ? -4.0 : 4.0});
        for (int p : {0, 1}) {
            expectNormal(cornerNormal(mesh, 0, cornerOf(mesh, 0, p)), {0, 0, 1}, "A");
            expectNormal(cornerNormal(mesh, 700, cornerOf(mesh, 700, p)), normalised(nB), "B");
        }
    }
}

// A point used by more corners than 16 bits can count.
TEST(Finish, PointSharedByMoreThan65535Corners)
{
    QTemporaryDir dir;
    Fixture f;
    f.tags({"Flat", "Smooth"});
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, -1, 1}});
    const int flatCount = 65538;
    std::vector<std::vector<uint32_t>> polygons(size_t(flatCount), std::vector<uint32_t>{0, 1, 2});
    polygons.push_back({0, 1, 2});
    polygons.push_back({1, 0, 3});
    f.polygons(polygons);
    f.surfaceTags({{uint32_t(flatCount), 1}, {uint32_t(flatCount + 1), 1}});
    f.surface(SurfaceSpec{"Flat"}).surface(smoothed("Smooth", 60));
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    ASSERT_EQ(mesh->faceCount, flatCount + 2);
    ASSERT_EQ(mesh->normalCount, 3 * (flatCount + 2));
    const N nA{0, 0, 1};
    const N nB = faceNormal({0, 1, 1});
    // The flat faces are in point 0's run too, but stay out of the smoothed sum.
    expectNormal(cornerNormal(mesh, flatCount, cornerOf(mesh, flatCount, 0)), normalised(add(nA, nB)), "A");
    expectNormal(cornerNormal(mesh, flatCount + 1, cornerOf(mesh, flatCount + 1, 0)), normalised(add(nA, nB)),
                 "B");
    expectNormal(cornerNormal(mesh, 5, 0), nA, "flat");
}

// UV indices: per-face coordinates beat per-point ones, a later per-point map wins, other maps and
// other faces' coordinates are ignored, and untextured faces keep 0.
TEST(Finish, UVIndicesPerCorner)
{
    QTemporaryDir dir;
    Fixture f;
    f.tags({"Tex", "Plain", "NoMap"}).clip(1, "/abs/tex.png");
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    f.polygons({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}}).surfaceTags({{0, 0}, {1, 0}, {2, 1}, {3, 2}});
    f.vmap("uv", {{0, 0.0f, 0.0f}, {1, 0.1f, 0.1f}, {2, 0.2f, 0.2f}});
    f.vmap("other", {{0, 9, 9}, {1, 9, 9}, {2, 9, 9}});
    f.vmad("uv", {{1, 0, 0.5f, 0.5f}});
    f.vmap("uv", {{0, 0.3f, 0.3f}});
    SurfaceSpec tex{"Tex"};
    ImageBlockSpec block;
    block.projection = 5;
    block.vmapName = "uv";
    tex.blocks.push_back(block);
    f.surface(tex).surface(SurfaceSpec{"Plain"});
    SurfaceSpec noMap{"NoMap"};
    block.vmapName = "absent";
    noMap.blocks.push_back(block);
    f.surface(noMap);
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    const Mesh3D* mesh = meshAt(scene.get(), 0);

    // The per-face map comes first, then the others in order of arrival.
    ASSERT_EQ(mesh->uvCount, 8);
    const float expectedU[8] = {0.5f, 0.0f, 0.1f, 0.2f, 9, 9, 9, 0.3f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(mesh->uvs[i].u, double(expectedU[i])) << i;
        EXPECT_EQ(mesh->uvs[i].v, double(expectedU[i])) << i;
    }
    struct Case {
        int face;
        int point0, point1, point2;
    };
    const Case cases[] = {
        {0, 7, 0, 3},  // the per-face coordinate of point 1 is for face 0 only
        {1, 7, 2, 3},
        {2, 0, 0, 0},  // untextured
        {3, 0, 0, 0},  // textured, but its map has no coordinate anywhere
    };
    for (const Case& c : cases) {
        const Face3D& face = mesh->faces[c.face];
        EXPECT_EQ(face.uvIndices[cornerOf(mesh, c.face, 0)], c.point0) << c.face;
        EXPECT_EQ(face.uvIndices[cornerOf(mesh, c.face, 1)], c.point1) << c.face;
        EXPECT_EQ(face.uvIndices[cornerOf(mesh, c.face, 2)], c.point2) << c.face;
    }
}

// A projection's map holds a coordinate for each distinct point of each face the layer had (that looks
// it up); a corner takes that of the first corner of its face, in file order, at its point. Whether the map
// is alone with its name (found by corner position) or shares it with a map from the file (found through the
// references of each point) gives every face the same indices; only a face added after the projection can
// take the other map's coordinate.
TEST(Finish, ProjectedCoordinatesAloneOrBesideAMapOfTheirName)
{
    std::vector<Point> points;
    for (int i = 0; i < 40; ++i)
        points.push_back({float(i % 7), float(i / 7), float(i % 3)});
    std::vector<uint32_t> large;
    for (uint32_t i = 0; i < 40; ++i)
        large.push_back(10 + (i * 7) % 29);  // 29 points, 11 of them twice
    const std::vector<std::vector<uint32_t>> polygons = {{0, 1, 2}, {3, 4, 3, 5}, large, {6, 7, 8}};

    ScenePtr scenes[2];
    for (int shared = 0; shared < 2; ++shared) {
        QTemporaryDir dir;
        Fixture f;
        f.tags({"Proj"}).clip(1, "/abs/tex.png");
        f.layer().points(points).polygons(polygons);
        SurfaceSpec projected{"Proj"};
        ImageBlockSpec planar;
        planar.projection = 0;
        planar.axis = 2;
        projected.blocks.push_back(planar);
        f.surface(projected);
        if (shared)
            f.vmap("VX_planar", {{0, 0.75f, 0.25f}});
        f.polygons({{0, 9, 8}}).surfaceTags({{4, 0}});
        scenes[shared] = importFixture(f, dir);
        ASSERT_TRUE(scenes[shared]) << shared;
    }
    const Mesh3D* alone = meshAt(scenes[0].get(), 0);
    const Mesh3D* beside = meshAt(scenes[1].get(), 0);
    // Each face's distinct points: the quad has 3, the large face 29.
    const int corners = 3 + 3 + 29 + 3;
    ASSERT_EQ(alone->uvCount, corners);
    ASSERT_EQ(beside->uvCount, corners + 1);
    for (int i = 0; i < corners; ++i) {
        EXPECT_EQ(alone->uvs[i].u, beside->uvs[i].u) << i;
        EXPECT_EQ(alone->uvs[i].v, beside->uvs[i].v) << i;
    }
    ASSERT_EQ(alone->faceCount, 5);
    for (int f = 0; f < 4; ++f) {
        const Face3D& a = alone->faces[f];
        for (int j = 0; j < a.cornerCount; ++j)
            EXPECT_EQ(a.uvIndices[j], beside->faces[f].uvIndices[j]) << f << ' ' << j;
    }
    // The quad 3 4 3 5 after the triangle, stored as 5 3 4 3: both corners at point 3 take the
    // coordinate of the file's first one.
    const int32_t quad[4] = {3 + 2, 3 + 0, 3 + 1, 3 + 0};
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(alone->faces[1].uvIndices[j], quad[j]) << j;
    // So in the large face: each corner takes the first file position at its point.
    const Face3D& big = alone->faces[2];
    for (int j = 0; j < big.cornerCount; ++j) {
        const auto first = std::find(large.begin(), large.end(), uint32_t(big.vertexIndices[j]));
        EXPECT_EQ(big.uvIndices[j], 6 + int32_t(first - large.begin())) << j;
    }
    // The face added after the projection: no coordinate of its own, but point 0 of the other map.
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(alone->faces[4].uvIndices[j], 0) << j;
        EXPECT_EQ(beside->faces[4].uvIndices[j], beside->faces[4].vertexIndices[j] == 0 ? corners : 0) << j;
    }
}

// Which faces take a projection's coordinates: exactly the faces it covered (those the layer had when
// the surface was read) whose final material is textured through the map's name, whatever tag brought
// them there. The layer holds only the coordinates such faces take. Two triangles, faces 0 and 1;
// planar along Z with size 1, so a point (x, y, z) maps to (x - cx + 0.5, y - cy + 0.5).
TEST(Finish, ProjectedCoordinatesGoToTheFacesThatLookThemUp)
{
    const std::vector<Point> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const std::vector<std::vector<uint32_t>> triangles = {{0, 1, 2}, {1, 3, 2}};
    const auto projected = [](float cx) {
        SurfaceSpec s{"S"};
        ImageBlockSpec planar;
        planar.centre = {cx, 0, 0};
        s.blocks.push_back(planar);
        return s;
    };
    const auto named = [](const std::string& surface, const std::string& map) {
        SurfaceSpec s{surface};
        ImageBlockSpec block;
        block.projection = 5;
        block.vmapName = map;
        s.blocks.push_back(block);
        return s;
    };
    struct Case {
        const char* what;
        std::function<void(Fixture&)> write;  // after the points, the triangles and the clip
        int uvCount;
        std::vector<float> centres;  // per face: the projection's centre x; NaN: index 0 at every corner
    };
    const float none = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"a face of another tag of the same name",
         [&](Fixture& f) {
             f.tags({"S", "S"}).surfaceTags({{0, 0}, {1, 1}}).surface(projected(0));
         },
         6,
         {0, 0}},
        {"a face moved onto the surface after it was read",
         [&](Fixture& f) {
             f.tags({"S", "T"}).surfaceTags({{0, 0}, {1, 1}}).surface(projected(0)).surfaceTags({{1, 0}});
         },
         6,
         {0, 0}},
        {"another surface naming the generated map",
         [&](Fixture& f) {
             f.tags({"S", "T"})
                 .surfaceTags({{0, 0}, {1, 1}})
                 .surface(projected(0))
                 .surface(named("T", "VX_planar"));
         },
         6,
         {0, 0}},
        {"a later surface of the same name going back to the first map",
         [&](Fixture& f) {
             f.tags({"S"}).surfaceTags({{0, 0}, {1, 0}}).surface(projected(0.25f)).surface(projected(0.5f));
             f.surface(named("S", "VX_planar"));
         },
         6,
         {0.25f, 0.25f}},
        {"a face of an untextured surface",
         [&](Fixture& f) {
             f.tags({"S", "T"}).surfaceTags({{0, 0}, {1, 1}}).surface(projected(0)).surface(SurfaceSpec{"T"});
         },
         3,
         {0, none}},
        {"a face of a surface with another map",
         [&](Fixture& f) {
             f.tags({"S", "T"}).surfaceTags({{0, 0}, {1, 1}}).surface(projected(0)).surface(named("T", "UV"));
         },
         3,
         {0, none}},
        {"a later surface of the same name with its own projection",
         [&](Fixture& f) {
             f.tags({"S"}).surfaceTags({{0, 0}, {1, 0}}).surface(projected(0.25f)).surface(projected(0.5f));
         },
         6,
         {0.5f, 0.5f}},
        {"a face added after the projection",
         [&](Fixture& f) {
             f.tags({"S"})
                 .surfaceTags({{0, 0}})
                 .surface(projected(0))
                 .polygons({{0, 3, 1}})
                 .surfaceTags({{2, 0}});
         },
         6,
         {0, 0, none}},
    };
    // A case that fails ends there, and the next one runs.
    const auto check = [&](const Case& c) {
        QTemporaryDir dir;
        Fixture f;
        f.clip(1, "/abs/tex.png").layer().points(points).polygons(triangles);
        c.write(f);
        ScenePtr scene = importFixture(f, dir);
        ASSERT_TRUE(scene) << c.what;
        const Mesh3D* mesh = meshAt(scene.get(), 0);
        EXPECT_EQ(mesh->uvCount, c.uvCount) << c.what;
        ASSERT_EQ(size_t(mesh->faceCount), c.centres.size()) << c.what;
        for (int face = 0; face < mesh->faceCount; ++face) {
            const Face3D& corners = mesh->faces[face];
            for (int j = 0; j < corners.cornerCount; ++j) {
                const int32_t index = corners.uvIndices[j];
                const float cx = c.centres[size_t(face)];
                if (std::isnan(cx)) {
                    EXPECT_EQ(index, 0) << c.what << ", face " << face;
                    continue;
                }
                ASSERT_TRUE(index >= 0 && index < mesh->uvCount) << c.what;
                // The points stand swapped by now: the file's y is the mesh's z.
                const Vector3D& p = mesh->vertices[corners.vertexIndices[j]];
                EXPECT_EQ(mesh->uvs[index].u, p.x - double(cx) + 0.5) << c.what << ", face " << face;
                EXPECT_EQ(mesh->uvs[index].v, p.z + 0.5) << c.what << ", face " << face;
            }
        }
    };
    for (const Case& c : cases)
        check(c);
}

// A map of the file read after a projection may take the generated name (a name is unique only among
// the maps before it): the faces the projection covered keep its coordinates, and a face added later
// finds the file's coordinate through that name.
TEST(Finish, AFileMapTakingAGeneratedNameLater)
{
    QTemporaryDir dir;
    Fixture f;
    f.clip(1, "/abs/tex.png").tags({"S"});
    f.layer()
        .points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}})
        .polygons({{0, 1, 2}})
        .surfaceTags({{0, 0}});
    SurfaceSpec s{"S"};
    s.blocks.push_back(ImageBlockSpec{});
    f.surface(s);
    f.vmap("VX_planar", {{3, 7, 7}}).polygons({{1, 3, 2}}).surfaceTags({{1, 0}});
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    ASSERT_EQ(mesh->uvCount, 4);
    for (int j = 0; j < 3; ++j) {
        const Vector3D& p = mesh->vertices[mesh->faces[0].vertexIndices[j]];
        const TexCoord2D& uv = mesh->uvs[mesh->faces[0].uvIndices[j]];
        EXPECT_EQ(uv.u, p.x + 0.5) << j;
        EXPECT_EQ(uv.v, p.z + 0.5) << j;
        const bool atThree = mesh->faces[1].vertexIndices[j] == 3;
        EXPECT_EQ(mesh->faces[1].uvIndices[j], atThree ? 3 : 0) << j;
    }
    EXPECT_EQ(mesh->uvs[3].u, 7.0);
}

// Many surfaces: tags in one order, surfaces in another (some named twice, some tags with no surface),
// and every face takes the position of the material its tag names, or of the default material.
TEST(Finish, ManySurfacesGiveEachFaceItsMaterial)
{
    const int tagCount = 600;
    std::vector<std::string> tagNames;
    for (int t = 0; t < tagCount; ++t)
        tagNames.push_back("surface " + std::to_string(t));
    QTemporaryDir dir;
    Fixture f;
    f.tags(tagNames);
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const int faces = 3 * tagCount;
    std::vector<std::pair<uint32_t, uint32_t>> surfaceTags;
    for (int i = 0; i < faces; ++i)
        surfaceTags.push_back({uint32_t(i), uint32_t((i * 7) % tagCount)});
    f.polygons(std::vector<std::vector<uint32_t>>(size_t(faces), {0, 1, 2})).surfaceTags(surfaceTags);
    // Surfaces for the tags not divisible by 4, last tag first; every tenth one twice.
    for (int t = tagCount - 1; t >= 0; --t) {
        if (t % 4 == 0)
            continue;
        f.surface(SurfaceSpec{tagNames[size_t(t)]});
        if (t % 10 == 1)
            f.surface(SurfaceSpec{tagNames[size_t(t)]});
    }
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);

    std::vector<std::string> materialNames;
    for (const Material3D* m = scene->materials; m; m = m->next)
        materialNames.push_back(m->name);
    ASSERT_EQ(materialNames.size(), size_t(tagCount - tagCount / 4 + 1));
    ASSERT_EQ(materialNames.back(), "__KX__Default_missing");
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    for (int i = 0; i < faces; ++i) {
        const int t = (i * 7) % tagCount;
        const std::string expected = t % 4 == 0 ? "__KX__Default_missing" : tagNames[size_t(t)];
        const int32_t position = mesh->faces[i].materialIndex;
        ASSERT_GE(position, 0);
        ASSERT_LT(size_t(position), materialNames.size());
        ASSERT_EQ(materialNames[size_t(position)], expected) << "face " << i;
    }
}

// Many references at one point, of two maps, per-face ones in no particular order and some faces
// named twice, per-point ones repeated: each corner takes what a walk of its point's references in
// the order they were added gives (the first per-face one for its face, else the last per-point one).
TEST(Finish, ManyUVReferencesAtOnePoint)
{
    const int faces = 300;
    struct Ref {
        int polygon;  // -1 for a per-point entry
        int point;
        char map;
    };
    // The order the coordinates are added in: per-face maps first, each map's entries in file order.
    std::vector<Ref> refs;
    std::vector<Fixture::FaceUV> faceA, faceB;
    for (int f = faces - 1; f >= 0; --f) {
        if (f % 3 == 0) {
            faceA.push_back({0, uint32_t(f), 0, 0});
            faceA.push_back({0, uint32_t(f), 0, 0});  // the second for the same face is never taken
        }
        if (f % 5 != 0)
            faceB.push_back({uint32_t(f % 2), uint32_t(f), 0, 0});
    }
    std::vector<Fixture::PointUV> pointA, pointB;
    for (int i = 0; i < 200; ++i)
        pointA.push_back({uint32_t(i % 2 ? 0 : 2), 0, 0});
    for (int i = 0; i < 50; ++i)
        pointB.push_back({0, 0, 0});
    for (const auto& e : faceA)
        refs.push_back({int(e.polygon), int(e.point), 'a'});
    for (const auto& e : faceB)
        refs.push_back({int(e.polygon), int(e.point), 'b'});
    for (const auto& e : pointA)
        refs.push_back({-1, int(e.point), 'a'});
    for (const auto& e : pointB)
        refs.push_back({-1, int(e.point), 'b'});
    // Each coordinate carries its own position as u, so a corner's index can be checked by its value.
    float u = 0;
    for (auto* list : {&faceA, &faceB})
        for (auto& e : *list)
            e.u = u++;
    for (auto* list : {&pointA, &pointB})
        for (auto& e : *list)
            e.u = u++;

    QTemporaryDir dir;
    Fixture f;
    f.tags({"A", "B"}).clip(1, "/abs/tex.png");
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    std::vector<std::pair<uint32_t, uint32_t>> surfaceTags;
    for (int i = 0; i < faces; ++i)
        surfaceTags.push_back({uint32_t(i), uint32_t(i % 2)});
    f.polygons(std::vector<std::vector<uint32_t>>(size_t(faces), {0, 1, 2})).surfaceTags(surfaceTags);
    f.vmap("a", pointA).vmad("a", faceA).vmad("b", faceB).vmap("b", pointB);
    for (const char* name : {"A", "B"}) {
        SurfaceSpec textured{name};
        ImageBlockSpec block;
        block.projection = 5;
        block.vmapName = name[0] == 'A' ? "a" : "b";
        textured.blocks.push_back(block);
        f.surface(textured);
    }
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    ASSERT_EQ(mesh->uvCount, int(refs.size()));
    for (int i = 0; i < mesh->uvCount; ++i)
        ASSERT_EQ(mesh->uvs[i].u, double(i));

    for (int face = 0; face < faces; ++face) {
        const char map = face % 2 ? 'b' : 'a';
        for (int point = 0; point < 3; ++point) {
            int expected = 0;
            for (size_t k = 0; k < refs.size(); ++k) {
                const Ref& r = refs[k];
                if (r.point != point || r.map != map)
                    continue;
                if (r.polygon == face) {
                    expected = int(k);
                    break;
                }
                if (r.polygon == -1)
                    expected = int(k);
            }
            ASSERT_EQ(mesh->faces[face].uvIndices[cornerOf(mesh, face, point)], expected)
                << "face " << face << " point " << point;
        }
    }
}

// Map entries for points the layer does not have are dropped whole, and the other entries' indices
// still name their own coordinates.
TEST(Finish, MapEntriesBeyondTheLayersPointsAreSkipped)
{
    QTemporaryDir dir;
    Fixture f;
    f.tags({"Tex"}).clip(1, "/abs/tex.png");
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).polygons({{0, 1, 2}}).surfaceTags({{0, 0}});
    f.vmap("uv", {{0, 0.0f, 0.5f}, {3, 7, 7}, {70000, 8, 8}, {1, 0.25f, 0.5f}, {2, 0.75f, 0.5f}});
    f.vmad("uv", {{9, 0, 6, 6}});
    SurfaceSpec tex{"Tex"};
    ImageBlockSpec block;
    block.projection = 5;
    block.vmapName = "uv";
    tex.blocks.push_back(block);
    f.surface(tex);
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    ASSERT_EQ(mesh->uvCount, 3);
    for (int p = 0; p < 3; ++p) {
        const int32_t index = mesh->faces[0].uvIndices[cornerOf(mesh, 0, p)];
        EXPECT_EQ(mesh->uvs[index].u, double(p) * 0.25 + (p == 2 ? 0.25 : 0.0)) << p;
        EXPECT_EQ(mesh->uvs[index].v, 0.5) << p;
    }
}

TEST(Finish, MapsOfOtherDimensionsAreReported)
{
    QTemporaryDir dir;
    Fixture f;
    f.layer().points({{0, 0, 0}, {1, 0, 0}});
    f.vmap("one", {{0, 0.5f, 0}, {1, 0.25f, 0}}, 1);
    f.vmap("three", {{0, 0.5f, 0.75f}}, 3);
    CheckCapture capture;
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    // The second map of a wrong dimension is counted in a summary line.
    EXPECT_EQ(capture.conditions, (std::vector<std::string>{"vmap->dim == 2", "vmap->dim == 2 (1 more)"}));
    // The one-value map gives nothing; the three-value map is read two values per entry.
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    ASSERT_EQ(mesh->uvCount, 1);
    EXPECT_EQ(mesh->uvs[0].u, 0.5);
    EXPECT_EQ(mesh->uvs[0].v, 0.75);
}

TEST(Finish, FacesWithoutTagsGetTheFirstMaterial)
{
    QTemporaryDir dir;
    Fixture f;
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).polygons({{0, 1, 2}, {2, 1, 0}});
    CheckCapture capture;
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    EXPECT_EQ(capture.conditions,
              (std::vector<std::string>{"Material id out of range!", "Material id out of range! (1 more)"}));
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    EXPECT_EQ(mesh->faces[0].materialIndex, 0);
    EXPECT_EQ(mesh->faces[1].materialIndex, 0);
    ASSERT_EQ(materialCount(scene.get()), 1);
    EXPECT_STREQ(scene->materials->name, "__KX__Default_missing");
}

// A tag index beyond the tags gives material 0, the first surface's, while the default material
// stands elsewhere; that face gets no UV indices although material 0 is textured.
TEST(Finish, TagOutOfRangeGoesToMaterialZero)
{
    QTemporaryDir dir;
    Fixture f;
    f.tags({"A", "B"}).clip(1, "/abs/a.png");
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).polygons({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
    f.surfaceTags({{0, 1}, {1, 5}, {2, 0}});
    f.vmap("uv", {{0, 0.0f, 0.0f}, {1, 0.5f, 0.0f}, {2, 0.0f, 0.5f}});
    SurfaceSpec a{"A"};
    ImageBlockSpec block;
    block.projection = 5;
    block.vmapName = "uv";
    a.blocks.push_back(block);
    f.surface(a).surface(SurfaceSpec{"B"});
    CheckCapture capture;
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    EXPECT_EQ(capture.count("Material id out of range!"), 1);
    ASSERT_EQ(materialCount(scene.get()), 3);
    EXPECT_STREQ(scene->materials->next->next->name, "__KX__Default_missing");
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    struct Case {
        int face;
        int32_t material;
        int32_t uv[3];  // by point
    };
    const Case cases[] = {
        {0, 1, {0, 0, 0}},
        {1, 0, {0, 0, 0}},
        {2, 0, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mesh->faces[c.face].materialIndex, c.material) << c.face;
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(mesh->faces[c.face].uvIndices[cornerOf(mesh, c.face, p)], c.uv[p])
                << c.face << " point " << p;
    }
}

// A cause met once per face or map writes its first report and one count, over all layers.
TEST(Finish, RepeatedDiagnosticsAreCounted)
{
    struct Case {
        const char* name;
        int layers;
        int facesPerLayer;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"one face", 1, 1, {"Material id out of range!"}},
        {"one layer", 1, 5000, {"Material id out of range!", "Material id out of range! (4999 more)"}},
        {"many layers", 40, 250, {"Material id out of range!", "Material id out of range! (9999 more)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Fixture f;
        for (int l = 0; l < c.layers; ++l) {
            f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
            f.polygons(std::vector<std::vector<uint32_t>>(size_t(c.facesPerLayer), {0, 1, 2}));
        }
        CheckCapture capture;
        ScenePtr scene = importFixture(f, dir);
        if (!scene) {
            ADD_FAILURE() << "no scene";
            continue;
        }
        EXPECT_EQ(capture.conditions, c.expected);
        EXPECT_EQ(meshCount(scene.get()), c.layers);
        if (meshCount(scene.get()) != c.layers)
            continue;
        EXPECT_EQ(meshAt(scene.get(), c.layers - 1)->faces[c.facesPerLayer - 1].materialIndex, 0);
    }
}

TEST(Finish, LayersWithoutPolygonsOrPoints)
{
    QTemporaryDir dir;
    Fixture f;
    f.layer();
    f.layer().points({{1, 2, 3}}).vmap("uv", {{0, 0.5f, 0.25f}});
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    ASSERT_EQ(meshCount(scene.get()), 2);
    EXPECT_EQ(meshAt(scene.get(), 0)->vertexCount, 0);
    const Mesh3D* mesh = meshAt(scene.get(), 1);
    EXPECT_EQ(mesh->vertices[0].y, 3.0);
    EXPECT_EQ(mesh->vertices[0].z, 2.0);
    EXPECT_EQ(mesh->normalCount, 0);
    ASSERT_EQ(mesh->uvCount, 1);
    EXPECT_EQ(mesh->uvs[0].u, 0.5);
}

}  // namespace
