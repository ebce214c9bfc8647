// Layers, points and polygons: what reaches the meshes, and what makes the load fail.

#include "tests/import/ImportFixtures.h"

#include "VXO_import/VXO_read.h"

#include "scene/FreeScene.h"

#include <gtest/gtest.h>

namespace {

const std::vector<Point> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

TEST(SceneBuild, LayersBecomeMeshesInFileOrderWithSwappedPoints)
{
    QTemporaryDir dir;
    Fixture f;
    f.layer().points({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}).polygons({{0, 1, 2}});
    f.layer().points({{-1, -2, -3}});
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    ASSERT_EQ(meshCount(scene.get()), 2);

    const Mesh3D* first = meshAt(scene.get(), 0);
    ASSERT_EQ(first->vertexCount, 3);
    const double expected[3][3] = {{1, 3, 2}, {4, 6, 5}, {7, 9, 8}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first->vertices[i].x, expected[i][0]) << i;
        EXPECT_EQ(first->vertices[i].y, expected[i][1]) << i;
        EXPECT_EQ(first->vertices[i].z, expected[i][2]) << i;
    }
    const Mesh3D* second = meshAt(scene.get(), 1);
    ASSERT_EQ(second->vertexCount, 1);
    EXPECT_EQ(second->vertices[0].x, -1);
    EXPECT_EQ(second->vertices[0].y, -3);
    EXPECT_EQ(second->vertices[0].z, -2);
    EXPECT_EQ(second->faceCount, 0);
    EXPECT_EQ(second->normalCount, 0);
}

TEST(SceneBuild, PointsAreHandedOverInTheReadersFrameAndStoredAsInTheFile)
{
    Scene3D* scene = static_cast<Scene3D*>(checkedAlloc(sizeof(Scene3D)));
    ASSERT_TRUE(scene);
    std::memset(scene, 0, sizeof *scene);
    {
        KXVXOReader reader(scene, QDir("/"));
        ASSERT_TRUE(reader.beginLayer());
        // Seven floats: the seventh is ignored.
        ASSERT_TRUE(reader.addPoints({1, 2, 3, 4, 5, 6, 7}));
        ASSERT_EQ(reader.currentMesh->vertexCount, 2);
        EXPECT_EQ(reader.currentMesh->vertices[0].x, 1);
        EXPECT_EQ(reader.currentMesh->vertices[0].y, 2);
        EXPECT_EQ(reader.currentMesh->vertices[0].z, 3);
        EXPECT_EQ(reader.currentMesh->vertices[1].z, 6);
        EXPECT_TRUE(reader.addPoints({}));
    }
    freeScene(scene);
}

// Which tags a layer's faces carry decides which layers a projection covers; tags far beyond the
// faces' count, and negative ones, count as well as small ones, and a changed tag is seen at once.
TEST(SceneBuild, LayerKnowsTheTagsItsFacesCarry)
{
    ScenePtr scene(newScene());
    ASSERT_TRUE(scene);
    KXVXOReader reader(scene.get(), QDir("/"));
    ASSERT_TRUE(reader.beginLayer());
    ASSERT_TRUE(reader.addPoints({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(reader.addPolygon({0, 1, 2}));
    Mesh3D* mesh = reader.currentMesh;
    ASSERT_TRUE(reader.setPolygonSurface(1, 3));
    ASSERT_TRUE(reader.setPolygonSurface(2, 3));
    const std::vector<Mesh3D*> none, first{mesh};
    for (int32_t tag : {0, 3})
        EXPECT_EQ(reader.meshesCarryingTag(tag), first) << tag;
    for (int32_t tag : {-1, 1, 2, 4, 5000})
        EXPECT_EQ(reader.meshesCarryingTag(tag), none) << tag;

    // Faces counted already move between tags; the last face of a tag takes the mesh off it.
    ASSERT_TRUE(reader.setPolygonSurface(0, 5000));
    ASSERT_TRUE(reader.setPolygonSurface(1, -7));
    for (int32_t tag : {-7, 3, 5000})
        EXPECT_EQ(reader.meshesCarryingTag(tag), first) << tag;
    for (int32_t tag : {0, 1, 4999})
        EXPECT_EQ(reader.meshesCarryingTag(tag), none) << tag;

    // A second layer, its faces added and tagged after the first was asked about; then a face of each
    // layer moved onto another tag, and the first layer's only face of tag 3 away from it.
    ASSERT_TRUE(reader.beginLayer());
    Mesh3D* second = reader.currentMesh;
    ASSERT_TRUE(reader.addPoints({0, 0, 0}));
    ASSERT_TRUE(reader.addPolygon({0}));
    ASSERT_TRUE(reader.addPolygon({0}));
    ASSERT_TRUE(reader.setPolygonSurface(1, 3));
    const std::vector<Mesh3D*> both{mesh, second};
    EXPECT_EQ(reader.meshesCarryingTag(3), both);
    EXPECT_EQ(reader.meshesCarryingTag(0), std::vector<Mesh3D*>{second});
    ASSERT_TRUE(reader.setPolygonSurface(0, -7));
    reader.currentMesh = mesh;
    ASSERT_TRUE(reader.setPolygonSurface(2, 0));
    EXPECT_EQ(reader.meshesCarryingTag(3), std::vector<Mesh3D*>{second});
    EXPECT_EQ(reader.meshesCarryingTag(0), first);
    EXPECT_EQ(reader.meshesCarryingTag(-7), both);
}

TEST(SceneBuild, PolygonBecomesFaceWithReversedCornersAndPlainIndices)
{
    QTemporaryDir dir;
    Fixture f;
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}});
    f.polygons({{4, 5, 6}, {0, 1, 2, 3}});
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    ASSERT_EQ(mesh->faceCount, 2);
    const Face3D& tri = mesh->faces[0];
    ASSERT_EQ(tri.cornerCount, 3);
    EXPECT_EQ(tri.vertexIndices[0], 6);
    EXPECT_EQ(tri.vertexIndices[1], 5);
    EXPECT_EQ(tri.vertexIndices[2], 4);
    EXPECT_EQ(tri.tag0, 0);
    EXPECT_EQ(tri.tag1, 1);
    const Face3D& quad = mesh->faces[1];
    ASSERT_EQ(quad.cornerCount, 4);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(quad.vertexIndices[j], 3 - j);
        EXPECT_EQ(quad.auxIndices[j], 0);
        EXPECT_EQ(quad.uvIndices[j], 0);
        EXPECT_EQ(quad.normalIndices[j], 3 + j);
    }
}

