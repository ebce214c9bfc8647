// Generated UV projections: matrix helpers, coordinates of each kind, seam fix, cubic axis choice,
// map names and the guarded cases.

#include "tests/import/ImportFixtures.h"

#include "VXO_import/UVProjection.h"
#include "VXO_import/VXO_read.h"

#include "scene/FreeScene.h"
#include "scene/MeshArrays.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

const double kHalfPi = 1.5707963268;
const double kPi = 3.1415926536;

TEST(Matrix3, RotationsPerAxisAndIdentityForOthers)
{
    const double c = std::cos(0.5), s = std::sin(0.5);
    struct Case {
        int16_t axis;
        double expected[3][3];
    };
    const Case cases[] = {
        {0, {{1, 0, 0}, {0, c, s}, {0, -s, c}}}, {1, {{c, 0, -s}, {0, 1, 0}, {s, 0, c}}},
        {2, {{c, s, 0}, {-s, c, 0}, {0, 0, 1}}}, {3, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {-1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    };
    for (const Case& k : cases) {
        const Matrix3 m = matrix3Rotation(0.5, k.axis);
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col)
                EXPECT_EQ(m.m[r][col], k.expected[r][col]) << k.axis << " " << r << col;
        }
    }
}

TEST(Matrix3, MultiplyTransformScaleAndTextureMatrix)
{
    const Matrix3 a{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    const Matrix3 b{{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}};
    const Matrix3 ab = matrix3Multiply(a, b);
    const double expected[3][3] = {{3, 1, 2}, {6, 4, 5}, {9, 7, 8}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(ab.m[r][c], expected[r][c]);
    }
    const Vector3 v = matrix3TransformVector(a, Vector3{{1, 0, -1}});
    EXPECT_EQ(v.v[0], -2);
    EXPECT_EQ(v.v[1], -2);
    EXPECT_EQ(v.v[2], -2);

    Matrix3 scale;
    const Matrix3 m = buildTextureMatrix(Vector3{{0.1, 0.2, 0.3}}, Vector3{{2, 3, 4}}, scale);
    const Matrix3 expectedM = matrix3Multiply(
        matrix3Multiply(matrix3Rotation(-0.1, 0), matrix3Rotation(-0.2, 1)), matrix3Rotation(-0.3, 2));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(m.m[r][c], expectedM.m[r][c]);
            EXPECT_EQ(scale.m[r][c], r == c ? double(r + 2) : 0.0);
        }
    }
    Matrix3 identity;
    matrix3Identity(identity);
    EXPECT_EQ(identity.m[1][1], 1.0);
    EXPECT_EQ(identity.m[1][2], 0.0);
}

TEST(PolarAngle, QuadrantsAndAxes)
{
    struct Case {
        double a, b, expected;
    };
    const Case cases[] = {
        {0, 1, kHalfPi},        {0, 0, -kHalfPi},
        {0, -2, -kHalfPi},      {1, 0, 0},
        {-1, 0, kPi},           {-1, -1, std::atan(1.0) - kPi},
        {1, 1, std::atan(1.0)}, {-1, 1, std::atan(-1.0) + kPi},
    };
    for (const Case& c : cases)
        EXPECT_EQ(polarAngle(c.a, c.b), c.expected) << c.a << "," << c.b;
}

// A reader with one layer holding the given points and polygons, all carrying the surface "S".
struct Projection : ::testing::Test {
    void SetUp() override
    {
        scene = static_cast<Scene3D*>(checkedAlloc(sizeof(Scene3D)));
        ASSERT_TRUE(scene);
        std::memset(scene, 0, sizeof *scene);
        reader.reset(new KXVXOReader(scene, QDir("/")));
        ASSERT_TRUE(reader->addTag("S"));
        surface.name = "S";
    }
    void TearDown() override
    {
        reader.reset();
        freeScene(scene);
    }

    void layer(const std::vector<Point>& points, const std::vector<std::vector<int32_t>>& polygons)
    {
        ASSERT_TRUE(reader->beginLayer());
        std::vector<float> coords;
        for (const Point& p : points) {
            coords.push_back(p.x);
            coords.push_back(p.y);
            coords.push_back(p.z);
        }
        ASSERT_TRUE(reader->addPoints(coords));
        for (size_t i = 0; i < polygons.size(); ++i) {
            ASSERT_TRUE(reader->addPolygon(polygons[i]));
            ASSERT_TRUE(reader->setPolygonSurface(int32_t(i), 0));
        }
    }

    static VXOTextureBlock block(uint16_t axis)
    {
        VXOTextureBlock b;
        b.imageMap.axis = axis;
        b.imageMap.wrapWidth = b.imageMap.wrapHeight = 1.0f;
        b.textureMap.size[0] = b.textureMap.size[1] = b.textureMap.size[2] = 1.0f;
        return b;
    }

    // Projects single points, one per one-corner polygon, and returns their (u, v).
    std::vector<std::pair<float, float>> projectPoints(const std::vector<Point>& points,
                                                       const VXOTextureBlock& b, ProjectionKind kind)
    {
        std::vector<std::vector<int32_t>> polygons;
        for (size_t i = 0; i < points.size(); ++i)
            polygons.push_back({int32_t(i)});
        layer(points, polygons);
        return projectAll(b, kind);
    }

