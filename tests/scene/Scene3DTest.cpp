/*
 * Checks the scene model's allocators, defaults and list helpers. newScene and the per-kind
 * constructors must fill fixed default values, and the injected-failure allocator must make each
 * constructor return null without side effects. The name-keyed lists must keep creation order and
 * one record per material name. Floating-point fields are compared by bit pattern, so a value
 * widened from single precision cannot pass as its double neighbour. Tests on the Allocation
 * fixture have injection turned off again in TearDown, so a failure count set in one test never
 * reaches the next.
 */
#include "Scene3D.h"
#include "SceneFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

uint64_t bits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

#define EXPECT_BITS(expected, actual) EXPECT_EQ(bits(expected), bits(actual))

// Only indices 0, 5, 10 and 15 satisfy i % 5 == 0, so the loop demands ones on the diagonal of a
// 16-element matrix and exact zeros everywhere else.
bool isIdentity(const double* m)
{
    for (int i = 0; i < 16; ++i) {
        if (m[i] != ((i % 5 == 0) ? 1.0 : 0.0))
            return false;
    }
    return true;
}

TEST(SceneDefaults, SceneDefaultsAreTheWidenedSinglePrecisionValues)
{
    Scene3D* scene = newScene();
    EXPECT_BITS(0.10000000149011612, scene->ambientRed);
    EXPECT_BITS(0.10000000149011612, scene->ambientGreen);
    EXPECT_BITS(0.10000000149011612, scene->ambientBlue);
    // Proves the field holds 0.1f widened to double, whose bits differ from the double literal
    // 0.1.
    EXPECT_NE(bits(0.1), bits(scene->ambientRed));
    EXPECT_BITS(1.0, scene->units);
    EXPECT_BITS(30.0, scene->framesPerSecond);
    EXPECT_STREQ("", scene->name);
    EXPECT_EQ(0, scene->animationStart);
    EXPECT_EQ(0, scene->animationFrame);
    EXPECT_EQ(nullptr, scene->lights);
    EXPECT_EQ(nullptr, scene->cameras);
    EXPECT_EQ(nullptr, scene->meshes);
    EXPECT_EQ(nullptr, scene->materials);
    EXPECT_EQ(nullptr, scene->instances);
    freeScene(scene);
}

// initSceneDefaults resets the scalar fields and the name but must leave every list head alone,
// otherwise the material made before the reset would no longer be reachable from the scene.
TEST(SceneDefaults, InitSceneDefaultsKeepsTheListHeads)
{
    Scene3D* scene = newScene();
    Material3D* material = findOrCreateMaterial("m", scene);
    scene->units = 7.0;
    scene->animationFrame = 12;
    std::strcpy(scene->name, "old");
    initSceneDefaults(scene);
    EXPECT_EQ(material, scene->materials);
    EXPECT_BITS(1.0, scene->units);
    EXPECT_EQ(0, scene->animationFrame);
    EXPECT_STREQ("", scene->name);
    freeScene(scene);
}

TEST(SceneDefaults, MaterialDefaults)
{
    Material3D* m = newMaterial();
    ASSERT_NE(nullptr, m);
    EXPECT_STREQ("", m->name);
    for (double c : {m->ambientRed, m->ambientGreen, m->ambientBlue})
        EXPECT_BITS(0.11764705882352941, c);
    for (double c : {m->diffuseRed, m->diffuseGreen, m->diffuseBlue, m->specularRed,
                     m->specularGreen, m->specularBlue})
        EXPECT_BITS(0.7529411764705882, c);
    for (double c : {m->emissiveRed, m->emissiveGreen, m->emissiveBlue})
        EXPECT_BITS(0.0, c);
    EXPECT_BITS(0.2, m->shininess);
    EXPECT_BITS(1.0, m->shininess2);
    EXPECT_BITS(0.0, m->transparency);
    EXPECT_BITS(0.15, m->reflection);
    EXPECT_EQ(0, m->selfIllumination);
    EXPECT_EQ(4, m->shading);
    EXPECT_FALSE(m->twoSided);
    EXPECT_FALSE(m->wireframe);
    EXPECT_FALSE(m->decal);
    EXPECT_BITS(0.0, m->wireframeSize);
    for (int k = 0; k < kMapSlotCount; ++k) {
        SCOPED_TRACE(k);
        const MaterialMap3D& map = m->maps[k];
        EXPECT_STREQ("", map.path);
        // Slot 5 is the only slot whose strength starts at 0; every other slot starts at 1.
        // SCOPED_TRACE tags any failure with the slot number.
        EXPECT_BITS(k == 5 ? 0.0 : 1.0, map.strength);
        EXPECT_BITS(1.0, map.uScale);
        EXPECT_BITS(1.0, map.vScale);
        EXPECT_BITS(0.0, map.uOffset);
        EXPECT_BITS(0.0, map.vOffset);
        EXPECT_BITS(0.0, map.angle);
        EXPECT_EQ(16, map.flag);
        EXPECT_FALSE(map.msty);
    }
    freeBlock(m);
}

