/*
 * Tests that sceneToDescriptor and sceneToDescriptorReleasing turn a Scene3D into a tree of host
 * descriptors, checking each object's keys, kinds and order, the raw bytes of every mesh block,
 * and that every failure leaves nothing live. The fixture builds an empty scene in SetUp, and
 * tests fill it with the addMesh and addNormalAndUV helpers. convert() runs the writer and
 * rebuilds a fresh tree from the handle with ds->fromHandle, so each test that converts must free
 * the returned top with ds->free. Failure paths go through expectFailure, which also checks that
 * the handle location is untouched. Allocation failures, make budgets and handle budgets are armed
 * per test and reset so later steps and TearDown run normally.
 */
#include "tests/descriptor/DescriptorTestSupport.h"

#include "scene/FreeScene.h"
#include "scene/MeshArrays.h"
#include "scene/Scene3D.h"
#include "scene/SceneDescriptor.h"
#include "tests/scene/SceneFixtures.h"

#include <cstring>
#include <functional>

using Keys = std::vector<std::pair<std::string, DescKind>>;

// One-letter aliases for the descriptor kinds keep the expected-key tables below compact.
static const DescKind I = DescKind::Integer, F = DescKind::Float, S = DescKind::String, B = DescKind::Boolean,
                      L = DescKind::List, O = DescKind::Object, D = DescKind::Data;

// Turns C-string pairs into the std::string pairs entriesOf returns, so whole key lists compare
// with EXPECT_EQ, order and kinds included; an empty list gives an empty Keys.
static Keys keys(std::initializer_list<std::pair<const char*, DescKind>> list)
{
    Keys result;
    for (const auto& entry : list)
        result.emplace_back(entry.first, entry.second);
    return result;
}

// The top descriptor's entries in the order the writer adds them; the five L entries are the lists
// checked as empty when the scene has nothing of that kind.
static const Keys kTopKeys = keys({{"VrsM", I},
                                   {"VrsN", I},
                                   {"GamR", F},
                                   {"GamG", F},
                                   {"GamB", F},
                                   {"Gunt", F},
                                   {"Gast", I},
                                   {"Gfrm", I},
                                   {"Gfps", F},
                                   {"GRNm", S},
                                   {"lite", L},
                                   {"caml", L},
                                   {"mshl", L},
                                   {"mtll", L},
                                   {"KeFL", L},
                                   {"plyc", I}});
// Every material object's entries in order; the last, 'mapl', holds the map objects described by
// kMapKeys.
static const Keys kMaterialKeys = keys(
    {{"Nm  ", S}, {"ared", F}, {"agrn", F}, {"ablu", F}, {"dred", F}, {"dgrn", F}, {"dblu", F}, {"sred", F},
     {"sgrn", F}, {"sblu", F}, {"ered", F}, {"egrn", F}, {"eblu", F}, {"shin", F}, {"shi2", F}, {"Trns", F},
     {"refl", F}, {"self", I}, {"shad", I}, {"twos", B}, {"wire", B}, {"decl", B}, {"wfsz", F}, {"mapl", L}});
// The entries of each map object under a material's 'mapl', identical for all seven maps.
static const Keys kMapKeys = keys({{"Type", I},
                                   {"Nm  ", S},
                                   {"srgh", F},
                                   {"uscl", F},
                                   {"vscl", F},
                                   {"uoff", F},
                                   {"voff", F},
                                   {"Angl", F},
                                   {"flag", I},
                                   {"msty", B}});

struct SceneDescriptorTest : StandInTest {
    Scene3D* scene = nullptr;

    void SetUp() override
    {
        StandInTest::SetUp();
        // A null scene stops SetUp, so no test body runs against it.
        scene = newScene();
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        // Clears any allocation failures a test left armed, so freeScene and later tests allocate
        // normally.
        injectAllocFailures(0, 0);
        freeScene(scene);
        StandInTest::TearDown();
    }

    // A mesh appended to the scene with `vertexCount` vertices and faces of the given corner
    // counts, whose corners take consecutive vertices; normal, UV and auxiliary indices are
    // set apart (100 +, 200 +, 300 + the corner's running number) so their order shows.
    Mesh3D* addMesh(int32_t vertexCount, std::initializer_list<int32_t> faceCorners)
    {
        Mesh3D* mesh = newMesh();
        appendToList(scene->meshes, mesh);
        // Each array gets its own hint variable, passed by reference to its add call.
        int32_t hint = 8, faceHint = 8;
        for (int32_t v = 0; v < vertexCount; ++v)
            EXPECT_TRUE(addVertex(mesh, hint, v, v + 0.5, -v));
        int32_t first = 0;
        for (int32_t n : faceCorners) {
            Face3D face = makeFace(n, first, 0);
            for (int32_t c = 0; c < n; ++c) {
                face.normalIndices[c] = 100 + first + c;
                face.uvIndices[c] = 200 + first + c;
                face.auxIndices[c] = 300 + first + c;
            }
            EXPECT_TRUE(addFace(mesh, faceHint, face));
            // The running corner number carries across faces: with {4, 3} the quad uses corners
            // 0–3 and the triangle 4–6, with normal indices 104–106 for the triangle.
            first += n;
        }
        return mesh;
    }