    std::vector<std::pair<float, float>> projectAll(const VXOTextureBlock& b, ProjectionKind kind)
    {
        std::vector<std::pair<float, float>> uvs;
        if (projectUVs(surface, *reader, b, kind).empty())
            return uvs;
        // The coordinates the projection gives each face it covers.
        const UVMapEntry& entry = reader->uvMaps.back();
        const UVProjection& projection = reader->projections[size_t(entry.projection)];
        const std::vector<int8_t> axes = cubicFaceAxes(entry.mesh);
        for (int32_t f = 0; f < entry.cornerFaces; ++f) {
            const Face3D& face = entry.mesh->faces[f];
            std::vector<float> values(2 * size_t(face.cornerCount));
            projectFace(projection, entry.mesh, face, axes[size_t(f)], values.data());
            for (size_t i = 0; i < size_t(face.cornerCount); ++i)
                uvs.push_back({values[2 * i], values[2 * i + 1]});
        }
        return uvs;
    }

    Scene3D* scene = nullptr;
    std::unique_ptr<KXVXOReader> reader;
    VXOSurface surface;
};

TEST_F(Projection, PlanarAlongZ)
{
    VXOTextureBlock b = block(2);
    const auto uvs = projectPoints({{0.25f, -0.5f, 3}, {0, 0, 0}, {-0.5f, 0.5f, 1}}, b, ProjectionPlanar);
    ASSERT_EQ(uvs.size(), 3u);
    EXPECT_EQ(uvs[0], std::make_pair(0.75f, 0.0f));
    EXPECT_EQ(uvs[1], std::make_pair(0.5f, 0.5f));
    EXPECT_EQ(uvs[2], std::make_pair(0.0f, 1.0f));

    const UVMapEntry& entry = reader->uvMaps.back();
    EXPECT_EQ(reader->uvMapNames[size_t(entry.nameIndex)].text(), "VX_planar");
    EXPECT_EQ(entry.map.type, vxoID("TXUV"));
    EXPECT_EQ(entry.map.dimension, 2);
    EXPECT_TRUE(entry.map.isVMAD);
    EXPECT_EQ(entry.cornerFaces, 3);
    EXPECT_EQ(entry.mesh, scene->meshes);
}

TEST_F(Projection, PlanarAxesCentreSizeAndRotation)
{
    struct Case {
        uint16_t axis;
        std::array<float, 3> centre, size, rotation;
        Point point;
        float u, v;
    };
    const float quarter = float(kHalfPi);
    const Case cases[] = {
        {0, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {9, 0.25f, -0.25f}, 0.25f, 0.75f},
        {1, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0.25f, 9, -0.25f}, 0.75f, 0.25f},
        {2, {1, 1, 0}, {2, 4, 1}, {0, 0, 0}, {2, 3, 0}, 1.0f, 1.0f},
        // ROTA heading (component 2 of the texture matrix's Rz): a quarter turn about Z.
        {2, {0, 0, 0}, {1, 1, 1}, {0, 0, quarter}, {0.25f, 0, 0}, 0.5f, 0.25f},
        // ROTA[0] turns about Y the other way round.
        {2, {0, 0, 0}, {1, 1, 1}, {quarter, 0, 0}, {0, 0, 0.25f}, 0.75f, 0.5f},
        // ROTA[1] turns about X: (0, 0, 0.25) goes to (0, 0.25, 0).
        {2, {0, 0, 0}, {1, 1, 1}, {0, quarter, 0}, {0, 0, 0.25f}, 0.5f, 0.75f},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        VXOTextureBlock b = block(c.axis);
        for (int i = 0; i < 3; ++i) {
            b.textureMap.centre[i] = c.centre[i];
            b.textureMap.size[i] = c.size[i];
            b.textureMap.rotation[i] = c.rotation[i];
        }
        const auto uvs = projectPoints({c.point}, b, ProjectionPlanar);
        EXPECT_EQ(uvs.size(), 1u) << c.axis;
        if (uvs.size() != 1u)
            continue;
        EXPECT_FLOAT_EQ(uvs[0].first, c.u) << c.axis;
        EXPECT_FLOAT_EQ(uvs[0].second, c.v) << c.axis;
    }
}

