// Seeds of the descriptor fuzzers: what the scene descriptor writer and the 3D-layer writer make of the
// sample object and of a scene in which every record, list and data block occurs, flattened by the
// stand-in's "to handle".

#include "DescriptorInput.h"
#include "FuzzChecks.h"
#include "FuzzSeeds.h"

#include "FreeScene.h"
#include "Layer3D.h"
#include "MeshArrays.h"
#include "Scene3D.h"
#include "SceneDescriptor.h"
#include "VXOImport.h"
#include "host/descriptor/DescriptorStore.h"
#include "host/descriptor/HandleStore.h"
#include "host/descriptor/HostStrings.h"

#include <QString>

#include <algorithm>
#include <cstring>

static Scene3D *importSample(const std::string &samplePath)
{
    const std::u16string path = QString::fromLocal8Bit(samplePath.c_str()).toStdU16String();
    Scene3D *scene = importVXOFile(path.c_str());
    REQUIRE(scene);
    return scene;
}

template <class Element>
static Element *newArray(int32_t count)
{
    Element *array = static_cast<Element *>(checkedAllocArray(size_t(count), sizeof(Element)));
    REQUIRE(array);
    std::memset(array, 0, size_t(count) * sizeof(Element));
    return array;
}

// A face of three corners with every index array filled.
static Face3D triangle(int32_t first, int32_t materialIndex)
{
    Face3D face{};
    face.cornerCount = 3;
    face.tag1 = 1;
    face.materialIndex = materialIndex;
    face.vertexIndices = newArray<int32_t>(3);
    face.normalIndices = newArray<int32_t>(3);
    face.uvIndices = newArray<int32_t>(3);
    face.auxIndices = newArray<int32_t>(3);
    for (int32_t c = 0; c < 3; ++c) {
        face.vertexIndices[c] = first + c;
        face.normalIndices[c] = c;
        face.uvIndices[c] = c;
        face.auxIndices[c] = c;
    }
    return face;
}

static KeyTrack3D *track(const char *name, int32_t keys)
{
    KeyTrack3D *made = newKeyTrack(keys, 1);
    REQUIRE(made);
    storeName(made->name, name);
    for (int32_t k = 0; k < keys; ++k) {
        KeyFrame3D &key = made->keys[k];
        key.frame = k * 10.0;
        key.frameFlags = k;
        key.tension = 0.5;
        key.value = 1.0 + k;
        key.vectorX = 1, key.vectorY = 2, key.vectorZ = 3;
        key.useQuaternion = k % 2 == 1;
        key.quatW = 1;
    }
    return made;
}

// A scene with a light, a camera, a mesh holding every data block (the line blocks among them), two
// materials with maps and an instance with a track in each of its ten lists.
static Scene3D *everyRecordScene()
{
    Scene3D *scene = newScene();
    REQUIRE(scene);
    storeName(scene->name, "Every record");

    Light3D *light = newLight();
    storeName(light->name, "Key");
    light->x = 1, light->y = 2, light->z = 3, light->attenuate = true, light->attenuationType = 2;
    appendToList(scene->lights, light);
    Camera3D *camera = newCamera();
    storeName(camera->name, "View");
    camera->z = -5, camera->orthographic = true, camera->aspectRatio = 1.5, camera->zoomFactor = 2;
    appendToList(scene->cameras, camera);

    Mesh3D *mesh = newMesh();
    storeName(mesh->name, "Lines");
    appendToList(scene->meshes, mesh);
    int32_t vertexHint = 8, normalHint = 8, uvHint = 8, faceHint = 8;
    for (int32_t i = 0; i < 4; ++i) {
        REQUIRE(addVertex(mesh, vertexHint, i, i * 2, i * 3));
        REQUIRE(addNormal(mesh, normalHint, 0, 0, 1));
        REQUIRE(addUV(mesh, uvHint, i * 0.25, 1 - i * 0.25));
    }
    REQUIRE(addFace(mesh, faceHint, triangle(0, 0)));
    REQUIRE(addFace(mesh, faceHint, triangle(1, 1)));
    mesh->lineCount = 2;
    mesh->lncl = newArray<Vector3D>(2);
    mesh->lnfl = newArray<Vector3D>(2);
    mesh->lnmt = newArray<int32_t>(2);
    mesh->lncl[1] = {1, 1, 1};
    mesh->lnfl[0] = {0, 1, 0};
    mesh->lnmt[1] = 1;
    mesh->vnvlCount = 1;
    mesh->vnvl = newArray<Vector3D>(1);
    mesh->vnvl[0] = {0.5, 0.5, 0.5};
    mesh->hmat = true;
    mesh->matrix[0] = mesh->matrix[5] = mesh->matrix[10] = mesh->matrix[15] = 1;

    Material3D *plain = findOrCreateMaterial("Plain", scene);
    Material3D *mapped = findOrCreateMaterial("Mapped", scene);
    REQUIRE(plain && mapped);
    plain->twoSided = true;
    storeMapPath(&mapped->maps[0], "colour.png");
    mapped->maps[0].flag = 0;
    storeMapPath(&mapped->maps[2], "bump.png");
    mapped->maps[2].msty = true;

    Instance3D *instance = newInstance();
    storeName(instance->name, "Lines");
    storeName(instance->instanceName, "Lines-1");
    instance->pivotX = 1, instance->lcMt = true, instance->rgBl = true;
    appendToList(scene->instances, instance);
    appendToList(instance->positionTracks, track("Position", 2));
    appendToList(instance->scaleTracks, track("Scale", 1));
    appendToList(instance->rotationTracks, track("Rotation", 2));
    appendToList(instance->fovTracks, track("FOV", 1));
    appendToList(instance->rollTracks, track("Roll", 1));
    appendToList(instance->colorTracks, track("Colour", 1));
    appendToList(instance->hotspotTracks, track("Hotspot", 1));
    appendToList(instance->falloffTracks, track("Falloff", 1));
    appendToList(instance->hideTracks, track("Hide", 0));
    appendToList(instance->morphTracks, track("Morph", 1));
    return scene;
}