TEST(SceneDefaults, MeshDefaults)
{
    Mesh3D* mesh = newMesh();
    ASSERT_NE(nullptr, mesh);
    EXPECT_STREQ("", mesh->name);
    EXPECT_EQ(nullptr, mesh->next);
    EXPECT_EQ(0, mesh->vertexCount);
    EXPECT_EQ(nullptr, mesh->vertices);
    EXPECT_EQ(0, mesh->uvCount);
    EXPECT_EQ(nullptr, mesh->uvs);
    EXPECT_EQ(0, mesh->faceCount);
    EXPECT_EQ(nullptr, mesh->faces);
    EXPECT_EQ(0, mesh->lineCount);
    EXPECT_EQ(nullptr, mesh->lncl);
    EXPECT_EQ(nullptr, mesh->lnfl);
    EXPECT_EQ(nullptr, mesh->lnmt);
    EXPECT_EQ(0, mesh->flag);
    EXPECT_EQ(0, mesh->hidden);
    EXPECT_EQ(1, mesh->shadow);
    EXPECT_TRUE(isIdentity(mesh->matrix));
    EXPECT_FALSE(mesh->hmat);
    EXPECT_FALSE(mesh->hsmt);
    EXPECT_EQ(0, mesh->normalCount);
    EXPECT_EQ(nullptr, mesh->normals);
    EXPECT_EQ(0, mesh->vnvlCount);
    EXPECT_EQ(nullptr, mesh->vnvl);
    freeBlock(mesh);
}

TEST(SceneDefaults, CameraLightInstanceDefaults)
{
    Camera3D* camera = newCamera();
    ASSERT_NE(nullptr, camera);
    EXPECT_BITS(42.0, camera->lens);
    EXPECT_BITS(0.0, camera->x);
    EXPECT_BITS(0.0, camera->aspectRatio);
    EXPECT_FALSE(camera->orthographic);
    EXPECT_EQ(nullptr, camera->next);

    Light3D* light = newLight();
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(4, light->type);
    EXPECT_BITS(125.99999785423279, light->hotspot);
    // The default hotspot is not exactly 126.0, and this second check makes that bit difference
    // part of what the test requires.
    EXPECT_NE(bits(126.0), bits(light->hotspot));
    EXPECT_BITS(180.0, light->falloff);
    EXPECT_BITS(1.0, light->multiplier);
    EXPECT_EQ(0, light->shadow);
    EXPECT_FALSE(light->attenuate);
    EXPECT_BITS(0.0, light->red);

    Instance3D* instance = newInstance();
    ASSERT_NE(nullptr, instance);
    EXPECT_TRUE(instance->pvPr);
    EXPECT_FALSE(instance->lcMt);
    EXPECT_FALSE(instance->rgBl);
    EXPECT_EQ(1, instance->type);
    EXPECT_TRUE(isIdentity(instance->matrix));
    EXPECT_STREQ("", instance->instanceName);
    EXPECT_EQ(nullptr, instance->positionTracks);
    EXPECT_EQ(nullptr, instance->morphTracks);

    freeBlock(camera);
    freeBlock(light);
    freeBlock(instance);
}

TEST(SceneDefaults, KeyTrackStoresCountAndFlag)
{
    KeyTrack3D* track = newKeyTrack(3, 9);
    ASSERT_NE(nullptr, track);
    EXPECT_EQ(3, track->keyCount);
    EXPECT_EQ(9, track->flag);
    ASSERT_NE(nullptr, track->keys);
    EXPECT_BITS(0.0, track->keys[0].frame);
    EXPECT_FALSE(track->keys[0].useQuaternion);
    freeBlock(track->keys);
    freeBlock(track);

    // A zero-key track gets no key array at all, so keys is null, even though checkedAlloc(0) on
    // its own returns a block.
    KeyTrack3D* empty = newKeyTrack(0, 1);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(nullptr, empty->keys);
    EXPECT_EQ(0, empty->keyCount);
    freeBlock(empty);
}

using Allocation = AllocInjectionReset;

TEST_F(Allocation, InjectedFailureHitsTheChosenRequest)
{
    // With (2, 1) the first two requests succeed, the third gets null and the fourth succeeds
    // again, so the first argument counts requests let through and the second counts requests that
    // fail.
    injectAllocFailures(2, 1);
    void* first = checkedAlloc(8);
    void* second = checkedAlloc(8);
    void* third = checkedAlloc(8);
    void* fourth = checkedAlloc(8);
    EXPECT_NE(nullptr, first);
    EXPECT_NE(nullptr, second);
    EXPECT_EQ(nullptr, third);
    EXPECT_NE(nullptr, fourth);
    freeBlock(first);
    freeBlock(second);
    freeBlock(fourth);
}