// Every kind along every axis, with the centre off the origin (1, 2, 3), sizes (2, 4, 8), WRPW 1.5 and
// WRPH 3. Planar and cubic (one-corner faces keep the block's axis): u from component 2, 0, 0 and v
// from 1, 2, 1 for X, Y, Z, each over its own size. Cylindrical and spherical: u from the polar angle
// of the two other components (X negates component 1, Y component 0, Z both) times WRPW; cylindrical
// v over the axis's own size, spherical v from the elevation times WRPH.
TEST_F(Projection, KindsAlongEachAxisWithCentreSizeAndWraps)
{
    struct Case {
        ProjectionKind kind;
        uint16_t axis;
        Point point;
        float u, v;
    };
    const Case cases[] = {
        // (P - centre) = (4, 1, 4): u = 4 / 8 + 0.5, v = 1 / 4 + 0.5.
        {ProjectionPlanar, 0, {5, 3, 7}, 1.0f, 0.75f},
        // (1, 7, 2): u = 1 / 2 + 0.5, v = 2 / 8 + 0.5.
        {ProjectionPlanar, 1, {2, 9, 5}, 1.0f, 0.75f},
        // (-1, 1, 6): u = -1 / 2 + 0.5, v = 1 / 4 + 0.5.
        {ProjectionPlanar, 2, {0, 3, 9}, 0.0f, 0.75f},
        {ProjectionCubic, 0, {5, 3, 7}, 1.0f, 0.75f},
        {ProjectionCubic, 1, {2, 9, 5}, 1.0f, 0.75f},
        {ProjectionCubic, 2, {0, 3, 9}, 0.0f, 0.75f},
        // (1, 6, 0), negated (1, -6, 0): angle of (0, -6) is -pi/2, U = 0.5 x 1.5; v = 1 / 2 + 0.5.
        {ProjectionCylindrical, 0, {2, 8, 3}, 0.75f, 1.0f},
        // (3, 2, 0), negated (-3, 2, 0): angle of (-3, 0) is pi, U = -0.25 x 1.5 = -0.375; v = 2 / 4 + 0.5.
        {ProjectionCylindrical, 1, {4, 4, 3}, 0.625f, 1.0f},
        // (0, 5, 4), negated (0, -5, 4): angle of (0, -5) is -pi/2; v = 4 / 8 + 0.5.
        {ProjectionCylindrical, 2, {1, 7, 7}, 0.75f, 1.0f},
        // (2, 0, -4), negated (-2, 0, -4): angle of (-2, 0) is pi; v = -4 / 8 + 0.5.
        {ProjectionCylindrical, 2, {3, 2, -1}, 0.625f, 0.0f},
        // (1, -1, 0), negated (1, 1, 0): angle of (0, 1) is pi/2, U = 0; elevation of 1 over r 1 is
        // pi/4: V = 0.75 x 3 = 2.25.
        {ProjectionSpherical, 0, {2, 1, 3}, 0.0f, 0.25f},
        // (-2, 2, 0), negated (2, 2, 0): angle of (2, 0) is 0, U = 0.25 x 1.5; elevation 2 over 2.
        {ProjectionSpherical, 1, {-1, 4, 3}, 0.375f, 0.25f},
        // (0, 2, -2), negated (0, -2, -2): angle -pi/2, U = 0.75; elevation -2 over 2: V = 0.25 x 3.
        {ProjectionSpherical, 2, {1, 4, 1}, 0.75f, 0.75f},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        VXOTextureBlock b = block(c.axis);
        const float centre[3] = {1, 2, 3}, size[3] = {2, 4, 8};
        for (int i = 0; i < 3; ++i) {
            b.textureMap.centre[i] = centre[i];
            b.textureMap.size[i] = size[i];
        }
        b.imageMap.wrapWidth = 1.5f;
        b.imageMap.wrapHeight = 3.0f;
        const auto uvs = projectPoints({c.point}, b, c.kind);
        EXPECT_EQ(uvs.size(), 1u) << c.kind << " axis " << c.axis;
        if (uvs.size() != 1u)
            continue;
        EXPECT_EQ(uvs[0], std::make_pair(c.u, c.v)) << c.kind << " axis " << c.axis;
    }
}

TEST_F(Projection, CylindricalAroundY)
{
    VXOTextureBlock b = block(1);
    const auto uvs = projectPoints({{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 5, 0}, {0, 0, 1}, {1, 0.25f, 0}},
                                   b, ProjectionCylindrical);
    const std::vector<std::pair<float, float>> expected = {{0.75f, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.5f},
                                                           {0.5f, 5.5f},  {0.0f, 0.5f},  {0.75f, 0.75f}};
    EXPECT_EQ(uvs, expected);
}

TEST_F(Projection, CylindricalWrapCount)
{
    VXOTextureBlock b = block(1);
    b.imageMap.wrapWidth = 2.0f;
    // U = -0.5 and 0.5: both wrap to 0.5.
    const auto uvs = projectPoints({{1, 0, 0}, {-1, 0, 0}}, b, ProjectionCylindrical);
    ASSERT_EQ(uvs.size(), 2u);
    EXPECT_EQ(uvs[0].first, 0.5f);
    EXPECT_EQ(uvs[1].first, 0.5f);
}

TEST_F(Projection, SphericalAroundY)
{
    VXOTextureBlock b = block(1);
    const auto uvs = projectPoints({{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, -1, 0}}, b, ProjectionSpherical);
    const std::vector<std::pair<float, float>> expected = {
        {0.5f, 0.0f}, {0.75f, 0.75f}, {0.75f, 0.5f}, {0.5f, 0.0f}};
    EXPECT_EQ(uvs, expected);
}

