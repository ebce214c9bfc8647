/*
 * Tests how a mesh's vertex, normal, coordinate and face arrays grow when appended to, and how
 * face index slots are handed out from blocks the mesh keeps, using injected allocation failures
 * to reach the fallback and failure paths. Each append takes a hint that it reads as the array's
 * current room and updates when the array grows. The fixture makes a fresh mesh per test and
 * starts the hint at 8. Teardown links the mesh into a scene and frees the scene, so the leak
 * checker sees any array or index block it misses.
 */
#include "scene/MeshArrays.h"
#include "tests/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct MeshArrays : AllocInjectionReset {
    void SetUp() override { mesh = newMesh(); }
    void TearDown() override
    {
        // Injected failures are ended first, so none left pending by a test can refuse newScene
        // below.
        AllocInjectionReset::TearDown();
        Scene3D* scene = newScene();
        scene->meshes = mesh;
        freeScene(scene);
    }

    // Appends vertices (i, 0, 0) until the mesh holds count of them.
    void fillVertices(int32_t count)
    {
        // Vertex i gets x equal to i, which is what expectVerticesKept checks after each growth;
        // an ASSERT failing here returns only from this helper, not from the test.
        while (mesh->vertexCount < count)
            ASSERT_TRUE(addVertex(mesh, hint, mesh->vertexCount, 0, 0));
    }

    void expectVerticesKept(int32_t count)
    {
        ASSERT_EQ(count, mesh->vertexCount);
        for (int32_t i = 0; i < count; ++i)
            ASSERT_EQ(double(i), mesh->vertices[i].x) << i;
    }

    // The fixture's hint is passed with vertices, and in some tests with coordinates or faces, but
    // each array is only ever paired with one hint.
    Mesh3D* mesh = nullptr;
    int32_t hint = 8;
};

TEST_F(MeshArrays, GrowthDoublesFromEightToSixteenToThirtyTwo)
{
    // The first append allocates room for 8 without changing the hint.
    ASSERT_TRUE(addVertex(mesh, hint, 0, 0, 0));
    EXPECT_EQ(8, hint);
    const Vector3D* firstBlock = mesh->vertices;

    fillVertices(8);
    EXPECT_EQ(firstBlock, mesh->vertices);  // room for 8 without growing
    EXPECT_EQ(8, hint);

    // Trace: the ninth vertex doubles 8 to 16, and the seventeenth doubles 16 to 32.
    fillVertices(9);
    EXPECT_EQ(16, hint);
    fillVertices(16);
    EXPECT_EQ(16, hint);
    fillVertices(17);
    EXPECT_EQ(32, hint);
    expectVerticesKept(17);
}

TEST_F(MeshArrays, FallsBackToCountPlusHundredWhenDoublingFails)
{
    fillVertices(16);
    const Vector3D* before = mesh->vertices;
    // With 16 held, the doubling to 32 is refused, and the fallback asks for count plus a hundred:
    // 16 + 100 = 116.
    injectAllocFailures(0, 1);  // the request for 32 fails
    ASSERT_TRUE(addVertex(mesh, hint, 16, 0, 0));
    EXPECT_EQ(116, hint);
    EXPECT_NE(before, mesh->vertices);
    expectVerticesKept(17);

    const Vector3D* grown = mesh->vertices;
    fillVertices(116);
    EXPECT_EQ(grown, mesh->vertices);
    // Once the fallback room is full, doubling resumes from it: 116 × 2 = 232.
    fillVertices(117);
    EXPECT_EQ(232, hint);
    expectVerticesKept(117);
}

// A large array whose doubling is refused grows by a quarter, so that appends under a memory limit do
// not copy the whole array every hundred elements.
TEST_F(MeshArrays, LargeArraysFallBackByAQuarter)
{
    fillVertices(1024);
    ASSERT_EQ(1024, hint);
    injectAllocFailures(0, 1);  // the request for 2048 fails
    ASSERT_TRUE(addVertex(mesh, hint, 1024, 0, 0));
    // 1024 plus a quarter of 1024 is 1280; next, 1280 plus 320 is 1600.
    EXPECT_EQ(1280, hint);
    fillVertices(1280);
    EXPECT_EQ(1280, hint);
    injectAllocFailures(0, 1);
    ASSERT_TRUE(addVertex(mesh, hint, 1280, 0, 0));
    EXPECT_EQ(1600, hint);
    expectVerticesKept(1281);
}