    // One normal and one UV in the mesh.
    void addNormalAndUV(Mesh3D* mesh)
    {
        int32_t hint = 8;
        ASSERT_TRUE(addNormal(mesh, hint, 0, 0, 1));
        hint = 8;
        ASSERT_TRUE(addUV(mesh, hint, 0.25, 0.75));
    }

    // Converts the scene and reads the descriptor back from the handle, as the host does.
    DescriptorRef convert()
    {
        HostHandle handle = nullptr;
        EXPECT_TRUE(sceneToDescriptor(ds, ls, scene, &handle));
        // Returning 0 lets callers stop with ASSERT_NE(top, 0u) instead of reading a null tree.
        if (!handle)
            return 0;
        // Once the writer has flattened its tree into the handle, no descriptor or list of its own
        // may remain live.
        EXPECT_EQ(nodes.liveDescriptors(), 0u) << "the writer frees its top descriptor";
        EXPECT_EQ(nodes.liveLists(), 0u);
        DescriptorRef top = 0;
        // fromHandle builds a new tree that the test owns; disposing the handle afterwards leaves
        // that tree as the only live object.
        EXPECT_EQ(ds->fromHandle(handle, &top), 0);
        handles.dispose(handle);
        return top;
    }

    // The conversion fails, leaves the handle location alone and the host holding nothing.
    void expectFailure(Scene3D* converted, const std::string& what)
    {
        // A distinct non-null sentinel shows whether a failing writer stored anything through the
        // handle pointer.
        HostHandle sentinel = handleFromId(0xABCDu);
        HostHandle handle = sentinel;
        EXPECT_FALSE(sceneToDescriptor(ds, ls, converted, &handle)) << what;
        EXPECT_EQ(handle, sentinel) << what;
        EXPECT_TRUE(nothingLive()) << what;
    }
};

static std::vector<uint8_t> dataOf(const DescValue& value)
{
    return std::vector<uint8_t>(value.payload, value.payload + value.size);
}

// Reads the payload as whole 4-byte words; any trailing bytes are dropped, so a 72-byte block
// gives 18 words.
static std::vector<int32_t> wordsOf(const DescValue& value)
{
    std::vector<int32_t> words(value.size / 4);
    std::memcpy(words.data(), value.payload, words.size() * 4);
    return words;
}

TEST_F(SceneDescriptorTest, OneTriangleSceneKeyByKeyInOrder)
{
    Mesh3D* mesh = addMesh(3, {3});
    ASSERT_NE(findOrCreateMaterial("grey", scene), nullptr);
    DescriptorRef top = convert();
    ASSERT_NE(top, 0u);

    EXPECT_EQ(entriesOf(top), kTopKeys);
    EXPECT_EQ(valueOf(top, "VrsM").integer, 1);
    EXPECT_EQ(valueOf(top, "VrsN").integer, 0);
    // The expected value is 0.1 rounded to float and widened to double.
    EXPECT_EQ(valueOf(top, "GamR").number, 0.10000000149011612);
    EXPECT_EQ(valueOf(top, "GamB").number, 0.10000000149011612);
    EXPECT_EQ(valueOf(top, "Gunt").number, 1.0);
    EXPECT_EQ(valueOf(top, "Gfps").number, 30.0);
    // A scene without a name sends an empty string under 'GRNm'.
    EXPECT_EQ(valueOf(top, "GRNm").bytes(), "");
    EXPECT_TRUE(entriesOf(valueOf(top, "lite").node).empty());
    EXPECT_TRUE(entriesOf(valueOf(top, "caml").node).empty());
    EXPECT_TRUE(entriesOf(valueOf(top, "KeFL").node).empty());
    EXPECT_EQ(valueOf(top, "plyc").integer, 1);

    uint32_t meshes = valueOf(top, "mshl").node;
    // A single mesh gives a one-element list whose element has an empty key and object kind.
    ASSERT_EQ(entriesOf(meshes), keys({{"", O}}));
    EXPECT_EQ(elementOf(meshes, 0).classKey, fourCC("msho"));
    uint32_t msho = elementOf(meshes, 0).node;
    // Without normals or UVs the mesh object has no 'nrml' or 'uvl ' entry at all, unlike the next
    // test's.
    EXPECT_EQ(entriesOf(msho), keys({{"Nm  ", S},
                                     {"verl", D},
                                     {"facl", D},
                                     {"faci", D},
                                     {"Mtrx", L},
                                     {"flag", I},
                                     {"hidn", I},
                                     {"shdw", I},
                                     {"hmat", B},
                                     {"hsmt", B}}));
    const DescValue& verl = valueOf(msho, "verl");
    // 72 bytes are three vertices of three 8-byte values each, compared byte for byte with the
    // mesh's own array.
    ASSERT_EQ(verl.size, 72u);
    EXPECT_EQ(std::memcmp(verl.payload, mesh->vertices, 72), 0);
    // Nine words per face, starting with its corner count, 3 here.
    EXPECT_EQ(wordsOf(valueOf(msho, "facl")), (std::vector<int32_t>{3, 0, 0, 1, 0, 0, 0, 0, 0}));
    // Four words per corner, in the order vertex, normal, UV and auxiliary index: corner 1 gives
    // 1, 101, 201, 301.
    EXPECT_EQ(wordsOf(valueOf(msho, "faci")),
              (std::vector<int32_t>{0, 100, 200, 300, 1, 101, 201, 301, 2, 102, 202, 302}));
    uint32_t matrix = valueOf(msho, "Mtrx").node;
    ASSERT_EQ(entriesOf(matrix).size(), 16u);
    // 'Mtrx' is a list of 16 floats matching the mesh matrix element by element.
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(elementOf(matrix, i).kind, F);
        EXPECT_EQ(elementOf(matrix, i).number, mesh->matrix[i]) << i;
    }
    EXPECT_EQ(valueOf(msho, "shdw").integer, 1);
    EXPECT_EQ(valueOf(msho, "hmat").integer, 0);

    uint32_t materials = valueOf(top, "mtll").node;
    ASSERT_EQ(entriesOf(materials), keys({{"", O}}));
    EXPECT_EQ(elementOf(materials, 0).classKey, fourCC("mtlo"));
    uint32_t mtlo = elementOf(materials, 0).node;
    EXPECT_EQ(entriesOf(mtlo), kMaterialKeys);
    EXPECT_EQ(valueOf(mtlo, "Nm  ").bytes(), "grey");
    EXPECT_EQ(valueOf(mtlo, "dred").number, 192.0 / 255.0);
    EXPECT_EQ(valueOf(mtlo, "shad").integer, 4);
    uint32_t maps = valueOf(mtlo, "mapl").node;
    // All seven map objects are written even though this material has no texture.
    ASSERT_EQ(entriesOf(maps).size(), 7u);
    for (size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(elementOf(maps, k).classKey, fourCC("mapo"));
        EXPECT_EQ(entriesOf(elementOf(maps, k).node), kMapKeys) << k;
    }
    // Freeing top releases the whole rebuilt tree, so nothing may stay live.
    ds->free(top);
    EXPECT_TRUE(nothingLive());
}