// Round a face, last corner with first first: a pair more than 0.6 apart has its smaller u raised by
// one, and later comparisons see the raised value.
TEST_F(Projection, SeamFix)
{
    // Cylindrical about Y: (1,0,0) has u 0.75, (-1,0,0) 0.25, (0,0,-1) 0.5, (0,0,1) 0.0.
    const Point p75{1, 0, 0}, p25{-1, 0, 0}, p50{0, 0, -1}, p00{0, 0, 1};
    struct Case {
        std::vector<Point> corners;
        std::vector<float> u;
    };
    const Case cases[] = {
        {{p75, p00, p50}, {0.75f, 1.0f, 0.5f}},
        {{p75, p25, p00}, {0.75f, 1.25f, 1.0f}},
        {{p00, p75, p25}, {1.0f, 0.75f, 0.25f}},
        {{p75, p25, p50}, {0.75f, 0.25f, 0.5f}},
        // The last comparison sees u(1) already raised: (0.25, 0.0, 0.75) ends as (1.25, 1.0, 0.75).
        {{p25, p00, p75}, {1.25f, 1.0f, 0.75f}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        layer(c.corners, {{0, 1, 2}});
        for (ProjectionKind kind : {ProjectionCylindrical, ProjectionSpherical}) {
            const auto uvs = projectAll(block(1), kind);
            EXPECT_EQ(uvs.size(), 3u) << kind;
            if (uvs.size() != 3u)
                continue;
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(uvs[i].first, c.u[i]) << kind << " corner " << i;
        }
    }
    // A face of two corners gets no seam fix.
    TearDown();
    SetUp();
    layer({p75, p00}, {{0, 1}});
    const auto uvs = projectAll(block(1), ProjectionCylindrical);
    ASSERT_EQ(uvs.size(), 2u);
    EXPECT_EQ(uvs[0].first, 0.75f);
    EXPECT_EQ(uvs[1].first, 0.0f);
}

// The seam fix raises a u that is more than 0.6 below its neighbour, and only then. Cylindrical about
// Y with WRPW w: (-1, 0, 0) has u = 0.25 w, (0, 0, 1) and (0, 1, 1) lie on the seam with u 0.
TEST_F(Projection, SeamFixThreshold)
{
    const float above = 2.4f;                         // 0.25 x 2.4f = 0.6000000238..., just above 0.6
    const float below = std::nextafter(above, 0.0f);  // 0.5999999642...
    struct Case {
        float wrap;
        std::vector<float> u;
    };
    const Case cases[] = {
        {above, {0.25f * above, 1.0f, 1.0f}},
        {below, {0.25f * below, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        for (ProjectionKind kind : {ProjectionCylindrical, ProjectionSpherical}) {
            TearDown();
            SetUp();
            layer({{-1, 0, 0}, {0, 0, 1}, {0, 1, 1}}, {{0, 1, 2}});
            VXOTextureBlock b = block(1);
            b.imageMap.wrapWidth = c.wrap;
            const auto uvs = projectAll(b, kind);
            EXPECT_EQ(uvs.size(), 3u) << c.wrap << " kind " << kind;
            if (uvs.size() != 3u)
                continue;
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(uvs[i].first, c.u[i]) << c.wrap << " kind " << kind << " corner " << i;
        }
    }
}

// The cubic axis of a face comes from its first, second and last corner; ties between the largest
// components go to the later axis. Size 1, centre 0, the block's axis X; the last corner's (u, v)
// shows the axis taken: X (z, y), Y (x, z), Z (x, y), each plus 0.5.
TEST_F(Projection, CubicAxisFromTheLastCornerAndTies)
{
    struct Case {
        const char* what;
        std::vector<Point> corners;
        float u, v;
    };
    const Case cases[] = {
        // n = (1, 0, 0) x (0, -1, 1) = (0, -1, -1): Z.
        {"|n.y| = |n.z|", {{0, 0, 0}, {1, 0, 0}, {0, -1, 1}}, 0.5f, -0.5f},
        // n = (0, 1, 0) x (1, 0.5, -1) = (-1, 0, -1): Z.
        {"|n.x| = |n.z|", {{0, 0, 0}, {0, 1, 0}, {1, 0.5f, -1}}, 1.5f, 1.0f},
        // n = (0, 0, 1) x (1, -1, 0) = (1, 1, 0): Y.
        {"|n.x| = |n.y|", {{0, 0, 0}, {0, 0, 1}, {1, -1, 0}}, 1.5f, 0.5f},
        // A quad out of plane: n = (1, 0, 0) x (0, 0, 1) = (0, -1, 0) from the last corner: Y (the
        // third corner would give Z).
        {"non-planar quad", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0.5f, 1.5f},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        std::vector<int32_t> polygon;
        for (size_t i = 0; i < c.corners.size(); ++i)
            polygon.push_back(int32_t(i));
        layer(c.corners, {polygon});
        const auto uvs = projectAll(block(0), ProjectionCubic);
        EXPECT_EQ(uvs.size(), c.corners.size()) << c.what;
        if (uvs.size() != c.corners.size())
            continue;
        EXPECT_EQ(uvs.back(), std::make_pair(c.u, c.v)) << c.what;
    }
}

TEST_F(Projection, CubicAxisPerFace)
{
    // Faces: normal along X; a point; normal with |x| = |y| > |z| (ties to Y); along Z; an edge.
    layer(
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.25f, 0.5f, 0.75f}, {1, -1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 1, 2}, {3}, {0, 4, 5}, {3}, {0, 6, 7}, {3, 0}});
    VXOTextureBlock b = block(2);
    const auto uvs = projectAll(b, ProjectionCubic);
    ASSERT_EQ(uvs.size(), 13u);
    // X: u from z, v from y.
    EXPECT_EQ(uvs[1], std::make_pair(0.5f, 1.5f));
    EXPECT_EQ(uvs[2], std::make_pair(1.5f, 0.5f));
    // The point keeps the X axis of the face before it.
    EXPECT_EQ(uvs[3], std::make_pair(1.25f, 1.0f));
    // Y: u from x, v from z.
    EXPECT_EQ(uvs[5], std::make_pair(1.5f, 0.5f));
    EXPECT_EQ(uvs[6], std::make_pair(0.5f, 1.5f));
    EXPECT_EQ(uvs[7], std::make_pair(0.75f, 1.25f));
    // Z: u from x, v from y; the edge keeps it.
    EXPECT_EQ(uvs[9], std::make_pair(1.5f, 0.5f));
    EXPECT_EQ(uvs[11], std::make_pair(0.75f, 1.0f));
}

TEST_F(Projection, CubicStartsWithTheBlocksAxis)
{
    layer({{0.25f, 0.5f, 0.75f}}, {{0}});
    EXPECT_EQ(projectAll(block(0), ProjectionCubic), (std::vector<std::pair<float, float>>{{1.25f, 1.0f}}));
    EXPECT_EQ(projectAll(block(1), ProjectionCubic), (std::vector<std::pair<float, float>>{{0.75f, 1.25f}}));
}

TEST_F(Projection, MapNamesAreMadeUnique)
{
    layer({{0, 0, 0}}, {{0}});
    EXPECT_EQ(projectUVs(surface, *reader, block(2), ProjectionPlanar), "VX_planar");
    EXPECT_EQ(projectUVs(surface, *reader, block(2), ProjectionCylindrical), "VX_planarx");
    EXPECT_EQ(projectUVs(surface, *reader, block(2), ProjectionCubic), "VX_planarxx");
    EXPECT_EQ(makeUniqueVMapName(*reader, "other"), "other");
}

TEST_F(Projection, AMapFromTheFileTakesTheBaseName)
{
    layer({{0, 0, 0}}, {{0}});
    VXOVMap map;
    map.type = vxoID("TXUV");
    map.dimension = 2;
    map.name = "VX_planar";
    ASSERT_TRUE(reader->addVMap(map));
    EXPECT_EQ(projectUVs(surface, *reader, block(2), ProjectionPlanar), "VX_planarx");
}

// Names taken by maps of the file along the way: each projection takes the shortest free name, and
// every map name stays unique over many projections.
TEST_F(Projection, ManyProjectionsKeepTheirNamesUnique)
{
    layer({{0, 0, 0}}, {{0}});
    auto fileMap = [this](const std::string& name) {
        VXOVMap map;
        map.type = vxoID("TXUV");
        map.dimension = 2;
        map.name = name;
        ASSERT_TRUE(reader->addVMap(map));
    };
    fileMap("VX_planarxx");
    fileMap("VX_planarxxxxx");
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        names.push_back(projectUVs(surface, *reader, block(2), ProjectionPlanar).text());
        if (i == 100)
            fileMap("VX_planar" + std::string(103, 'x'));  // the very next name a projection would take
    }
    std::vector<size_t> suffixes;
    for (const std::string& name : names) {
        ASSERT_EQ(name.compare(0, 9, "VX_planar"), 0);
        ASSERT_EQ(name.find_first_not_of('x', 9), std::string::npos);
        suffixes.push_back(name.size() - 9);
    }
    EXPECT_EQ(suffixes[0], 0u);
    EXPECT_EQ(suffixes[1], 1u);
    EXPECT_EQ(suffixes[2], 3u);
    EXPECT_EQ(suffixes[3], 4u);
    EXPECT_EQ(suffixes[4], 6u);
    EXPECT_EQ(suffixes[100], 102u);
    EXPECT_EQ(suffixes[101], 104u);
    EXPECT_EQ(suffixes[299], 302u);
    for (size_t i = 1; i < suffixes.size(); ++i)
        ASSERT_GT(suffixes[i], suffixes[i - 1]);
    EXPECT_EQ(makeUniqueVMapName(*reader, "VX_planar"), "VX_planar" + std::string(303, 'x'));
    // A base that is itself taken goes on past every taken name that extends it.
    EXPECT_EQ(makeUniqueVMapName(*reader, "VX_planarxx"), "VX_planar" + std::string(303, 'x'));
    EXPECT_EQ(makeUniqueVMapName(*reader, "VX_planarx" + std::string(400, 'x')),
              "VX_planarx" + std::string(400, 'x'));
    EXPECT_EQ(reader->uvMaps.size(), 303u);
}