static bool writeSceneSeed(Scene3D *scene, const std::string &path)
{
    HostHandle handle = nullptr;
    REQUIRE(sceneToDescriptor(hostDescriptorSuite(), hostListSuite(), scene, &handle));
    const bool written = writeHandle(handle, path.c_str());
    HandleStore::instance().dispose(handle);
    freeScene(scene);
    return written;
}

bool writeSceneDescriptorSeeds(const std::string &folder, const std::string &samplePath)
{
    bool written = writeSceneSeed(importSample(samplePath), folder + "/sample.kxds");
    written = writeSceneSeed(everyRecordScene(), folder + "/every_record.kxds") && written;
    requireStandInEmpty();
    return written;
}

// A UTF-16 text in a block the record owns, of at least `size` units.
static char16_t *ownedText(const std::u16string &text, size_t size = 0)
{
    size = std::max(size, text.size() + 1);
    char16_t *block = newArray<char16_t>(int32_t(size));
    std::copy(text.begin(), text.end(), block);
    return block;
}

// A layer holding `scene` (or none), with two saved states, the second named, and two textures.
static bool writeLayerSeed(Scene3D *scene, const std::string &path)
{
    const DescriptorSuites suites = standInSuites();
    Layer3DInfo record;
    initLayer3DInfo(&record, Layer3DSize{600, 800});
    record.scene = scene;
    if (scene) {
        record.fileName = ownedText(u"object.vxo");
        record.originHorizontal = 10;
        record.offsetWidth = 3;
        record.stateCount = 2;
        record.stateNames = newArray<char16_t *>(2);
        record.states = newArray<State3D>(2);
        record.stateNames[0] = ownedText(u"", kStateNameSize);
        record.stateNames[1] = ownedText(u"Front", kStateNameSize);
        record.states[0] = record.states[1] = record.currentState;
        record.states[1].orthographic = true;
        record.states[1].crossSection.enabled = true;
        record.states[1].crossSection.alignment = -1;
        record.textureCount = 2;
        record.textureNames = newArray<char16_t *>(2);
        record.texturePaths = newArray<char16_t *>(2);
        record.textureTypes = newArray<int32_t>(2);
        record.textureVisible = newArray<bool>(2);
        record.textureNames[0] = ownedText(u"colour");
        record.texturePaths[0] = ownedText(u"colour.png");
        record.textureTypes[1] = 2;
        record.textureVisible[1] = true;
    }
    DescriptorRef descriptor = 0;
    REQUIRE(suites.descriptorSuite->make(&descriptor) == 0 && descriptor);
    REQUIRE(writeLayer3DInfo(&suites, descriptor, &record) == 0);
    // Read, never written: put beside what the writer puts.
    if (scene) {
        const DescriptorKey keys[] = {KeyIdTable::instance().idOf("key3DTextureFunction"),
                                      KeyIdTable::instance().idOf("key3DTextureSizeFunction")};
        for (DescriptorKey key : keys)
            REQUIRE(suites.descriptorSuite->putInteger(descriptor, key, 7) == 0);
    }
    HostHandle handle = nullptr;
    REQUIRE(suites.descriptorSuite->toHandle(descriptor, &handle) == 0 && handle);
    suites.descriptorSuite->free(descriptor);
    const bool written = writeHandle(handle, path.c_str());
    HandleStore::instance().dispose(handle);
    freeLayer3DInfo(&record);
    return written;
}

bool writeLayer3DSeeds(const std::string &folder, const std::string &samplePath)
{
    bool written = writeLayerSeed(importSample(samplePath), folder + "/sample.kxds");
    written = writeLayerSeed(everyRecordScene(), folder + "/every_record.kxds") && written;
    written = writeLayerSeed(nullptr, folder + "/new_layer.kxds") && written;
    requireStandInEmpty();
    return written;
}