TEST_F(Allocation, ZeroBytesStillYieldABlock)
{
    // A zero-byte request still returns a non-null block, which must then be passed to freeBlock.
    void* block = checkedAlloc(0);
    EXPECT_NE(nullptr, block);
    freeBlock(block);
}

TEST_F(Allocation, ArrayTotalThatOverflowsIsRefused)
{
    // The element count times the size is SIZE_MAX + 1, which wraps to 0 in size_t arithmetic; the
    // call must detect this and refuse instead of handing out a zero-byte block.
    EXPECT_EQ(nullptr, checkedAllocArray(SIZE_MAX / 2 + 1, 2));
}

TEST_F(Allocation, EveryAllocatorReturnsNullWhenMemoryRunsOut)
{
    // Six failing requests are queued for the six calls below, and each call must turn its failed
    // request into a null result.
    injectAllocFailures(0, 6);
    EXPECT_EQ(nullptr, newMaterial());
    EXPECT_EQ(nullptr, newMesh());
    EXPECT_EQ(nullptr, newCamera());
    EXPECT_EQ(nullptr, newLight());
    EXPECT_EQ(nullptr, newInstance());
    EXPECT_EQ(nullptr, newKeyTrack(2, 0));
}

TEST_F(Allocation, KeyTrackWithoutRoomForItsKeysIsReleased)
{
    // One request succeeds and the next fails, so the track record is allocated but its key array
    // is not; newKeyTrack must release the track and return null.
    injectAllocFailures(1, 1);
    EXPECT_EQ(nullptr, newKeyTrack(4, 0));  // the track is had, its keys are not
}

TEST_F(Allocation, FailedMaterialCreationLeavesTheListUnchanged)
{
    Scene3D* scene = newScene();
    Material3D* first = findOrCreateMaterial("a", scene);
    // The next request fails, so creating "b" fails after its lookup has missed; the list must
    // still hold only "a", with no half-built record linked in.
    injectAllocFailures(0, 1);
    EXPECT_EQ(nullptr, findOrCreateMaterial("b", scene));
    EXPECT_EQ(first, scene->materials);
    EXPECT_EQ(nullptr, first->next);
    freeScene(scene);
}

TEST(SceneLists, MaterialIndexOnEmptyListIsMinusOne)
{
    Scene3D* scene = newScene();
    // An empty material list gives index -1, and any index lookup on it gives null.
    EXPECT_EQ(-1, findMaterialIndex(scene, "x"));
    EXPECT_EQ(nullptr, materialAtIndex(scene, 0));
    freeScene(scene);
}

TEST(SceneLists, FindOrCreateMaterialKeepsOneRecordPerName)
{
    Scene3D* scene = newScene();
    Material3D* a = findOrCreateMaterial("Skin", scene);
    ASSERT_NE(nullptr, a);
    EXPECT_STREQ("Skin", a->name);
    EXPECT_EQ(a, findOrCreateMaterial("Skin", scene));
    EXPECT_EQ(nullptr, a->next);

    // Lookup is case-sensitive, so "skin" is a new record. New materials go to the tail, which
    // makes the indices below follow creation order: Skin 0, skin 1, Cloth 2.
    Material3D* b = findOrCreateMaterial("skin", scene);  // case matters
    Material3D* c = findOrCreateMaterial("Cloth", scene);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(b, a->next);
    EXPECT_EQ(c, b->next);

    EXPECT_EQ(0, findMaterialIndex(scene, "Skin"));
    EXPECT_EQ(1, findMaterialIndex(scene, "skin"));
    EXPECT_EQ(2, findMaterialIndex(scene, "Cloth"));
    // A prefix of a stored name does not match.
    EXPECT_EQ(-1, findMaterialIndex(scene, "Clot"));
    for (const char* name : {"Skin", "skin", "Cloth"})
        EXPECT_STREQ(name, materialAtIndex(scene, findMaterialIndex(scene, name))->name);
    // Indices past the end and negative indices both give null, so a -1 from a failed lookup
    // cannot reach a record.
    EXPECT_EQ(nullptr, materialAtIndex(scene, 3));
    EXPECT_EQ(nullptr, materialAtIndex(scene, -1));
    freeScene(scene);
}