TEST_F(MeshArrays, FailedAppendChangesNothing)
{
    fillVertices(8);
    const Vector3D* before = mesh->vertices;
    // Both the doubling to 16 and the fallback to 108 are refused, so the hint, the block and the
    // count stay as they were.
    injectAllocFailures(0, 2);  // doubling and the fallback both fail
    EXPECT_FALSE(addVertex(mesh, hint, 99, 99, 99));
    EXPECT_EQ(8, hint);
    EXPECT_EQ(before, mesh->vertices);
    expectVerticesKept(8);

    // A later append lands at the same position.
    ASSERT_TRUE(addVertex(mesh, hint, 8, 0, 0));
    expectVerticesKept(9);
}

TEST_F(MeshArrays, FailedFirstAllocationLeavesTheArrayEmpty)
{
    injectAllocFailures(0, 1);
    // The first allocation of the coordinate array is refused, so the pointer stays null and the
    // hint keeps its 8.
    EXPECT_FALSE(addUV(mesh, hint, 0.5, 0.5));
    EXPECT_EQ(0, mesh->uvCount);
    EXPECT_EQ(nullptr, mesh->uvs);
    EXPECT_EQ(8, hint);
}

TEST_F(MeshArrays, HintOfZeroOrBelowCountsAsOne)
{
    for (int32_t start : {0, -5}) {
        SCOPED_TRACE(start);
        int32_t uvHint = start;
        // Each round starts from an empty coordinate array, so the first append has to allocate
        // under the odd hint.
        freeBlock(mesh->uvs);
        mesh->uvs = nullptr;
        mesh->uvCount = 0;
        if (!addUV(mesh, uvHint, 1, 2)) {
            ADD_FAILURE() << "the first coordinate was refused";
            continue;
        }
        // A start of 0 or −5 gives room for one; the second coordinate then doubles that to 2.
        EXPECT_EQ(1, uvHint);
        if (!addUV(mesh, uvHint, 3, 4)) {
            ADD_FAILURE() << "the second coordinate was refused";
            continue;
        }
        EXPECT_EQ(2, uvHint);
        EXPECT_EQ(3.0, mesh->uvs[1].u);
    }
}

TEST_F(MeshArrays, HintBelowTheCountStillGrowsPastTheCount)
{
    fillVertices(8);
    int32_t stale = 4;
    ASSERT_TRUE(addVertex(mesh, stale, 8, 0, 0));
    // The new room is 16, twice the count of 8 rather than twice the stale 4, so the ninth vertex
    // and the seven after it fit.
    EXPECT_EQ(16, stale);
    fillVertices(16);  // would overflow under the sanitizers if room were short
    expectVerticesKept(16);
}

TEST_F(MeshArrays, NullMeshIsRefused)
{
    Face3D face{};
    EXPECT_FALSE(addVertex(nullptr, hint, 1, 2, 3));
    EXPECT_FALSE(addNormal(nullptr, hint, 1, 2, 3));
    EXPECT_FALSE(addUV(nullptr, hint, 1, 2));
    EXPECT_FALSE(addFace(nullptr, hint, face));
}

TEST_F(MeshArrays, ElementsAreStoredAsTheTableSays)
{
    struct Case {
        const char* what;
        double a, b, c;
        Vector3D stored;
    };
    // Input (a, b, c) is stored as (a, −c, b) for both vertices and normals: (1, 2, 3) becomes (1,
    // −3, 2), and (0, 0, −1) becomes (0, 1, 0).
    const Case cases[] = {
        {"vertex", 1, 2, 3, {1, -3, 2}},
        {"vertex", -4.5, 0, 7, {-4.5, -7, 0}},
        {"normal", 1, 2, 3, {1, -3, 2}},
        {"normal", 0, 0, -1, {0, 1, 0}},
    };
    // Normals are a separate array, so they need their own hint.
    int32_t normalHint = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool vertex = c.what[0] == 'v';
        if (!(vertex ? addVertex(mesh, hint, c.a, c.b, c.c) : addNormal(mesh, normalHint, c.a, c.b, c.c))) {
            ADD_FAILURE() << "refused";
            continue;
        }
        const Vector3D& got =
            vertex ? mesh->vertices[mesh->vertexCount - 1] : mesh->normals[mesh->normalCount - 1];
        EXPECT_EQ(c.stored.x, got.x);
        EXPECT_EQ(c.stored.y, got.y);
        EXPECT_EQ(c.stored.z, got.z);
    }

    ASSERT_TRUE(addUV(mesh, hint, 0.25, 0.75));
    EXPECT_EQ(0.25, mesh->uvs[0].u);
    EXPECT_EQ(0.75, mesh->uvs[0].v);
}

