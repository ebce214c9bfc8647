// Seeds of the descriptor fuzzers: what the scene descriptor writer and the 3D-layer writer make of the
// sample object and of a scene in which every record, list and data block occurs, flattened by the
// stand-in's "to handle".

#include "fuzz/DescriptorInput.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzSeeds.h"

#include "VXO_import/VXOImport.h"
#include "host/descriptor/DescriptorStore.h"
#include "host/descriptor/HandleStore.h"
#include "host/descriptor/HostStrings.h"
#include "scene/FreeScene.h"
#include "scene/Layer3D.h"
#include "scene/MeshArrays.h"
#include "scene/Scene3D.h"
#include "scene/SceneDescriptor.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

static Scene3D* importSample(const std::string& samplePath)
{
    const std::u16string path = QString::fromLocal8Bit(samplePath.c_str()).toStdU16String();
    Scene3D* scene = importVXOFile(path.c_str());
    REQUIRE(scene);
    return scene;
}

template <class Element>
static Element* newArray(int32_t count)
{
    Element* array = static_cast<Element*>(checkedAllocArray(size_t(count), sizeof(Element)));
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

static KeyTrack3D* track(const char* name, int32_t keys)
{
    KeyTrack3D* made = newKeyTrack(keys, 1);
    REQUIRE(made);
    storeName(made->name, name);
    for (int32_t k = 0; k < keys; ++k) {
        KeyFrame3D& key = made->keys[k];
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
static Scene3D* everyRecordScene()
{
    Scene3D* scene = newScene();
    REQUIRE(scene);
    storeName(scene->name, "Every record");

    Light3D* light = newLight();
    storeName(light->name, "Key");
    light->x = 1, light->y = 2, light->z = 3, light->attenuate = true, light->attenuationType = 2;
    appendToList(scene->lights, light);
    Camera3D* camera = newCamera();
    storeName(camera->name, "View");
    camera->z = -5, camera->orthographic = true, camera->aspectRatio = 1.5, camera->zoomFactor = 2;
    appendToList(scene->cameras, camera);

    Mesh3D* mesh = newMesh();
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

    Material3D* plain = findOrCreateMaterial("Plain", scene);
    Material3D* mapped = findOrCreateMaterial("Mapped", scene);
    REQUIRE(plain && mapped);
    plain->twoSided = true;
    storeMapPath(&mapped->maps[0], "colour.png");
    mapped->maps[0].flag = 0;
    storeMapPath(&mapped->maps[2], "bump.png");
    mapped->maps[2].msty = true;

    Instance3D* instance = newInstance();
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

static bool writeSceneSeed(Scene3D* scene, const std::string& path)
{
    HostHandle handle = nullptr;
    REQUIRE(sceneToDescriptor(hostDescriptorSuite(), hostListSuite(), scene, &handle));
    const bool written = writeHandle(handle, path.c_str());
    HandleStore::instance().dispose(handle);
    freeScene(scene);
    return written;
}

namespace {

// Descriptors put together value by value through the stand-in's suites, in shapes the writers never
// make: values of another kind, lists holding numbers where objects belong, blocks that end inside an
// element. Puts take over what is put into a descriptor or list.
class Shapes {
public:
    DescriptorRef object()
    {
        DescriptorRef made = 0;
        REQUIRE(ds->make(&made) == 0 && made);
        return made;
    }
    ListRef list()
    {
        ListRef made = 0;
        REQUIRE(ls->make(&made) == 0 && made);
        return made;
    }
    // A string key's identifier.
    static DescriptorKey key(const char* text) { return KeyIdTable::instance().idOf(text); }

    void integer(DescriptorRef to, DescriptorKey key, int32_t value)
    {
        REQUIRE(ds->putInteger(to, key, value) == 0);
    }
    void number(DescriptorRef to, DescriptorKey key, double value)
    {
        REQUIRE(ds->putFloat(to, key, value) == 0);
    }
    void boolean(DescriptorRef to, DescriptorKey key, bool value)
    {
        REQUIRE(ds->putBoolean(to, key, value) == 0);
    }
    void text(DescriptorRef to, DescriptorKey key, const std::string& value)
    {
        REQUIRE(ds->putString(to, key, value.c_str()) == 0);
    }
    void wide(DescriptorRef to, DescriptorKey key, const std::u16string& value)
    {
        const HostZStringSuite* zs = hostZStringSuite();
        HostString string = nullptr;
        REQUIRE(zs->makeFromUTF16(value.data(), uint32_t(value.size()), &string) == 0 && string);
        REQUIRE(ds->putHostString(to, key, string) == 0);
        zs->release(string);
    }
    template <class Element>
    void block(DescriptorRef to, DescriptorKey key, const std::vector<Element>& elements,
               size_t bytes = SIZE_MAX)
    {
        bytes = std::min(bytes, elements.size() * sizeof(Element));
        REQUIRE(ds->putData(to, key, int32_t(bytes), elements.data()) == 0);
    }
    void put(DescriptorRef to, DescriptorKey key, ListRef list) { REQUIRE(ds->putList(to, key, list) == 0); }
    void put(DescriptorRef to, DescriptorKey key, DescriptorKey classKey, DescriptorRef object)
    {
        REQUIRE(ds->putObject(to, key, classKey, object) == 0);
    }
    void add(ListRef to, DescriptorKey classKey, DescriptorRef object)
    {
        REQUIRE(ls->putObject(to, classKey, object) == 0);
    }
    void add(ListRef to, double value) { REQUIRE(ls->putFloat(to, value) == 0); }
    // A list of the objects, each of class `classKey`, with a number among them after the first.
    ListRef listWithNumber(DescriptorKey classKey, std::initializer_list<DescriptorRef> objects)
    {
        ListRef made = list();
        bool first = true;
        for (DescriptorRef object : objects) {
            add(made, classKey, object);
            if (first)
                add(made, 1.0);
            first = false;
        }
        return made;
    }

    // Flattens the top descriptor into the file and frees it.
    bool save(DescriptorRef top, const std::string& path)
    {
        HostHandle handle = nullptr;
        REQUIRE(ds->toHandle(top, &handle) == 0 && handle);
        REQUIRE(ds->free(top) == 0);
        const bool written = writeHandle(handle, path.c_str());
        HandleStore::instance().dispose(handle);
        return written;
    }

private:
    const HostDescriptorSuite* ds = hostDescriptorSuite();
    const HostListSuite* ls = hostListSuite();
};

}  // namespace

// One mesh object whose faces declare `corners` each, with `indices` corner indices in 'faci'.
static DescriptorRef cornerMesh(Shapes& put, std::initializer_list<int32_t> corners, size_t indices)
{
    DescriptorRef mesh = put.object();
    put.block(mesh, fourCC("verl"), std::vector<double>(9, 0.5));
    std::vector<int32_t> faces;
    for (int32_t count : corners)
        faces.insert(faces.end(), {count, 0, 0, 1, 0, 0, 0, 0, 0});
    put.block(mesh, fourCC("facl"), faces);
    put.block(mesh, fourCC("faci"), std::vector<int32_t>(indices, 1));
    return mesh;
}

// Scene descriptors of shapes the writer never makes: a mesh list holding a number; a mesh with
// blocks that end inside an element, a normal block of another kind, only one of the line blocks, no
// matrix and a face list shorter than one face; a mesh with a face of no corners and a short matrix;
// a material with three map objects and a number; an instance without pivot list, with a matrix of
// another kind and a track that names more keys than its key list holds; names longer than their
// fields. Then a mesh whose 'faci' is short
// and one with a negative corner count, which the reader refuses.
static bool writeOddSceneSeeds(const std::string& folder)
{
    Shapes put;
    DescriptorRef top = put.object();
    put.integer(top, fourCC("GamR"), 1);
    put.text(top, fourCC("GRNm"), std::string(60, 'n'));

    DescriptorRef cut = put.object();
    put.text(cut, fourCC("Nm  "), "Cut");
    put.block(cut, fourCC("verl"), std::vector<double>(3, 1.0), 20);
    put.integer(cut, fourCC("nrml"), 3);
    put.block(cut, fourCC("lnmt"), std::vector<int32_t>{4, 5});
    put.block(cut, fourCC("uvl "), std::vector<double>(5, 0.25), 40);
    put.block(cut, fourCC("facl"), std::vector<int32_t>(9, 3), 30);
    DescriptorRef cornerless = cornerMesh(put, {3, 0}, 12);
    ListRef shortMatrix = put.list();
    for (int i = 0; i < 5; ++i)
        put.add(shortMatrix, 1.0);
    put.add(shortMatrix, fourCC("mapo"), put.object());
    put.put(cornerless, fourCC("Mtrx"), shortMatrix);
    put.put(top, fourCC("mshl"), put.listWithNumber(fourCC("msho"), {cut, cornerless}));

    DescriptorRef material = put.object();
    DescriptorRef longPath = put.object();
    put.text(longPath, fourCC("Nm  "), std::string(300, 'p'));
    put.put(material, fourCC("mapl"), put.listWithNumber(fourCC("mapo"), {put.object(), longPath}));
    put.text(material, fourCC("Nm  "), std::string(90, 'm'));
    put.put(top, fourCC("mtll"), put.listWithNumber(fourCC("mtlo"), {material}));

    DescriptorRef instance = put.object();
    put.integer(instance, fourCC("Mtrx"), 1);
    DescriptorRef track = put.object();
    put.integer(track, fourCC("KeyS"), 5);
    DescriptorRef key = put.object();
    put.number(key, fourCC("KAfn"), 12.5);
    put.put(track, fourCC("KAFL"), put.listWithNumber(fourCC("KAFC"), {key}));
    put.put(instance, fourCC("PosL"), put.listWithNumber(fourCC("acPs"), {track}));
    ListRef rotations = put.list();
    put.add(rotations, 2.0);
    put.put(instance, fourCC("RotL"), rotations);
    put.put(top, fourCC("KeFL"), put.listWithNumber(fourCC("KeCS"), {instance}));
    DescriptorRef light = put.object();
    put.text(light, fourCC("Nm  "), std::string(60, 'l'));
    put.put(top, fourCC("lite"), put.listWithNumber(fourCC("litc"), {light}));
    bool written = put.save(top, folder + "/odd_shapes.kxds");

    const std::pair<const char*, DescriptorRef> refused[] = {
        {"/short_corners.kxds", cornerMesh(put, {4}, 12)},
        {"/negative_corners.kxds", cornerMesh(put, {3, -2}, 12)},
    };
    for (const auto& [name, mesh] : refused) {
        DescriptorRef refusedTop = put.object();
        ListRef meshes = put.list();
        put.add(meshes, fourCC("msho"), mesh);
        put.put(refusedTop, fourCC("mshl"), meshes);
        written = put.save(refusedTop, folder + name) && written;
    }
    return written;
}

bool writeSceneDescriptorSeeds(const std::string& folder, const std::string& samplePath)
{
    bool written = writeSceneSeed(importSample(samplePath), folder + "/sample.kxds");
    written = writeSceneSeed(everyRecordScene(), folder + "/every_record.kxds") && written;
    written = writeOddSceneSeeds(folder) && written;
    requireStandInEmpty();
    return written;
}

// A UTF-16 text in a block the record owns, of at least `size` units.
static char16_t* ownedText(const std::u16string& text, size_t size = 0)
{
    size = std::max(size, text.size() + 1);
    char16_t* block = newArray<char16_t>(int32_t(size));
    std::copy(text.begin(), text.end(), block);
    return block;
}

// A layer holding `scene` (or none), with two saved states, the second named, and two textures.
static bool writeLayerSeed(Scene3D* scene, const std::string& path)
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
        record.stateNames = newArray<char16_t*>(2);
        record.states = newArray<State3D>(2);
        record.stateNames[0] = ownedText(u"", kStateNameSize);
        record.stateNames[1] = ownedText(u"Front", kStateNameSize);
        record.states[0] = record.states[1] = record.currentState;
        record.states[1].orthographic = true;
        record.states[1].crossSection.enabled = true;
        record.states[1].crossSection.alignment = -1;
        record.textureCount = 2;
        record.textureNames = newArray<char16_t*>(2);
        record.texturePaths = newArray<char16_t*>(2);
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

// A state object with the field of view and cross-section alignment given, the flag "key3DOrthographic"
// as a boolean and, when `name` is given, that name.
static DescriptorRef oddState(Shapes& put, double fieldOfView, int32_t alignment, const std::u16string* name)
{
    DescriptorRef state = put.object();
    if (name)
        put.wide(state, Shapes::key("key3DStateName"), *name);
    put.number(state, Shapes::key("key3DCurrentFOV"), fieldOfView);
    put.boolean(state, Shapes::key("key3DOrthographic"), true);
    DescriptorRef section = put.object();
    put.integer(section, Shapes::key("key3DCrossSectionAlignment"), alignment);
    put.put(state, Shapes::key("key3DCrossSection"), Shapes::key("key3DCrossSection"), section);
    return state;
}

// A 3D-layer descriptor of shapes the writer never makes: an origin with one value, a size with a
// value of another kind, the texture functions, a file name of another kind, a document size with one
// value; state and texture lists holding a number, a state name longer than its buffer, a field of
// view too large to turn into degrees, an alignment beyond 16 bits, a texture without texts and one
// whose visible flag is an integer; and a nested scene that is an empty object.
static bool writeOddLayerSeed(const std::string& path)
{
    Shapes put;
    auto key = Shapes::key;
    DescriptorRef top = put.object();
    DescriptorRef origin = put.object();
    put.integer(origin, fourCC("Hrzn"), 5);
    put.put(top, key("origin"), key("origin"), origin);
    DescriptorRef size = put.object();
    put.number(size, fourCC("Vrtc"), 10.0);
    put.put(top, fourCC("Sz  "), fourCC("Sz  "), size);
    put.integer(top, key("key3DTextureFunction"), -1);
    put.integer(top, key("key3DTextureSizeFunction"), 2);

    DescriptorRef frame = put.object();
    put.integer(frame, key("key3DFileName"), 1);
    DescriptorRef document = put.object();
    put.integer(document, key("width"), 640);
    put.put(frame, key("documentSize"), key("documentSize"), document);
    const std::u16string longName(600, u'n');
    const DescriptorKey stateClass = key("key3DState");
    put.put(frame, key("key3DStateList"),
            put.listWithNumber(stateClass,
                               {oddState(put, 1e308, 65537, &longName), oddState(put, 0.5, -1, nullptr)}));
    DescriptorRef flagged = put.object();
    put.integer(flagged, key("key3DTextureVisible"), 0);
    put.wide(flagged, key("key3DTexturePath"), u"");
    put.put(frame, key("key3DTextureList"),
            put.listWithNumber(key("key3DTextureObject"), {put.object(), flagged}));
    put.put(frame, key("key3DState"), stateClass, oddState(put, -1e308, 0, nullptr));
    put.put(frame, key("key3DScene"), key("key3DScene"), put.object());
    put.put(top, key("frameReader"), key("FrameReader"), frame);
    return put.save(top, path);
}

bool writeLayer3DSeeds(const std::string& folder, const std::string& samplePath)
{
    bool written = writeLayerSeed(importSample(samplePath), folder + "/sample.kxds");
    written = writeLayerSeed(everyRecordScene(), folder + "/every_record.kxds") && written;
    written = writeLayerSeed(nullptr, folder + "/new_layer.kxds") && written;
    written = writeOddLayerSeed(folder + "/odd_shapes.kxds") && written;
    requireStandInEmpty();
    return written;
}