TEST_F(SceneDescriptorTest, QuadAndTriangleSendQuadCornersFirst)
{
    addMesh(7, {4, 3});
    DescriptorRef top = convert();
    ASSERT_NE(top, 0u);
    uint32_t msho = elementOf(valueOf(top, "mshl").node, 0).node;
    // 72 bytes are two faces of nine 4-byte words, the quad's words first.
    EXPECT_EQ(valueOf(msho, "facl").bytes().size(), 72u);
    EXPECT_EQ(wordsOf(valueOf(msho, "facl")),
              (std::vector<int32_t>{4, 0, 0, 1, 0, 0, 0, 0, 0, 3, 0, 0, 1, 0, 0, 0, 0, 0}));
    const DescValue& faci = valueOf(msho, "faci");
    // 112 bytes are seven corners of four 4-byte words, corners 0–3 from the quad and 4–6 from the
    // triangle.
    ASSERT_EQ(faci.size, 112u);
    std::vector<int32_t> expected;
    for (int32_t corner = 0; corner < 7; ++corner)
        expected.insert(expected.end(), {corner, 100 + corner, 200 + corner, 300 + corner});
    EXPECT_EQ(wordsOf(faci), expected);
    // 'plyc' follows the face count in these tests: 1 for one triangle, 2 here, 0 with no meshes.
    EXPECT_EQ(valueOf(top, "plyc").integer, 2);
    ds->free(top);
}

TEST_F(SceneDescriptorTest, BlocksAreWrittenOnlyForNonEmptyArraysInTheirOrder)
{
    Mesh3D* mesh = addMesh(3, {3});
    addNormalAndUV(mesh);
    DescriptorRef top = convert();
    uint32_t msho = elementOf(valueOf(top, "mshl").node, 0).node;
    EXPECT_EQ(entriesOf(msho), keys({{"Nm  ", S},
                                     {"verl", D},
                                     {"nrml", D},
                                     {"uvl ", D},
                                     {"facl", D},
                                     {"faci", D},
                                     {"Mtrx", L},
                                     {"flag", I},
                                     {"hidn", I},
                                     {"shdw", I},
                                     {"hmat", B},
                                     {"hsmt", B}}));
    // One normal of three 8-byte values gives 24 bytes.
    EXPECT_EQ(valueOf(msho, "nrml").bytes().size(), 24u);
    const double uv[2] = {0.25, 0.75};
    // The UV block carries the two stored values as raw doubles, 16 bytes in all.
    EXPECT_EQ(dataOf(valueOf(msho, "uvl ")), std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(uv),
                                                                  reinterpret_cast<const uint8_t*>(uv) + 16));
    ds->free(top);
}