TEST_F(MeshArrays, AddFaceCopiesTheWordsAndTakesOverTheArrays)
{
    for (int32_t i = 0; i < 10; ++i) {
        Face3D face = makeFace(3 + i % 2, i, i % 3);
        face.spare = 0;
        ASSERT_TRUE(addFace(mesh, hint, face));
        const Face3D& stored = mesh->faces[i];
        EXPECT_EQ(face.cornerCount, stored.cornerCount);
        // The stored face holds the caller's array pointers unchanged, so the arrays move into the
        // mesh rather than being copied.
        EXPECT_EQ(face.vertexIndices, stored.vertexIndices);
        EXPECT_EQ(face.normalIndices, stored.normalIndices);
        EXPECT_EQ(face.auxIndices, stored.auxIndices);
        EXPECT_EQ(face.uvIndices, stored.uvIndices);
        EXPECT_EQ(0, stored.tag0);
        EXPECT_EQ(1, stored.tag1);
        EXPECT_EQ(i % 3, stored.materialIndex);
    }
    EXPECT_EQ(10, mesh->faceCount);
    // The ninth face doubles the room from 8 to 16.
    EXPECT_EQ(16, hint);
    EXPECT_EQ(9, mesh->faces[9].vertexIndices[0]);  // kept across growth
}

TEST_F(MeshArrays, RejectedFaceStaysWithTheCaller)
{
    Face3D face = makeFace(4);
    injectAllocFailures(0, 1);
    EXPECT_FALSE(addFace(mesh, hint, face));
    EXPECT_EQ(0, mesh->faceCount);
    EXPECT_EQ(nullptr, mesh->faces);
    // After a refused append the face's arrays still belong to the caller, who must release them.
    freeFaceArrays(face);  // still ours: no leak, no double release
}

}  // namespace

TEST_F(MeshArrays, FaceIndicesComeFromTheMeshsBlocksWhichTheSceneReleases)
{
    // Faces of 0 to 4 corners and one larger than a first block; each face's four arrays are
    // written whole and must not overlap another's (the sanitizer build checks the bounds, and
    // the leak checker that the blocks go with the scene).
    const int32_t corners[] = {3, 4, 0, 1, 600, 4, 3};
    std::vector<std::pair<int32_t*, int32_t>> taken;
    for (int32_t n : corners) {
        // Each face takes 4 × n slots, one run per index array, so 600 corners need 2400 slots,
        // more than a first block holds.
        int32_t* slots = takeFaceIndices(mesh, n);
        ASSERT_NE(slots, nullptr) << n;
        for (int32_t i = 0; i < 4 * n; ++i)
            slots[i] = n;
        taken.emplace_back(slots, n);
    }
    // Every face is checked only after all of them are taken, so a later face writing over an
    // earlier one shows up as a mismatch.
    for (const auto& face : taken)
        for (int32_t i = 0; i < 4 * face.second; ++i)
            ASSERT_EQ(face.first[i], face.second);
    ASSERT_NE(mesh->indexBlocks, nullptr);
    // The 600-corner face forces a second block onto the mesh's list.
    EXPECT_NE(mesh->indexBlocks->next, nullptr);
}

TEST_F(MeshArrays, FaceIndicesWithoutMemoryLeaveTheBlocksAsTheyWere)
{
    EXPECT_EQ(takeFaceIndices(nullptr, 3), nullptr);
    // A null mesh or a negative count is refused before anything is allocated.
    EXPECT_EQ(takeFaceIndices(mesh, -1), nullptr);
    injectAllocFailures(0, 1);
    EXPECT_EQ(takeFaceIndices(mesh, 3), nullptr);
    EXPECT_EQ(mesh->indexBlocks, nullptr);
    injectAllocFailures(0, 0);
    ASSERT_NE(takeFaceIndices(mesh, 3), nullptr);
    IndexBlock* first = mesh->indexBlocks;
    injectAllocFailures(0, 1);
    EXPECT_EQ(takeFaceIndices(mesh, 1000), nullptr);
    // A refused new block leaves the list head at the block that was there before.
    EXPECT_EQ(mesh->indexBlocks, first);
}