// A name is held as its text without the "x"s it ends in and their count; two names are equal exactly
// when their texts are, and a map of the file finds the generated map of the same text.
TEST_F(Projection, NamesCompareByTheirWholeText)
{
    const char* texts[] = {"",   "x",   "xx",        "a",          "ax",         "axx",
                           "xa", "xax", "VX_planar", "VX_planarx", "VX_planarxx"};
    for (const char* a : texts) {
        const UVMapName name(a);
        EXPECT_EQ(name.text(), a);
        EXPECT_EQ(name.empty(), std::string(a).empty()) << a;
        for (const char* b : texts)
            EXPECT_EQ(name == UVMapName(b), std::string(a) == b) << a << " " << b;
    }

    layer({{0, 0, 0}}, {{0}});
    EXPECT_EQ(projectUVs(surface, *reader, block(2), ProjectionPlanar).text(), "VX_planar");
    EXPECT_EQ(projectUVs(surface, *reader, block(2), ProjectionPlanar).text(), "VX_planarx");
    const int32_t generated = reader->uvMaps.back().nameIndex;
    VXOVMap map;
    map.type = vxoID("TXUV");
    map.dimension = 2;
    map.name = "VX_planarx";
    ASSERT_TRUE(reader->addVMap(map));
    EXPECT_EQ(reader->uvMaps.back().nameIndex, generated);
    EXPECT_EQ(reader->findOrAddUVName("VX_planarx"), generated);
    EXPECT_NE(reader->findOrAddUVName("VX_planarX"), generated);
}