TEST_F(SceneDescriptorTest, SceneWithoutMeshesSucceedsWithEmptyListsAndNoFaces)
{
    DescriptorRef top = convert();
    ASSERT_NE(top, 0u);
    EXPECT_EQ(entriesOf(top), kTopKeys);
    // Each list is fetched with nodes.get so that a missing key is reported by name and the loop
    // moves on to the next.
    for (DescriptorKey list :
         {fourCC("lite"), fourCC("caml"), fourCC("mshl"), fourCC("mtll"), fourCC("KeFL")}) {
        DescValue value;
        if (!nodes.get(top, list, value)) {
            ADD_FAILURE() << keyName(list) << " is missing";
            continue;
        }
        EXPECT_TRUE(entriesOf(value.node).empty()) << keyName(list);
    }
    EXPECT_EQ(valueOf(top, "plyc").integer, 0);
    ds->free(top);
}

TEST_F(SceneDescriptorTest, TexturePathGoesToTheFirstMapObject)
{
    addMesh(3, {3});
    Material3D* material = findOrCreateMaterial("wood", scene);
    // Only map 0 gets a path; its flag is cleared so it can be told apart from the defaults
    // checked below.
    ASSERT_TRUE(storeMapPath(&material->maps[0], "/textures/wood.png"));
    material->maps[0].flag = 0;
    DescriptorRef top = convert();
    uint32_t mtlo = elementOf(valueOf(top, "mtll").node, 0).node;
    uint32_t maps = valueOf(mtlo, "mapl").node;
    // Map k has type k; the untouched maps keep flag 16, and every map keeps 'srgh' 1.0 except map
    // 5, which has 0.
    for (int32_t k = 0; k < 7; ++k) {
        uint32_t map = elementOf(maps, size_t(k)).node;
        EXPECT_EQ(valueOf(map, "Type").integer, k);
        EXPECT_EQ(valueOf(map, "Nm  ").bytes(), k == 0 ? "/textures/wood.png" : "") << k;
        EXPECT_EQ(valueOf(map, "flag").integer, k == 0 ? 0 : 16) << k;
        EXPECT_EQ(valueOf(map, "srgh").number, k == 5 ? 0.0 : 1.0) << k;
    }
    ds->free(top);
}