TEST_F(MeshArrays, ReservedFaceIndicesComeFromOneBlockOfExactlyThatRoom)
{
    ASSERT_NE(takeFaceIndices(mesh, 3), nullptr);
    IndexBlock* first = mesh->indexBlocks;
    // Room that the newest block has already adds nothing.
    ASSERT_TRUE(reserveFaceIndices(mesh, 8));
    EXPECT_EQ(mesh->indexBlocks, first);

    ASSERT_TRUE(reserveFaceIndices(mesh, 4 * 1000));
    IndexBlock* reserved = mesh->indexBlocks;
    ASSERT_NE(reserved, first);
    // A new block goes to the front of the list, ahead of the older ones.
    EXPECT_EQ(reserved->next, first);
    EXPECT_EQ(reserved->capacity, 4000u);
    for (int face = 0; face < 250; ++face) {
        int32_t* slots = takeFaceIndices(mesh, 4);
        // Slots begin right after the block's header; 250 faces of 4 corners take 16 slots each,
        // which fills exactly 4000.
        ASSERT_EQ(slots, reinterpret_cast<int32_t*>(reserved + 1) + 16 * face);
        std::fill(slots, slots + 16, face);
    }
    EXPECT_EQ(reserved->used, reserved->capacity);
    EXPECT_EQ(mesh->indexBlocks, reserved);

    // Reserving nothing succeeds; a null mesh, or a block that cannot be allocated, is refused and
    // leaves the list as it was.
    EXPECT_TRUE(reserveFaceIndices(mesh, 0));
    EXPECT_FALSE(reserveFaceIndices(nullptr, 4));
    injectAllocFailures(0, 1);
    EXPECT_FALSE(reserveFaceIndices(mesh, 4));
    EXPECT_EQ(mesh->indexBlocks, reserved);
}

// Appending several at once stores and grows exactly as appending them one by one.
TEST_F(MeshArrays, SeveralNormalsOrCoordinatesAtOnceAsOneByOne)
{
    std::vector<Vector3D> normals;
    std::vector<float> uv;
    for (int i = 0; i < 21; ++i) {
        normals.push_back({double(i), 0.5 * i, -double(i)});
        // Coordinates are interleaved u, v pairs, so element i starts at 2 × i.
        uv.push_back(0.25f * float(i));
        uv.push_back(1.0f - 0.125f * float(i));
    }
    Mesh3D* single = newMesh();
    ASSERT_NE(single, nullptr);
    int32_t singleNormalHint = 8, singleUVHint = 8, normalHint = 8, uvHint = 8;
    for (size_t i = 0; i < normals.size(); ++i) {
        ASSERT_TRUE(addNormal(single, singleNormalHint, normals[i].x, normals[i].y, normals[i].z));
        ASSERT_TRUE(addUV(single, singleUVHint, uv[2 * i], uv[2 * i + 1]));
    }
    // In three steps: 5 (room made), 11 (grown past 8 and 16), then 5 more.
    for (size_t from : {size_t(0), size_t(5), size_t(16)}) {
        const size_t count = from == 0 ? 5 : from == 5 ? 11 : 5;
        ASSERT_TRUE(addNormals(mesh, normalHint, normals.data() + from, count));
        ASSERT_TRUE(addUVs(mesh, uvHint, uv.data() + 2 * from, count));
    }
    // Appending one by one, 21 elements grow the room 8, 16, 32, and the batched appends must end
    // on the same hint.
    EXPECT_EQ(normalHint, singleNormalHint);
    EXPECT_EQ(uvHint, singleUVHint);
    ASSERT_EQ(mesh->normalCount, single->normalCount);
    ASSERT_EQ(mesh->uvCount, single->uvCount);
    for (int32_t i = 0; i < mesh->normalCount; ++i) {
        EXPECT_EQ(mesh->normals[i].x, single->normals[i].x) << i;
        EXPECT_EQ(mesh->normals[i].y, single->normals[i].y) << i;
        EXPECT_EQ(mesh->normals[i].z, single->normals[i].z) << i;
        EXPECT_EQ(mesh->uvs[i].u, single->uvs[i].u) << i;
        EXPECT_EQ(mesh->uvs[i].v, single->uvs[i].v) << i;
    }
    Scene3D* scene = newScene();
    scene->meshes = single;
    freeScene(scene);

    // A growth refused midway keeps the ones before it.
    injectAllocFailures(0, 2);
    // The mesh holds 21 in room for 32, so 11 of the 21 new normals fit and stay; then doubling
    // and the fallback are both refused, and the count stops at 32.
    EXPECT_FALSE(addNormals(mesh, normalHint, normals.data(), normals.size()));
    EXPECT_EQ(mesh->normalCount, 32);
    // A count of zero succeeds without touching the array; a null mesh is refused.
    EXPECT_TRUE(addUVs(mesh, uvHint, uv.data(), 0));
    EXPECT_FALSE(addUVs(nullptr, uvHint, uv.data(), 1));
    EXPECT_FALSE(addNormals(nullptr, normalHint, normals.data(), 1));
}