TEST(SceneLists, AppendKeepsCreationOrderAndDuplicatesFindTheEarliest)
{
    Mesh3D* head = nullptr;
    Mesh3D* meshes[3];
    for (Mesh3D*& m : meshes) {
        m = newMesh();
        storeName(m->name, "layer");
        // If appendToList kept this self-link, the list would cycle and the walk below would never
        // reach null.
        m->next = m;  // append must clear a stale link
        appendToList(head, m);
    }
    EXPECT_EQ(meshes[0], head);
    EXPECT_EQ(meshes[1], meshes[0]->next);
    EXPECT_EQ(meshes[2], meshes[1]->next);
    EXPECT_EQ(nullptr, meshes[2]->next);
    // All three meshes share one name, and findByName returns the earliest in list order.
    EXPECT_EQ(meshes[0], findByName(head, "layer"));
    EXPECT_EQ(nullptr, findByName(head, "layer2"));
    // freeList takes the head by reference and sets it to null after releasing every node.
    freeList(head);
    EXPECT_EQ(nullptr, head);
}

TEST(SceneLists, FindAnyByNameSearchesCamerasInstancesLightsMaterialsMeshes)
{
    Scene3D* scene = newScene();
    Mesh3D* mesh = newMesh();
    storeName(mesh->name, "shared");
    appendToList(scene->meshes, mesh);
    EXPECT_EQ(mesh, findAnyByName(scene, "shared"));

    // Each step adds a record of a kind searched earlier under the same name, and the newest one
    // wins, which pins the search order to cameras, instances, lights, materials, meshes.
    Material3D* material = findOrCreateMaterial("shared", scene);
    EXPECT_EQ(material, findAnyByName(scene, "shared"));

    Light3D* light = newLight();
    storeName(light->name, "shared");
    appendToList(scene->lights, light);
    EXPECT_EQ(light, findAnyByName(scene, "shared"));

    Instance3D* instance = newInstance();
    storeName(instance->name, "shared");
    appendToList(scene->instances, instance);
    EXPECT_EQ(instance, findAnyByName(scene, "shared"));

    Camera3D* camera = newCamera();
    storeName(camera->name, "shared");
    appendToList(scene->cameras, camera);
    EXPECT_EQ(camera, findAnyByName(scene, "shared"));

    EXPECT_EQ(nullptr, findAnyByName(scene, "other"));
    // A null scene gives null rather than a lookup.
    EXPECT_EQ(nullptr, findAnyByName(nullptr, "shared"));
    freeScene(scene);
}

TEST(SceneNames, LongNamesAreCutAlikeWhenStoredFoundAndIndexed)
{
    Scene3D* scene = newScene();
    const std::string longName(100, 'n');
    const std::string cut(kNameSize - 1, 'n');
    Material3D* m = findOrCreateMaterial(longName.c_str(), scene);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(cut, m->name);
    // Names are cut to kNameSize - 1 characters to leave room for the terminator. Lookups cut
    // their argument the same way, so the 100-character name and its cut form both find the one
    // stored record.
    EXPECT_EQ(m, findOrCreateMaterial(longName.c_str(), scene));
    EXPECT_EQ(m, findOrCreateMaterial(cut.c_str(), scene));
    EXPECT_EQ(0, findMaterialIndex(scene, longName.c_str()));
    EXPECT_EQ(nullptr, m->next);
    // A name one character shorter than the stored one is a different name, so the cut is exact
    // and not a prefix match.
    EXPECT_EQ(-1, findMaterialIndex(scene, std::string(kNameSize - 2, 'n').c_str()));
    freeScene(scene);
}

TEST(SceneNames, NullNameIsRefused)
{
    Scene3D* scene = newScene();
    // A null name or a null scene is refused, and nothing is added to the list.
    EXPECT_EQ(nullptr, findOrCreateMaterial(nullptr, scene));
    EXPECT_EQ(nullptr, scene->materials);
    EXPECT_EQ(-1, findMaterialIndex(scene, nullptr));
    EXPECT_EQ(nullptr, findOrCreateMaterial("x", nullptr));
    freeScene(scene);
}

TEST(SceneNames, MapPathThatDoesNotFitIsRefused)
{
    Material3D* m = newMaterial();
    const std::string fits(kPathSize - 1, 'p');
    // A path of kPathSize - 1 characters plus its terminator exactly fills the slot.
    EXPECT_TRUE(storeMapPath(&m->maps[0], fits.c_str()));
    EXPECT_EQ(fits, m->maps[0].path);

    // A path that does not fit leaves what the slot held.
    EXPECT_FALSE(storeMapPath(&m->maps[0], std::string(kPathSize, 'q').c_str()));
    EXPECT_EQ(fits, m->maps[0].path);

    EXPECT_TRUE(storeMapPath(&m->maps[1], "tex/wood.png"));
    EXPECT_STREQ("tex/wood.png", m->maps[1].path);
    freeBlock(m);
}

}  // namespace