TEST_F(Projection, NothingForASurfaceNoPolygonCarries)
{
    EXPECT_EQ(projectUVs(surface, *reader, block(2), ProjectionPlanar), "");
    layer({{0, 0, 0}}, {});
    EXPECT_EQ(projectUVs(surface, *reader, block(2), ProjectionPlanar), "");
    VXOSurface other;
    other.name = "unknown";
    EXPECT_EQ(projectUVs(other, *reader, block(2), ProjectionPlanar), "");
    EXPECT_TRUE(reader->uvMaps.empty());
}

TEST_F(Projection, EveryMeshCarryingTheSurfaceGetsAMapAndTheCurrentMeshIsKept)
{
    layer({{0, 0, 0}}, {{0}});
    Mesh3D* first = reader->currentMesh;
    ASSERT_TRUE(reader->beginLayer());
    Mesh3D* bare = reader->currentMesh;
    layer({{1, 1, 1}}, {{0}});
    Mesh3D* third = reader->currentMesh;
    ASSERT_TRUE(reader->beginLayer());
    Mesh3D* last = reader->currentMesh;

    EXPECT_EQ(projectUVs(surface, *reader, block(2), ProjectionPlanar), "VX_planar");
    ASSERT_EQ(reader->uvMaps.size(), 2u);
    EXPECT_EQ(reader->uvMaps[0].mesh, first);
    EXPECT_EQ(reader->uvMaps[1].mesh, third);
    EXPECT_EQ(reader->uvMaps[0].nameIndex, reader->uvMaps[1].nameIndex);
    EXPECT_NE(reader->uvMaps[0].mesh, bare);
    EXPECT_EQ(reader->currentMesh, last);
}

// Which meshes a projection covers follows the tags their faces carry at the time, as polygons and
// polygon tags arrive between surfaces.
TEST_F(Projection, CoveredMeshesFollowTheTagsOfTheirFaces)
{
    ASSERT_TRUE(reader->addTag("T"));  // tag 1; the surface's own tag "S" is 0
    layer({{0, 0, 0}, {1, 0, 0}}, {{0}, {1}});
    Mesh3D* first = reader->currentMesh;
    auto covered = [this](size_t mapsBefore) {
        std::vector<Mesh3D*> meshes;
        for (size_t i = mapsBefore; i < reader->uvMaps.size(); ++i)
            meshes.push_back(reader->uvMaps[i].mesh);
        return meshes;
    };
    EXPECT_EQ(projectUVs(surface, *reader, block(2), ProjectionPlanar), "VX_planar");
    EXPECT_EQ(covered(0), std::vector<Mesh3D*>{first});

    ASSERT_TRUE(reader->setPolygonSurface(0, 1));
    EXPECT_FALSE(projectUVs(surface, *reader, block(2), ProjectionPlanar).empty());  // face 1 still has it
    ASSERT_TRUE(reader->setPolygonSurface(1, 1));
    const size_t maps = reader->uvMaps.size();
    EXPECT_EQ(projectUVs(surface, *reader, block(2), ProjectionPlanar), "");
    EXPECT_EQ(reader->uvMaps.size(), maps);

    layer({{2, 0, 0}}, {{0}});
    Mesh3D* second = reader->currentMesh;
    EXPECT_FALSE(projectUVs(surface, *reader, block(2), ProjectionPlanar).empty());
    EXPECT_EQ(covered(maps), std::vector<Mesh3D*>{second});

    // A new polygon starts with tag 0; then the first mesh's face gets tag 0 back.
    ASSERT_TRUE(reader->setPolygonSurface(0, 1));
    ASSERT_TRUE(reader->addPolygon({0}));
    reader->currentMesh = first;
    ASSERT_TRUE(reader->setPolygonSurface(1, 0));
    EXPECT_FALSE(projectUVs(surface, *reader, block(2), ProjectionPlanar).empty());
    EXPECT_EQ(covered(maps + 1), (std::vector<Mesh3D*>{first, second}));
}

