// Finishing the scene: per-corner normals (flat and smoothed), corner reversal, the frame swap,
// material positions and per-corner UV indices.

#include "ImportFixtures.h"

#include <cmath>
#include <limits>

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

// A face normal as the finishing step keeps it: unit length in single precision.
N faceNormal(N n)
{
    const N u = normalised(n);
    return {double(float(u.x)), double(float(u.y)), double(float(u.z))};
}

N add(N a, N b, double scaleB = 1.0)
{
    return {a.x + scaleB * b.x, a.y + scaleB * b.y, a.z + scaleB * b.z};
}

// The normal stored for corner j of face f, back in the file's frame.
N cornerNormal(const Mesh3D *mesh, int f, int j)
{
    const Vector3D &n = mesh->normals[mesh->faces[f].normalIndices[j]];
    return {n.x, n.z, n.y};
}

// The corner of face f (in its stored, reversed order) that uses point p.
int cornerOf(const Mesh3D *mesh, int f, int p)
{
    const Face3D &face = mesh->faces[f];
    for (int j = 0; j < face.cornerCount; ++j) {
        if (face.vertexIndices[j] == p)
            return j;
    }
    return -1;
}

void expectNormal(N actual, N expected, const std::string &what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-12) << what;
}

SurfaceSpec smoothed(const char *name, double degrees, uint16_t side = 1)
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
    const Mesh3D *mesh = meshAt(scene.get(), 0);
    const Face3D &face = mesh->faces[0];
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
ScenePtr importTwoFaces(const QTemporaryDir &dir, N b, const SurfaceSpec &a, const SurfaceSpec &bSurface)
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
    const N towards{0, 1, 1}; // 45 degrees from A
    const N away{0, 1, -1}; // 135 degrees from A
    const N nB = faceNormal(towards);
    const N nBAway = faceNormal(away);
    // A smoothed corner that only its own face joins is its face normal normalised in double precision.
    const N sB = normalised(nB);
    const N sBAway = normalised(nBAway);
    struct Case {
        const char *what;
        N b; // direction of B's normal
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
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        ScenePtr scene = importTwoFaces(dir, c.b, c.a, c.bs);
        ASSERT_TRUE(scene) << c.what;
        const Mesh3D *mesh = meshAt(scene.get(), 0);
        ASSERT_EQ(mesh->normalCount, 6) << c.what;
        for (int p : {0, 1}) {
            expectNormal(cornerNormal(mesh, 0, cornerOf(mesh, 0, p)), c.aAtShared, std::string(c.what) + " A");
            expectNormal(cornerNormal(mesh, 1, cornerOf(mesh, 1, p)), c.bAtShared, std::string(c.what) + " B");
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
    const Mesh3D *mesh = meshAt(scene.get(), 0);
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
        ASSERT_FALSE(std::isnan(angle));
        SurfaceSpec s = smoothed("S", 0, away ? 3 : 1);
        s.smoothing = angle;
        QTemporaryDir dir;
        ScenePtr scene = importTwoFaces(dir, direction, s, s);
        ASSERT_TRUE(scene);
        const Mesh3D *mesh = meshAt(scene.get(), 0);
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
    const Mesh3D *mesh = meshAt(scene.get(), 0);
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
        ASSERT_TRUE(scene);
        const Mesh3D *mesh = meshAt(scene.get(), 0);
        ASSERT_EQ(mesh->normalCount, 9);
        for (int i = 0; i < mesh->normalCount; ++i) {
            EXPECT_TRUE(std::isfinite(mesh->normals[i].x) && std::isfinite(mesh->normals[i].y)
                        && std::isfinite(mesh->normals[i].z))
                << i;
        }
        // The line and the one- and two-corner faces have no normal of their own.
        for (int face : {0, 2, 3}) {
            for (int j = 0; j < mesh->faces[face].cornerCount; ++j)
                expectNormal(cornerNormal(mesh, face, j), {0, 0, 0}, "degenerate face " + std::to_string(face));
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
            ASSERT_TRUE(scene);
            const Mesh3D *mesh = meshAt(scene.get(), 0);
            ASSERT_EQ(mesh->normalCount, 6);
            for (int i = 0; i < mesh->normalCount; ++i) {
                EXPECT_TRUE(std::isfinite(mesh->normals[i].x) && std::isfinite(mesh->normals[i].y)
                            && std::isfinite(mesh->normals[i].z))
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
    for (int i = 0; i <= 25; ++i) // flat half: points 1 to 26
        points.push_back({float(std::cos(pi * i / 25)), float(std::sin(pi * i / 25)), 0});
    for (int j = 1; j < 20; ++j) { // tilted half: points 27 to 45
        const double t = pi + pi * j / 20;
        points.push_back({float(std::cos(t)), float(std::sin(t) * std::cos(fold)), float(-std::sin(t) * std::sin(fold))});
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
    const Mesh3D *mesh = meshAt(scene.get(), 0);
    ASSERT_EQ(mesh->faceCount, 45);
    const N flatDirection = cornerNormal(mesh, 0, cornerOf(mesh, 0, 1));
    const N tiltedDirection = cornerNormal(mesh, 20, cornerOf(mesh, 20, 27));
    EXPECT_NEAR(std::fabs(flatDirection.z), 1.0, 1e-12);
    EXPECT_NEAR(std::fabs(flatDirection.x * tiltedDirection.x + flatDirection.y * tiltedDirection.y
                          + flatDirection.z * tiltedDirection.z),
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
    const Mesh3D *mesh = meshAt(scene.get(), 0);
    ASSERT_EQ(mesh->faceCount, flatCount + 2);
    ASSERT_EQ(mesh->normalCount, 3 * (flatCount + 2));
    const N nA{0, 0, 1};
    const N nB = faceNormal({0, 1, 1});
    // The flat faces are in point 0's run too, but stay out of the smoothed sum.
    expectNormal(cornerNormal(mesh, flatCount, cornerOf(mesh, flatCount, 0)), normalised(add(nA, nB)), "A");
    expectNormal(cornerNormal(mesh, flatCount + 1, cornerOf(mesh, flatCount + 1, 0)), normalised(add(nA, nB)), "B");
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
    const Mesh3D *mesh = meshAt(scene.get(), 0);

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
        {0, 7, 0, 3}, // the per-face coordinate of point 1 is for face 0 only
        {1, 7, 2, 3},
        {2, 0, 0, 0}, // untextured
        {3, 0, 0, 0}, // textured, but its map has no coordinate anywhere
    };
    for (const Case &c : cases) {
        const Face3D &face = mesh->faces[c.face];
        EXPECT_EQ(face.uvIndices[cornerOf(mesh, c.face, 0)], c.point0) << c.face;
        EXPECT_EQ(face.uvIndices[cornerOf(mesh, c.face, 1)], c.point1) << c.face;
        EXPECT_EQ(face.uvIndices[cornerOf(mesh, c.face, 2)], c.point2) << c.face;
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
    const Mesh3D *mesh = meshAt(scene.get(), 0);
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
    EXPECT_EQ(capture.count("vmap->dim == 2"), 2);
    // The one-value map gives nothing; the three-value map is read two values per entry.
    const Mesh3D *mesh = meshAt(scene.get(), 0);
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
    EXPECT_EQ(capture.count("Material id out of range!"), 2);
    const Mesh3D *mesh = meshAt(scene.get(), 0);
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
    const Mesh3D *mesh = meshAt(scene.get(), 0);
    struct Case {
        int face;
        int32_t material;
        int32_t uv[3]; // by point
    };
    const Case cases[] = {
        {0, 1, {0, 0, 0}},
        {1, 0, {0, 0, 0}},
        {2, 0, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mesh->faces[c.face].materialIndex, c.material) << c.face;
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(mesh->faces[c.face].uvIndices[cornerOf(mesh, c.face, p)], c.uv[p]) << c.face << " point " << p;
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
    const Mesh3D *mesh = meshAt(scene.get(), 1);
    EXPECT_EQ(mesh->vertices[0].y, 3.0);
    EXPECT_EQ(mesh->vertices[0].z, 2.0);
    EXPECT_EQ(mesh->normalCount, 0);
    ASSERT_EQ(mesh->uvCount, 1);
    EXPECT_EQ(mesh->uvs[0].u, 0.5);
}

} // namespace