TEST_F(SceneDescriptorTest, LightsCamerasAndInstancesWithTracks)
{
    Light3D* light = newLight();
    Camera3D* camera = newCamera();
    Instance3D* instance = newInstance();
    appendToList(scene->lights, light);
    appendToList(scene->cameras, camera);
    appendToList(scene->instances, instance);
    storeName(instance->name, "box");
    instance->pivotY = 2.5;
    // Two keys and flag 5, which reappear below as 'KeyS' 2 and 'flag' 5.
    KeyTrack3D* position = newKeyTrack(2, 5);
    storeName(position->name, "position");
    position->next = nullptr;
    position->keys[1].frame = 12.0;
    position->keys[1].useQuaternion = true;
    instance->positionTracks = position;
    // A track with no keys still appears in 'MorL' under class 'acMp'.
    KeyTrack3D* morph = newKeyTrack(0, 0);
    morph->next = nullptr;
    instance->morphTracks = morph;

    DescriptorRef top = convert();
    ASSERT_NE(top, 0u);
    uint32_t litc = elementOf(valueOf(top, "lite").node, 0).node;
    EXPECT_EQ(elementOf(valueOf(top, "lite").node, 0).classKey, fourCC("litc"));
    EXPECT_EQ(entriesOf(litc),
              keys({{"Nm  ", S}, {"X   ", F}, {"Y   ", F}, {"Z   ", F}, {"tarx", F}, {"tary", F},
                    {"tarz", F}, {"Rd  ", F}, {"Grn ", F}, {"Bl  ", F}, {"hots", F}, {"FlOf", F},
                    {"shdw", I}, {"attn", B}, {"attt", I}, {"atta", F}, {"attb", F}, {"attc", F},
                    {"orad", F}, {"irad", F}, {"mult", F}, {"Type", I}}));
    EXPECT_EQ(valueOf(litc, "hots").number, 125.99999785423279);
    uint32_t camc = elementOf(valueOf(top, "caml").node, 0).node;
    EXPECT_EQ(elementOf(valueOf(top, "caml").node, 0).classKey, fourCC("camc"));
    EXPECT_EQ(entriesOf(camc), keys({{"Nm  ", S},
                                     {"X   ", F},
                                     {"Y   ", F},
                                     {"Z   ", F},
                                     {"tarx", F},
                                     {"tary", F},
                                     {"tarz", F},
                                     {"bank", F},
                                     {"Lns ", F},
                                     {"orth", B},
                                     {"aspr", F},
                                     {"zmfc", F}}));
    EXPECT_EQ(valueOf(camc, "Lns ").number, 42.0);

    EXPECT_EQ(elementOf(valueOf(top, "KeFL").node, 0).classKey, fourCC("KeCS"));
    uint32_t kecs = elementOf(valueOf(top, "KeFL").node, 0).node;
    // Empty track lists write no key; the others follow in their fixed order.
    EXPECT_EQ(entriesOf(kecs), keys({{"Nm  ", S},
                                     {"InsN", S},
                                     {"flgO", I},
                                     {"flgT", I},
                                     {"NoID", I},
                                     {"PrID", I},
                                     {"tYpE", I},
                                     {"PvLs", L},
                                     {"Mtrx", L},
                                     {"PvPr", B},
                                     {"LcMt", B},
                                     {"RgBl", B},
                                     {"PosL", L},
                                     {"MorL", L}}));
    uint32_t pivots = valueOf(kecs, "PvLs").node;
    ASSERT_EQ(entriesOf(pivots).size(), 1u);
    EXPECT_EQ(elementOf(pivots, 0).classKey, fourCC("PvtO"));
    EXPECT_EQ(entriesOf(elementOf(pivots, 0).node), keys({{"PvtX", F}, {"PvtY", F}, {"PvtZ", F}}));
    // 'PvtY' carries the instance's pivotY of 2.5.
    EXPECT_EQ(valueOf(elementOf(pivots, 0).node, "PvtY").number, 2.5);
    EXPECT_EQ(valueOf(kecs, "PvPr").integer, 1);
    EXPECT_EQ(valueOf(kecs, "tYpE").integer, 1);

    uint32_t positions = valueOf(kecs, "PosL").node;
    ASSERT_EQ(entriesOf(positions).size(), 1u);
    EXPECT_EQ(elementOf(positions, 0).classKey, fourCC("acPs"));
    uint32_t track = elementOf(positions, 0).node;
    EXPECT_EQ(entriesOf(track), keys({{"FlNn", S}, {"flag", I}, {"KeyS", I}, {"KAFL", L}}));
    EXPECT_EQ(valueOf(track, "FlNn").bytes(), "position");
    EXPECT_EQ(valueOf(track, "flag").integer, 5);
    EXPECT_EQ(valueOf(track, "KeyS").integer, 2);
    uint32_t trackKeys = valueOf(track, "KAFL").node;
    ASSERT_EQ(entriesOf(trackKeys).size(), 2u);
    EXPECT_EQ(elementOf(trackKeys, 1).classKey, fourCC("KAFC"));
    uint32_t key = elementOf(trackKeys, 1).node;
    EXPECT_EQ(entriesOf(key), keys({{"KAfn", F},
                                    {"KAff", I},
                                    {"KAft", F},
                                    {"KAfc", F},
                                    {"KAfb", F},
                                    {"KAet", F},
                                    {"KAef", F},
                                    {"KAro", F},
                                    {"KAvl", F},
                                    {"KAvx", F},
                                    {"KAvy", F},
                                    {"KAvz", F},
                                    {"KAuq", B},
                                    {"KAqw", F},
                                    {"KAqx", F},
                                    {"KAqy", F},
                                    {"KAqz", F}}));
    // Key 1's frame comes out as 'KAfn', and its quaternion switch as 'KAuq' with value 1.
    EXPECT_EQ(valueOf(key, "KAfn").number, 12.0);
    EXPECT_EQ(valueOf(key, "KAuq").integer, 1);
    EXPECT_EQ(elementOf(valueOf(kecs, "MorL").node, 0).classKey, fourCC("acMp"));
    ds->free(top);
}

// Every track list of an instance: after the instance's own keys, in the order 'PosL', 'SclL',
// 'RotL', 'FOVl', 'RolL', 'ColL', 'HotL', 'FalL', 'HidL', 'MorL', each holding its own tracks under
// its own class.
TEST_F(SceneDescriptorTest, InstanceTrackListsInTheirOrderWithTheirClasses)
{
    Instance3D* instance = newInstance();
    appendToList(scene->instances, instance);
    struct Case {
        char key[5];
        char classKey[5];
        KeyTrack3D** list;
    };
    // The writer's order, which is neither the record's nor the release's.
    const Case cases[] = {
        {"PosL", "acPs", &instance->positionTracks}, {"SclL", "acSc", &instance->scaleTracks},
        {"RotL", "acRt", &instance->rotationTracks}, {"FOVl", "acFV", &instance->fovTracks},
        {"RolL", "acRl", &instance->rollTracks},     {"ColL", "acCl", &instance->colorTracks},
        {"HotL", "acHt", &instance->hotspotTracks},  {"FalL", "acFo", &instance->falloffTracks},
        {"HidL", "acHd", &instance->hideTracks},     {"MorL", "acMp", &instance->morphTracks},
    };
    // The flag counter runs across all lists, so PosL's tracks get 0 and 1, SclL's 2 and 3, up to
    // MorL's 18 and 19; the check below replays the same count.
    int32_t flag = 0;
    for (const Case& c : cases) {
        // Two tracks in each list, named after the list, flags counting up in the writer's order.
        for (const char* suffix : {"-1", "-2"}) {
            KeyTrack3D* track = newKeyTrack(1, flag++);
            storeName(track->name, (std::string(c.key) + suffix).c_str());
            appendToList(*c.list, track);
        }
    }
    Keys expectedKeys = keys({{"Nm  ", S},
                              {"InsN", S},
                              {"flgO", I},
                              {"flgT", I},
                              {"NoID", I},
                              {"PrID", I},
                              {"tYpE", I},
                              {"PvLs", L},
                              {"Mtrx", L},
                              {"PvPr", B},
                              {"LcMt", B},
                              {"RgBl", B}});
    // The ten track-list keys follow the instance's own keys in the cases' order.
    for (const Case& c : cases)
        expectedKeys.emplace_back(c.key, L);

    DescriptorRef top = convert();
    ASSERT_NE(top, 0u);
    uint32_t kecs = elementOf(valueOf(top, "KeFL").node, 0).node;
    EXPECT_EQ(entriesOf(kecs), expectedKeys);
    int32_t expectedFlag = 0;
    for (const Case& c : cases) {
        const uint32_t list = valueOf(kecs, c.key).node;
        EXPECT_EQ(entriesOf(list).size(), 2u) << c.key;
        for (size_t i = 0; i < 2; ++i) {
            const DescValue& track = elementOf(list, i);
            // Each list's tracks carry that list's class, compared as four-character strings.
            EXPECT_EQ(keyName(track.classKey), c.classKey) << c.key;
            EXPECT_EQ(valueOf(track.node, "FlNn").bytes(), std::string(c.key) + (i == 0 ? "-1" : "-2"));
            EXPECT_EQ(valueOf(track.node, "flag").integer, expectedFlag++) << c.key;
        }
    }
    ds->free(top);
}