// The same, step by step against the faces' tags as they stand: layers, polygons (which start with
// tag 0, the surface's own) and retagging in any order between projections. Each projection must
// cover exactly the meshes with a face of the surface at that moment, each once, in list order.
TEST_F(Projection, CoveredMeshesFollowEveryRetagging)
{
    // Each script on a reader and scene of its own.
    struct Script {
        explicit Script(Projection& t) : test(t)
        {
            test.TearDown();
            test.SetUp();
            EXPECT_TRUE(test.reader->addTag("T"));  // tag 1
        }

        Projection& test;
        std::vector<Mesh3D*> meshes;
        std::vector<std::vector<int32_t>> tags;  // by mesh, each face's tag as the reader should hold it

        void layer(int faces)
        {
            test.layer({{0, 0, 0}}, {});
            meshes.push_back(test.reader->currentMesh);
            tags.emplace_back();
            addFaces(faces);
        }
        void addFaces(int faces)
        {
            for (int i = 0; i < faces; ++i)
                ASSERT_TRUE(test.reader->addPolygon({0}));
            tags.back().resize(tags.back().size() + size_t(faces), 0);
        }
        void retag(size_t mesh, int32_t face, int32_t tag)
        {
            Mesh3D* current = test.reader->currentMesh;
            test.reader->currentMesh = meshes[mesh];
            ASSERT_TRUE(test.reader->setPolygonSurface(face, tag));
            test.reader->currentMesh = current;
            tags[mesh][size_t(face)] = tag;
        }
        void project(const std::string& step)
        {
            std::vector<Mesh3D*> expected;
            for (size_t m = 0; m < meshes.size(); ++m) {
                if (std::count(tags[m].begin(), tags[m].end(), 0) > 0)
                    expected.push_back(meshes[m]);
            }
            const size_t before = test.reader->uvMaps.size();
            const bool named = !projectUVs(test.surface, *test.reader, block(2), ProjectionPlanar).empty();
            std::vector<Mesh3D*> covered;
            for (size_t i = before; i < test.reader->uvMaps.size(); ++i)
                covered.push_back(test.reader->uvMaps[i].mesh);
            EXPECT_EQ(covered, expected) << step;
            EXPECT_EQ(named, !expected.empty()) << step;
        }
    };

    {
        SCOPED_TRACE("new faces moved off the surface");
        Script s(*this);
        s.layer(1);
        s.project("first");
        s.addFaces(2);
        s.retag(0, 1, 1);
        s.retag(0, 2, 1);
        s.project("face 0 still carries it");
        s.retag(0, 0, 1);
        s.project("no face carries it");
    }
    {
        SCOPED_TRACE("the first face moved off after new faces came");
        Script s(*this);
        s.layer(1);
        s.project("first");
        s.addFaces(1);
        s.project("two faces");
        s.retag(0, 0, 1);
        s.retag(0, 1, 1);
        s.project("none left");
        s.layer(1);
        s.retag(0, 0, 0);
        s.project("both meshes again");
    }
    // Long runs in a fixed pseudo-random order over three layers.
    uint32_t state = 12345;
    const auto next = [&state](uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    for (int run = 0; run < 40; ++run) {
        Script s(*this);
        for (int step = 0; step < 60; ++step) {
            const std::string where = "run " + std::to_string(run) + " step " + std::to_string(step);
            const uint32_t what = next(10);
            if (s.meshes.empty() || (what == 0 && s.meshes.size() < 3)) {
                s.layer(int(next(3)));
            } else if (what <= 2) {
                s.addFaces(int(1 + next(3)));
            } else if (what <= 7) {
                const size_t mesh = next(uint32_t(s.meshes.size()));
                if (!s.tags[mesh].empty())
                    s.retag(mesh, int32_t(next(uint32_t(s.tags[mesh].size()))), int32_t(next(2)));
            } else {
                s.project(where);
            }
            if (HasFailure())
                return;
        }
    }
}

// A zero size and an axis beyond Z get defined values; nothing is NaN or infinite.
TEST_F(Projection, ZeroSizeAndLargeAxisGiveFiniteCoordinates)
{
    layer({{0.25f, -0.5f, 3}, {1, 1, 1}, {-2, 0, 0.5f}, {0, 0, 0}}, {{0, 1, 2}, {3}});
    for (ProjectionKind kind :
         {ProjectionPlanar, ProjectionCylindrical, ProjectionSpherical, ProjectionCubic}) {
        VXOTextureBlock zero = block(2);
        zero.textureMap.size[0] = zero.textureMap.size[1] = zero.textureMap.size[2] = 0.0f;
        const auto uvs = projectAll(zero, kind);
        EXPECT_EQ(uvs.size(), 4u) << kind;
        for (const auto& uv : uvs) {
            EXPECT_TRUE(std::isfinite(uv.first)) << kind;
            EXPECT_TRUE(std::isfinite(uv.second)) << kind;
        }
        if (kind == ProjectionPlanar || kind == ProjectionCubic) {
            for (const auto& uv : uvs)
                EXPECT_EQ(uv, std::make_pair(0.5f, 0.5f)) << kind;
        } else if (kind == ProjectionCylindrical) {
            for (const auto& uv : uvs)
                EXPECT_EQ(uv.second, 0.5f) << kind;
        }

        // Axis 7 is taken as Z: the same map as axis 2.
        const auto asZ = projectAll(block(2), kind);
        const auto large = projectAll(block(7), kind);
        EXPECT_EQ(large, asZ) << kind;
    }
}

// Coordinates beyond single precision's range are held at its largest value.
TEST_F(Projection, HugeQuotientsStayFinite)
{
    layer({{3e38f, -3e38f, 0}}, {{0}});
    VXOTextureBlock b = block(2);
    b.textureMap.size[0] = b.textureMap.size[1] = 1e-30f;
    const auto uvs = projectAll(b, ProjectionPlanar);
    ASSERT_EQ(uvs.size(), 1u);
    EXPECT_EQ(uvs[0].first, FLT_MAX);
    EXPECT_EQ(uvs[0].second, -FLT_MAX);
}

// The whole way from a file: the generated coordinates become the mesh's UVs and the face's indices.
TEST(ProjectionImport, GeneratedCoordinatesReachTheMesh)
{
    QTemporaryDir dir;
    Fixture f;
    f.tags({"S"}).clip(1, "/abs/tex.png");
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).polygons({{0, 1, 2}}).surfaceTags({{0, 0}});
    SurfaceSpec s{"S"};
    s.blocks.push_back(ImageBlockSpec{});
    f.surface(s);
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    ASSERT_EQ(mesh->uvCount, 3);
    const double expected[3][2] = {{0.5, 0.5}, {1.5, 0.5}, {0.5, 1.5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh->uvs[i].u, expected[i][0]);
        EXPECT_EQ(mesh->uvs[i].v, expected[i][1]);
    }
    // Corners reversed: the first corner is the file's last point.
    EXPECT_EQ(mesh->faces[0].uvIndices[0], 2);
    EXPECT_EQ(mesh->faces[0].uvIndices[1], 1);
    EXPECT_EQ(mesh->faces[0].uvIndices[2], 0);
}

