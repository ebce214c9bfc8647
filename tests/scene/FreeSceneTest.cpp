#include "FreeScene.h"
#include "MeshArrays.h"
#include "SceneFixtures.h"

#include <gtest/gtest.h>

// Every block these tests build is reachable from the scene; the leak
// checker of the sanitizer build fails the run when freeScene misses one.

namespace {

KeyTrack3D* trackWithKeys(int32_t keys)
{
    KeyTrack3D* track = newKeyTrack(keys, 0);
    storeName(track->name, "track");
    return track;
}

Mesh3D* fullMesh(int32_t faces)
{
    Mesh3D* mesh = newMesh();
    int32_t vertexHint = 8, normalHint = 8, uvHint = 8, faceHint = 8;
    for (int32_t i = 0; i < 3 * faces; ++i) {
        EXPECT_TRUE(addVertex(mesh, vertexHint, i, 0, 0));
        EXPECT_TRUE(addNormal(mesh, normalHint, 0, 0, 1));
        EXPECT_TRUE(addUV(mesh, uvHint, 0, 1));
    }
    for (int32_t i = 0; i < faces; ++i)
        EXPECT_TRUE(addFace(mesh, faceHint, makeFace(3, 3 * i)));
    // The arrays no reader fills, to see that they go too.
    addLineArrays(mesh);
    return mesh;
}

TEST(FreeScene, NullDoesNothing)
{
    freeScene(nullptr);
}

TEST(FreeScene, EmptySceneReleasesOnlyItself)
{
    Scene3D* scene = newScene();
    ASSERT_NE(nullptr, scene);
    freeScene(scene);
}

TEST(FreeScene, FullyPopulatedSceneIsReleasedWhole)
{
    Scene3D* scene = newScene();
    appendToList(scene->meshes, fullMesh(20));
    appendToList(scene->meshes, fullMesh(1));
    for (const char* name : {"a", "b", "c"})
        ASSERT_NE(nullptr, findOrCreateMaterial(name, scene));
    for (int i = 0; i < 2; ++i) {
        appendToList(scene->lights, newLight());
        appendToList(scene->cameras, newCamera());
    }
    for (int i = 0; i < 2; ++i) {
        Instance3D* instance = newInstance();
        KeyTrack3D** lists[] = {&instance->positionTracks, &instance->rotationTracks,
                                &instance->scaleTracks,    &instance->colorTracks,
                                &instance->fovTracks,      &instance->hotspotTracks,
                                &instance->falloffTracks,  &instance->rollTracks,
                                &instance->hideTracks,     &instance->morphTracks};
        for (KeyTrack3D** list : lists)
            appendToList(*list, trackWithKeys(2));
        // A position list of three tracks, each with its own keys.
        appendToList(instance->positionTracks, trackWithKeys(1));
        appendToList(instance->positionTracks, trackWithKeys(5));
        appendToList(scene->instances, instance);
    }
    freeScene(scene);
}

// Lights, cameras, each mesh's arrays then the meshes, each instance's track lists (each track's
// keys, then that track) then the instances, the materials, and the scene last.
TEST(FreeScene, ReleasesInTheOrderOfItsSteps)
{
    Scene3D* scene = newScene();
    Light3D* light = newLight();
    appendToList(scene->lights, light);
    Camera3D* camera = newCamera();
    appendToList(scene->cameras, camera);
    Mesh3D* mesh = fullMesh(2);
    appendToList(scene->meshes, mesh);
    Instance3D* instance = newInstance();
    // Released in this list order, which is not the order of the record's fields.
    KeyTrack3D** lists[] = {&instance->positionTracks, &instance->rotationTracks, &instance->scaleTracks,
                            &instance->rollTracks,     &instance->fovTracks,      &instance->hotspotTracks,
                            &instance->colorTracks,    &instance->falloffTracks,  &instance->hideTracks,
                            &instance->morphTracks};
    for (KeyTrack3D** list : lists)
        appendToList(*list, trackWithKeys(1));
    appendToList(instance->positionTracks, trackWithKeys(3));
    appendToList(scene->instances, instance);
    Material3D* first = findOrCreateMaterial("a", scene);
    Material3D* second = findOrCreateMaterial("b", scene);

    std::vector<void*> expected = {light, camera, mesh->vertices, mesh->normals};
    for (int32_t f = 0; f < mesh->faceCount; ++f) {
        const Face3D& face = mesh->faces[f];
        expected.insert(expected.end(), {face.vertexIndices, face.normalIndices, face.uvIndices, face.auxIndices});
    }
    expected.insert(expected.end(), {mesh->faces, mesh->uvs, mesh->vnvl, mesh->lncl, mesh->lnfl, mesh->lnmt, mesh});
    for (KeyTrack3D** list : lists)
        for (KeyTrack3D* track = *list; track; track = track->next)
            expected.insert(expected.end(), {track->keys, track});
    expected.insert(expected.end(), {instance, first, second, scene});

    FreedBlocks freed;
    freeScene(scene);
    EXPECT_EQ(freed.blocks(), expected);
}

TEST(FreeScene, HalfBuiltScenesAreReleased)
{
    // A mesh whose arrays were never allocated.
    Scene3D* scene = newScene();
    appendToList(scene->meshes, newMesh());
    freeScene(scene);

    // A load stopped half-way: faces but no normals or texture coordinates,
    // a face of zero corners, and an array whose growth was refused.
    scene = newScene();
    Mesh3D* mesh = newMesh();
    appendToList(scene->meshes, mesh);
    int32_t vertexHint = 8, faceHint = 8;
    for (int32_t i = 0; i < 8; ++i)
        ASSERT_TRUE(addVertex(mesh, vertexHint, i, i, i));
    ASSERT_TRUE(addFace(mesh, faceHint, makeFace(3)));
    ASSERT_TRUE(addFace(mesh, faceHint, makeFace(0)));
    injectAllocFailures(0, 2);
    EXPECT_FALSE(addVertex(mesh, vertexHint, 0, 0, 0));
    injectAllocFailures(0, 0);
    ASSERT_NE(nullptr, findOrCreateMaterial("only", scene));
    freeScene(scene);

    // An instance with an empty track and a track without keys.
    scene = newScene();
    Instance3D* instance = newInstance();
    appendToList(instance->hideTracks, newKeyTrack(0, 0));
    appendToList(scene->instances, instance);
    freeScene(scene);
}

}  // namespace