// The line blocks and 'vnvl' stand between 'nrml' and 'uvl ' in the order 'lncl', 'lnfl', 'lnmt',
// 'vnvl', each the record's array as it lies in memory.
TEST_F(SceneDescriptorTest, LineAndVertexNormalBlocksInTheirOrder)
{
    Mesh3D* mesh = addMesh(3, {3});
    addNormalAndUV(mesh);
    // addLineArrays fills the line and 'vnvl' arrays that the block checks compare with.
    addLineArrays(mesh);

    DescriptorRef top = convert();
    ASSERT_NE(top, 0u);
    uint32_t msho = elementOf(valueOf(top, "mshl").node, 0).node;
    EXPECT_EQ(entriesOf(msho), keys({{"Nm  ", S},
                                     {"verl", D},
                                     {"nrml", D},
                                     {"lncl", D},
                                     {"lnfl", D},
                                     {"lnmt", D},
                                     {"vnvl", D},
                                     {"uvl ", D},
                                     {"facl", D},
                                     {"faci", D},
                                     {"Mtrx", L},
                                     {"flag", I},
                                     {"hidn", I},
                                     {"shdw", I},
                                     {"hmat", B},
                                     {"hsmt", B}}));
    auto bytesOf = [](const void* data, size_t size) {
        const uint8_t* begin = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(begin, begin + size);
    };
    // Each block must match the record's array byte for byte: 48, 48, 8 and 24 bytes.
    EXPECT_EQ(dataOf(valueOf(msho, "lncl")), bytesOf(mesh->lncl, 48));
    EXPECT_EQ(dataOf(valueOf(msho, "lnfl")), bytesOf(mesh->lnfl, 48));
    EXPECT_EQ(dataOf(valueOf(msho, "lnmt")), bytesOf(mesh->lnmt, 8));
    EXPECT_EQ(dataOf(valueOf(msho, "vnvl")), bytesOf(mesh->vnvl, 24));
    ds->free(top);
}

// Counts the corner blocks the writer puts, passing every call on to the stand-in.
static int cornerBlocks = 0;
static SuiteResult countingPutData(DescriptorRef descriptor, DescriptorKey key, int32_t length,
                                   const void* bytes)
{
    if (key == fourCC("faci"))
        ++cornerBlocks;
    // Forwards to the host suite itself rather than ds, which at this point points to the counting
    // copy.
    return hostDescriptorSuite()->putData(descriptor, key, length, bytes);
}

TEST_F(SceneDescriptorTest, SecondMeshWithoutFacesFailsTheWholeSceneLeavingNothing)
{
    addMesh(3, {3});
    appendToList(scene->meshes, newMesh());
    findOrCreateMaterial("grey", scene);
    // A local copy of the suite with only putData replaced; ds points at it for the rest of this
    // test.
    HostDescriptorSuite counting = *ds;
    counting.putData = countingPutData;
    ds = &counting;
    cornerBlocks = 0;
    expectFailure(scene, "second mesh without faces");
    // One 'faci' block proves the writer finished the first mesh before the faceless second mesh
    // failed, so expectFailure shows that partial work is undone.
    EXPECT_EQ(cornerBlocks, 1) << "the first mesh is written before the second fails";
}

TEST_F(SceneDescriptorTest, MissingArgumentsFail)
{
    addMesh(3, {3});
    HostHandle handle = nullptr;
    // Each null argument fails by itself, and none of the calls writes to handle.
    EXPECT_FALSE(sceneToDescriptor(ds, ls, nullptr, &handle));
    EXPECT_FALSE(sceneToDescriptor(ds, ls, scene, nullptr));
    EXPECT_FALSE(sceneToDescriptor(nullptr, ls, scene, &handle));
    EXPECT_FALSE(sceneToDescriptor(ds, nullptr, scene, &handle));
    EXPECT_EQ(handle, nullptr);
    DescriptorRef track = 0;
    // trackToDescriptor likewise refuses a null track.
    EXPECT_FALSE(trackToDescriptor(ds, ls, nullptr, &track));
    EXPECT_TRUE(nothingLive());
}