// Points and texture frames read as NaN or infinity still give finite coordinates: what cannot be
// worked out is 0, and a face whose corners are all finite keeps its coordinates.
TEST(ProjectionImport, NonFiniteInputsGiveFiniteCoordinates)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    enum Where { InPoint, InCentre, InSize, InRotation, InWrap };
    const auto import = [](uint16_t projection, Where where, float bad) {
        QTemporaryDir dir;
        Fixture f;
        f.tags({"S"}).clip(1, "/abs/tex.png");
        f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {where == InPoint ? bad : 1, 1, 1}});
        f.polygons({{0, 1, 2}, {1, 2, 3}}).surfaceTags({{0, 0}, {1, 0}});
        ImageBlockSpec b;
        b.projection = projection;
        b.axis = 1;
        b.centre[0] = where == InCentre ? bad : 0.25f;
        b.size[1] = where == InSize ? bad : 2.0f;
        b.rotation[2] = where == InRotation ? bad : 0.5f;
        b.wrapWidth = b.wrapHeight = where == InWrap ? bad : 1.0f;
        SurfaceSpec s{"S"};
        s.blocks.push_back(b);
        f.surface(s);
        return importFixture(f, dir);
    };
    for (uint16_t projection : {0, 1, 2, 3}) {
        const ScenePtr sound = import(projection, InPoint, 1.0f);
        if (!sound) {
            ADD_FAILURE() << "projection " << projection << ": no scene";
            continue;
        }
        const Mesh3D* soundMesh = meshAt(sound.get(), 0);
        if (soundMesh->uvCount != 6) {
            ADD_FAILURE() << "projection " << projection << ": " << soundMesh->uvCount << " coordinates";
            continue;
        }
        for (Where where : {InPoint, InCentre, InSize, InRotation, InWrap}) {
            for (float bad : {nan, inf, -inf}) {
                const ScenePtr scene = import(projection, where, bad);
                if (!scene) {
                    ADD_FAILURE() << "projection " << projection << ", case " << where << ", value " << bad
                                  << ": no scene";
                    continue;
                }
                const Mesh3D* mesh = meshAt(scene.get(), 0);
                EXPECT_EQ(mesh->uvCount, 6)
                    << "projection " << projection << ", case " << where << ", value " << bad;
                if (mesh->uvCount != 6)
                    continue;
                for (int i = 0; i < mesh->uvCount; ++i) {
                    EXPECT_TRUE(std::isfinite(mesh->uvs[i].u) && std::isfinite(mesh->uvs[i].v))
                        << "projection " << projection << ", case " << where << ", value " << bad << ", uv "
                        << i;
                }
                if (where == InPoint) {
                    for (int i = 0; i < 3; ++i) {
                        EXPECT_EQ(mesh->uvs[i].u, soundMesh->uvs[i].u)
                            << projection << " " << bad << " " << i;
                        EXPECT_EQ(mesh->uvs[i].v, soundMesh->uvs[i].v)
                            << projection << " " << bad << " " << i;
                    }
                }
            }
        }
    }
}

}  // namespace