TEST(SceneBuild, PolygonWithoutCornersBecomesAFaceWithoutCorners)
{
    QTemporaryDir dir;
    Fixture f;
    f.layer().points(kTriangle).polygons({{}, {0, 1, 2}});
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    ASSERT_EQ(mesh->faceCount, 2);
    EXPECT_EQ(mesh->faces[0].cornerCount, 0);
    EXPECT_EQ(mesh->faces[1].cornerCount, 3);
    EXPECT_EQ(mesh->normalCount, 3);
}

// The polygons of a chunk are counted before they are read: their index arrays fill one block of
// exactly their size, and a later chunk of the same layer adds a block of its own.
TEST(SceneBuild, EachPolygonChunkFillsOneIndexBlockOfItsSize)
{
    QTemporaryDir dir;
    Fixture f;
    f.polygons({});  // no polygons before any layer: nothing to fail
    f.layer().points(kTriangle).polygons({{0, 1, 2}, {}, {2, 1, 0, 1}});
    f.polygons({{1, 2, 0}});
    f.layer().points(kTriangle).polygons({{0, 2, 1}});
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);

    const Mesh3D* first = meshAt(scene.get(), 0);
    ASSERT_EQ(first->faceCount, 4);
    const IndexBlock* newest = first->indexBlocks;
    ASSERT_TRUE(newest && newest->next);
    EXPECT_EQ(newest->next->next, nullptr);
    EXPECT_EQ(newest->capacity, 3u * 4);
    EXPECT_EQ(newest->used, newest->capacity);
    EXPECT_EQ(newest->next->capacity, 7u * 4);
    EXPECT_EQ(newest->next->used, newest->next->capacity);
    const int32_t* arrays = reinterpret_cast<const int32_t*>(newest + 1);
    EXPECT_EQ(first->faces[3].vertexIndices, arrays);
    EXPECT_EQ(first->faces[3].vertexIndices[0], 0);
    EXPECT_EQ(first->faces[2].vertexIndices[3], 2);

    const Mesh3D* second = meshAt(scene.get(), 1);
    ASSERT_TRUE(second->indexBlocks);
    EXPECT_EQ(second->indexBlocks->next, nullptr);
    EXPECT_EQ(second->indexBlocks->used, 3u * 4);
}

// Anything of a layer before the first layer chunk, and any polygon corner that names a point the
// layer does not have, fails the load.
TEST(SceneBuild, GeometryOutsideALayerOrPointsFailsTheLoad)
{
    struct Case {
        const char* what;
        void (*build)(Fixture&);
    };
    const Case cases[] = {
        {"points before a layer", [](Fixture& f) { f.points(kTriangle).layer(); }},
        {"polygons before a layer",
         [](Fixture& f) {
             f.polygons({{0, 1, 2}}).layer().points(kTriangle);
         }},
        {"vertex map before a layer",
         [](Fixture& f) {
             f.vmap("uv", {{0, 0, 0}}).layer();
         }},
        {"surface tags before a layer",
         [](Fixture& f) {
             f.tags({"a"}).surfaceTags({{0, 0}}).layer();
         }},
        {"index equal to the point count",
         [](Fixture& f) {
             f.layer().points(kTriangle).polygons({{0, 1, 3}});
         }},
        {"index far beyond",
         [](Fixture& f) {
             f.layer().points(kTriangle).polygons({{0, 70000, 1}});
         }},
        {"polygon before its points",
         [](Fixture& f) {
             f.layer().polygons({{0, 1, 2}}).points(kTriangle);
         }},
        {"index of the previous layer's points",
         [](Fixture& f) {
             f.layer().points(kTriangle).layer().points({{0, 0, 0}}).polygons({{0, 1, 2}});
         }},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        Fixture f;
        c.build(f);
        EXPECT_FALSE(importFixture(f, dir)) << c.what;
    }
}