TEST_F(SceneDescriptorTest, MeshesThatCannotBeSentFailInsteadOfReadingOutOfBounds)
{
    Mesh3D* mesh = addMesh(3, {3});
    findOrCreateMaterial("grey", scene);
    struct Case {
        const char* what;
        std::function<void(Mesh3D&, Face3D&)> spoil;
    };
    const std::vector<Case> cases = {
        {"no faces", [](Mesh3D& m, Face3D&) { m.faceCount = 0; }},
        {"only faces without corners", [](Mesh3D&, Face3D& f) { f.cornerCount = 0; }},
        {"negative corner count", [](Mesh3D&, Face3D& f) { f.cornerCount = -3; }},
        {"face without UV indices", [](Mesh3D&, Face3D& f) { f.uvIndices = nullptr; }},
        {"face without vertex indices", [](Mesh3D&, Face3D& f) { f.vertexIndices = nullptr; }},
        {"negative face count", [](Mesh3D& m, Face3D&) { m.faceCount = -1; }},
        {"faces missing", [](Mesh3D& m, Face3D&) { m.faces = nullptr; }},
        {"negative vertex count", [](Mesh3D& m, Face3D&) { m.vertexCount = -2; }},
        {"vertices missing", [](Mesh3D& m, Face3D&) { m.vertices = nullptr; }},
        {"lines counted but missing", [](Mesh3D& m, Face3D&) { m.lineCount = 2; }},
        {"vertex block too long to send", [](Mesh3D& m, Face3D&) { m.vertexCount = INT32_MAX; }},
    };
    for (const Case& c : cases) {
        // The spoilt copies stand in for the mesh; the scene keeps its own records intact.
        Mesh3D spoilt = *mesh;
        Face3D face = mesh->faces[0];
        spoilt.faces = &face;
        c.spoil(spoilt, face);
        Scene3D copy = *scene;
        // The scene copy sees only the spoilt mesh; the rest of its fields are shared with the
        // fixture's scene.
        copy.meshes = &spoilt;
        expectFailure(&copy, c.what);
    }
}

TEST_F(SceneDescriptorTest, NameWithoutTerminatorIsSentCut)
{
    Mesh3D* mesh = addMesh(3, {3});
    // Filling the whole name leaves no terminator, and the writer sends only the first kNameSize -
    // 1 bytes.
    std::memset(mesh->name, 'n', kNameSize);
    DescriptorRef top = convert();
    uint32_t msho = elementOf(valueOf(top, "mshl").node, 0).node;
    EXPECT_EQ(valueOf(msho, "Nm  ").bytes(), std::string(kNameSize - 1, 'n'));
    ds->free(top);
}

TEST_F(SceneDescriptorTest, BlockAllocationFailuresFailLeavingNothing)
{
    addMesh(7, {4, 3});
    findOrCreateMaterial("grey", scene);
    // As these cases use it, the first argument picks which of the writer's allocations fails,
    // counting from zero: 0 is the 'facl' words and 1 the 'faci' corners.
    injectAllocFailures(0, 1);  // the 'facl' words
    expectFailure(scene, "facl block");
    injectAllocFailures(1, 1);  // the 'faci' corners
    expectFailure(scene, "faci block");
    // With the failures cleared, a successful conversion shows the failed runs left the scene
    // usable.
    injectAllocFailures(0, 0);
    DescriptorRef top = convert();
    EXPECT_NE(top, 0u);
    ds->free(top);
}

TEST_F(SceneDescriptorTest, HostRefusalsAtEveryStepFailLeavingNothing)
{
    addMesh(7, {4, 3});
    findOrCreateMaterial("grey", scene);
    Instance3D* instance = newInstance();
    appendToList(scene->instances, instance);
    KeyTrack3D* track = newKeyTrack(2, 0);
    track->next = nullptr;
    instance->scaleTracks = track;

    // Top, five lists, the mesh and its matrix, the material with its map list and seven maps,
    // the instance with its pivot list, pivot, matrix, scale list, track, key list and two keys.
    const long makes = 1 + 5 + 2 + 9 + 9;
    for (long budget = 0; budget < makes; ++budget) {
        nodes.setMakeBudget(budget);
        expectFailure(scene, "make budget " + std::to_string(budget));
    }
    nodes.setMakeBudget(makes);
    // All makes succeed, but creating the handle for the flattened tree is refused.
    handles.setCreateBudget(0);
    expectFailure(scene, "no handle for the flattened tree");
    // -1 lifts the handle limit, as the reset in the last test also uses it.
    handles.setCreateBudget(-1);
    nodes.setMakeBudget(makes);
    HostHandle handle = nullptr;
    EXPECT_TRUE(sceneToDescriptor(ds, ls, scene, &handle));
    EXPECT_NE(handle, nullptr);
    // Success leaves exactly the returned handle live and none of the writer's nodes.
    EXPECT_EQ(handles.liveCount(), 1u);
    EXPECT_EQ(nodes.liveDescriptors() + nodes.liveLists(), 0u);
    handles.dispose(handle);
}