TEST(SceneBuild, SurfaceTagBeyondTheLayersFacesIsIgnored)
{
    QTemporaryDir dir;
    Fixture f;
    f.tags({"A", "B"});
    f.surface({"A"}).surface({"B"});
    f.layer().points(kTriangle).polygons({{0, 1, 2}}).surfaceTags({{10, 0}, {0, 1}});
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    EXPECT_EQ(meshAt(scene.get(), 0)->faces[0].materialIndex, findMaterialIndex(scene.get(), "B"));
}

TEST(SceneBuild, OnlyTextureMapsAreKeptAndNamesAreShared)
{
    Scene3D* scene = static_cast<Scene3D*>(checkedAlloc(sizeof(Scene3D)));
    ASSERT_TRUE(scene);
    std::memset(scene, 0, sizeof *scene);
    {
        KXVXOReader reader(scene, QDir("/"));
        VXOVMap map;
        map.type = vxoID("TXUV");
        map.dimension = 2;
        map.name = "uv";
        EXPECT_FALSE(reader.addVMap(map));  // no layer yet
        ASSERT_TRUE(reader.beginLayer());
        ASSERT_TRUE(reader.addVMap(map));
        VXOVMap weights = map;
        weights.type = vxoID("WGHT");
        weights.name = "weights";
        ASSERT_TRUE(reader.addVMap(weights));
        ASSERT_TRUE(reader.beginLayer());
        ASSERT_TRUE(reader.addVMap(map));

        ASSERT_EQ(reader.uvMaps.size(), 2u);
        EXPECT_EQ(reader.uvMaps[0].nameIndex, reader.uvMaps[1].nameIndex);
        EXPECT_NE(reader.uvMaps[0].mesh, reader.uvMaps[1].mesh);
        EXPECT_EQ(reader.uvMaps[1].mesh, reader.currentMesh);
        ASSERT_EQ(reader.uvMapNames.size(), 1u);
        EXPECT_EQ(reader.uvMapNames[0].text(), "uv");
        EXPECT_EQ(reader.findOrAddUVName("UV"), 1);
        EXPECT_EQ(reader.findOrAddUVName("uv"), 0);
    }
    freeScene(scene);
}

TEST(SceneBuild, SurfaceInfoOfAnUndescribedMaterialIsEmptyAndKept)
{
    KXVXOReader reader(nullptr, QDir("/"));
    const SurfaceInfo& info = reader.surfaceInfo(7);
    EXPECT_TRUE(info.uvMapName.empty());
    EXPECT_EQ(info.smoothing, 0.0f);
    EXPECT_EQ(info.doubleSided, 0);
    EXPECT_EQ(reader.surfaceInfos.count(7), 1u);
}

// A projected surface read while a later layer is open leaves that layer current: the points after
// it go to their own mesh.
TEST(SceneBuild, GeometryAfterAProjectedSurfaceStaysInItsLayer)
{
    QTemporaryDir dir;
    Fixture f;
    f.tags({"Tex"}).clip(1, "missing.png");
    f.layer().points(kTriangle).polygons({{0, 1, 2}}).surfaceTags({{0, 0}});
    f.layer();
    SurfaceSpec tex{"Tex"};
    tex.blocks.push_back(ImageBlockSpec{});
    f.surface(tex);
    f.points(kTriangle).polygons({{0, 1, 2}});
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    ASSERT_EQ(meshCount(scene.get()), 2);
    EXPECT_EQ(meshAt(scene.get(), 0)->vertexCount, 3);
    EXPECT_EQ(meshAt(scene.get(), 0)->faceCount, 1);
    EXPECT_EQ(meshAt(scene.get(), 1)->vertexCount, 3);
    EXPECT_EQ(meshAt(scene.get(), 1)->faceCount, 1);
    // Only the first layer carries the surface, so only it has the generated coordinates.
    EXPECT_EQ(meshAt(scene.get(), 0)->uvCount, 3);
    EXPECT_EQ(meshAt(scene.get(), 1)->uvCount, 0);
}

}  // namespace