// A scene with every kind of mesh array, in two meshes, with a material and an animated instance.
static void fillReleasableScene(SceneDescriptorTest& test)
{
    // Two meshes with every array, so the releasing writer has something to empty in each.
    for (Mesh3D* mesh : {test.addMesh(5, {4, 3}), test.addMesh(3, {3})}) {
        test.addNormalAndUV(mesh);
        addLineArrays(mesh);
    }
    findOrCreateMaterial("grey", test.scene);
    Instance3D* instance = newInstance();
    appendToList(test.scene->instances, instance);
    instance->scaleTracks = newKeyTrack(2, 0);
    // This ASSERT only returns from the helper; the calling test carries on.
    ASSERT_NE(instance->scaleTracks, nullptr);
}

// Copies the flattened bytes held by the handle so two conversions can be compared.
static std::vector<uint8_t> handleContents(HostHandle handle)
{
    const uint8_t* bytes = HandleStore::instance().bytes(handle);
    return std::vector<uint8_t>(bytes, bytes + HandleStore::instance().size(handle));
}

// Releasing the arrays on the way gives the host the very same bytes, and leaves the scene with
// its records and empty meshes, which freeScene still frees (the sanitizer checks for leaks).
TEST_F(SceneDescriptorTest, ReleasingWriterSendsTheSameBytesAndEmptiesTheMeshes)
{
    fillReleasableScene(*this);
    HostHandle kept = nullptr;
    // The keeping writer must run first, because the releasing one empties the meshes it reads.
    ASSERT_TRUE(sceneToDescriptor(ds, ls, scene, &kept));
    HostHandle released = nullptr;
    ASSERT_TRUE(sceneToDescriptorReleasing(ds, ls, scene, &released));
    EXPECT_EQ(handleContents(released), handleContents(kept));
    handles.dispose(kept);
    handles.dispose(released);
    EXPECT_TRUE(nothingLive());

    // After release each mesh has zero counts and null arrays, while materials and instances stay
    // as they were.
    int meshes = 0;
    for (const Mesh3D* mesh = scene->meshes; mesh; mesh = mesh->next, ++meshes) {
        EXPECT_EQ(mesh->vertexCount + mesh->normalCount + mesh->uvCount + mesh->faceCount + mesh->lineCount +
                      mesh->vnvlCount,
                  0);
        EXPECT_TRUE(!mesh->vertices && !mesh->normals && !mesh->uvs && !mesh->faces && !mesh->indexBlocks &&
                    !mesh->lncl && !mesh->lnfl && !mesh->lnmt && !mesh->vnvl);
    }
    EXPECT_EQ(meshes, 2);
    EXPECT_EQ(findMaterialIndex(scene, "grey"), 0);
    ASSERT_NE(scene->instances, nullptr);
    EXPECT_NE(scene->instances->scaleTracks, nullptr);
}

// A conversion that fails part way leaves nothing in the host and a scene that frees cleanly,
// whichever step fails: each allocation of the writer, each make, the handle.
TEST_F(SceneDescriptorTest, ReleasingWriterFailingAtAnyStepLeavesAFreeableScene)
{
    struct Step {
        std::string what;
        std::function<void()> arrange;
    };
    // Allocation 3 is the second mesh's 'faci', after the first mesh's 'facl' and 'faci' and the
    // second mesh's 'facl'.
    std::vector<Step> steps = {{"facl words", [] { injectAllocFailures(0, 1); }},
                               {"faci corners", [] { injectAllocFailures(1, 1); }},
                               {"second mesh's faci", [] { injectAllocFailures(3, 1); }},
                               {"no handle", [this] { handles.setCreateBudget(0); }}};
    // Make budgets that stop the writer at different points in the tree, from the very first make
    // onwards.
    for (long budget : {0L, 3L, 4L, 6L, 12L, 20L})
        steps.push_back(
            {"make budget " + std::to_string(budget), [this, budget] { nodes.setMakeBudget(budget); }});
    for (const Step& step : steps) {
        // A fresh scene for every step, since an earlier failed run may already have released some
        // arrays.
        freeScene(scene);
        scene = newScene();
        if (!scene) {
            ADD_FAILURE() << step.what << ": no scene";
            continue;
        }
        fillReleasableScene(*this);
        step.arrange();
        HostHandle handle = handleFromId(0xABCDu);
        EXPECT_FALSE(sceneToDescriptorReleasing(ds, ls, scene, &handle)) << step.what;
        EXPECT_EQ(handle, handleFromId(0xABCDu)) << step.what;
        // All injections are reset before nothingLive and the next step; the last scene is freed
        // by TearDown.
        injectAllocFailures(0, 0);
        handles.setCreateBudget(-1);
        nodes.setMakeBudget(-1);
        EXPECT_TRUE(nothingLive()) << step.what;
    }
}
