/*
 * Tests descriptorToScene, which turns a flattened descriptor handle into a newly allocated
 * Scene3D, and descriptorToTrack, which fills one key track from a descriptor. The fixture either
 * builds a `written` scene and sends it through sceneToDescriptor and back, or assembles
 * descriptors by hand from four-character keys, flattens them into a handle and reads that into
 * `read`. Each read is followed by a check that no descriptor or list the reader obtained is still
 * live. Failure tests inject allocation failures or a make budget. They require that a failed read
 * leaves the out pointer as it was and releases everything.
 */
#include "tests/descriptor/DescriptorTestSupport.h"

#include "scene/FreeScene.h"
#include "scene/MeshArrays.h"
#include "scene/Scene3D.h"
#include "scene/SceneDescriptor.h"
#include "scene/SceneFromDescriptor.h"
#include "tests/scene/SceneFixtures.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The key of a four-character code given at run time.
DescriptorKey keyOf(const char* code)
{
    // The first character goes to the highest byte, so "abcd" becomes 0x61626364; the uint8_t
    // casts keep a byte above 0x7F from sign-extending into the upper bits.
    return (DescriptorKey(uint8_t(code[0])) << 24) | (DescriptorKey(uint8_t(code[1])) << 16) |
           (DescriptorKey(uint8_t(code[2])) << 8) | DescriptorKey(uint8_t(code[3]));
}

// `written` is made fresh for each test and `read` holds whatever the reader produced; TearDown
// frees both, so a test that reads more than once frees `read` and sets it to null between reads.
struct SceneReaderTest : StandInTest {
    Scene3D* written = nullptr;
    Scene3D* read = nullptr;

    void SetUp() override
    {
        StandInTest::SetUp();
        written = newScene();
        ASSERT_NE(written, nullptr);
    }
    void TearDown() override
    {
        // Injection is switched off first so that a test which stopped between injecting and
        // resetting carries no pending failure into the frees and the base teardown.
        injectAllocFailures(0, 0);
        freeScene(written);
        freeScene(read);
        StandInTest::TearDown();
    }

    // Descriptor building through the suites, as a host would hand one over.
    DescriptorRef object()
    {
        // EXPECT is used rather than ASSERT because gtest's ASSERT can only return from a void
        // function; on failure the returned handle stays 0.
        DescriptorRef made = 0;
        EXPECT_EQ(ds->make(&made), 0);
        return made;
    }
    ListRef list()
    {
        ListRef made = 0;
        EXPECT_EQ(ls->make(&made), 0);
        return made;
    }
    void putInt(DescriptorRef d, const char* key, int32_t value)
    {
        EXPECT_EQ(ds->putInteger(d, keyOf(key), value), 0);
    }
    void putFloat(DescriptorRef d, const char* key, double value)
    {
        EXPECT_EQ(ds->putFloat(d, keyOf(key), value), 0);
    }
    void putText(DescriptorRef d, const char* key, const std::string& text)
    {
        EXPECT_EQ(ds->putString(d, keyOf(key), text.c_str()), 0);
    }
    void putBool(DescriptorRef d, const char* key, bool value)
    {
        EXPECT_EQ(ds->putBoolean(d, keyOf(key), value), 0);
    }
    void putData(DescriptorRef d, const char* key, const void* bytes, int32_t length)
    {
        // The host call takes the length before the bytes, the reverse of this helper's order.
        EXPECT_EQ(ds->putData(d, keyOf(key), length, bytes), 0);
    }
    template <class T>
    void putWords(DescriptorRef d, const char* key, const std::vector<T>& words)
    {
        // The byte length is element count times element size, so nine doubles give 72 bytes.
        putData(d, key, words.data(), int32_t(words.size() * sizeof(T)));
    }
    void putList(DescriptorRef d, const char* key, ListRef l) { EXPECT_EQ(ds->putList(d, keyOf(key), l), 0); }
    void append(ListRef l, const char* classKey, DescriptorRef element)
    {
        EXPECT_EQ(ls->putObject(l, keyOf(classKey), element), 0);
    }
    // A top descriptor holding one list under `key` with the given elements of `classKey`.
    DescriptorRef topWith(const char* key, const char* classKey, std::vector<DescriptorRef> elements)
    {
        DescriptorRef top = object();
        ListRef l = list();
        for (DescriptorRef e : elements)
            append(l, classKey, e);
        putList(top, key, l);
        return top;
    }
    // Flattens and frees the descriptor: the handle the reader is given.
    HostHandle flatten(DescriptorRef top)
    {
        HostHandle handle = nullptr;
        EXPECT_EQ(ds->toHandle(top, &handle), 0);
        // After this only the flat handle remains, so the leak check after a read counts nothing
        // the test itself still holds.
        ds->free(top);
        return handle;
    }

    // Reads the handle into `read`; the handle is disposed of and the host must hold nothing else.
    bool readBack(HostHandle handle)
    {
        // The handle is disposed of whatever the result, before the check, so anything still live
        // is what the reader kept.
        bool ok = descriptorToScene(ds, ls, handle, &read);
        handles.dispose(handle);
        EXPECT_TRUE(nothingLive()) << "the reader frees every descriptor and list it obtained";
        return ok;
    }
    bool readTop(DescriptorRef top) { return readBack(flatten(top)); }

    // The written scene through sceneToDescriptor and back.
    void roundTrip()
    {
        HostHandle handle = nullptr;
        ASSERT_TRUE(sceneToDescriptor(ds, ls, written, &handle));
        ASSERT_TRUE(readBack(handle));
        ASSERT_NE(read, nullptr);
    }

    // A mesh of the written scene with `vertexCount` vertices and faces of the given corner
    // counts; normal, UV and auxiliary indices are set apart so their order shows.
    Mesh3D* addMesh(int32_t vertexCount, std::initializer_list<int32_t> faceCorners)
    {
        // The mesh joins `written` at once, so TearDown frees it even if a later check fails.
        Mesh3D* mesh = newMesh();
        appendToList(written->meshes, mesh);
        int32_t hint = 8, faceHint = 8;
        for (int32_t v = 0; v < vertexCount; ++v)
            EXPECT_TRUE(addVertex(mesh, hint, v, v + 0.5, -v));
        int32_t first = 0;
        for (int32_t n : faceCorners) {
            // OneTriangleReadsBack relies on this face having vertex indices first to first + n -
            // 1 and material index 1.
            Face3D face = makeFace(n, first, 1);
            for (int32_t c = 0; c < n; ++c) {
                // With corners {4, 3} the first face gets normal indices 100 to 103, and the
                // second, starting at first = 4, gets 104 to 106.
                face.normalIndices[c] = 100 + first + c;
                face.uvIndices[c] = 200 + first + c;
                face.auxIndices[c] = 300 + first + c;
            }
            face.spare = 0;
            EXPECT_TRUE(addFace(mesh, faceHint, face));
            // first advances by the corner count, so faces take consecutive vertex-index ranges.
            first += n;
        }
        return mesh;
    }
};

template <class Record>
int countOf(const Record* head)
{
    // A null head counts as an empty list, giving 0.
    int n = 0;
    for (; head; head = head->next)
        ++n;
    return n;
}

void expectSameBlock(const void* expected, const void* actual, size_t bytes)
{
    // Both pointers must be present before memcmp; a failed ASSERT leaves only this helper, and
    // the caller's remaining checks still run.
    ASSERT_TRUE(expected && actual);
    EXPECT_EQ(0, std::memcmp(expected, actual, bytes));
}

void expectSameMesh(const Mesh3D& w, const Mesh3D& r)
{
    EXPECT_STREQ(w.name, r.name);
    // Counts are asserted equal first, so each block compare below takes its length from a count
    // both meshes share; blocks are compared only for nonzero counts, since an empty array can be
    // null.
    ASSERT_EQ(w.vertexCount, r.vertexCount);
    ASSERT_EQ(w.normalCount, r.normalCount);
    ASSERT_EQ(w.uvCount, r.uvCount);
    ASSERT_EQ(w.lineCount, r.lineCount);
    ASSERT_EQ(w.vnvlCount, r.vnvlCount);
    ASSERT_EQ(w.faceCount, r.faceCount);
    if (w.vertexCount)
        expectSameBlock(w.vertices, r.vertices, sizeof(Vector3D) * size_t(w.vertexCount));
    if (w.normalCount)
        expectSameBlock(w.normals, r.normals, sizeof(Vector3D) * size_t(w.normalCount));
    if (w.uvCount)
        expectSameBlock(w.uvs, r.uvs, sizeof(TexCoord2D) * size_t(w.uvCount));
    if (w.vnvlCount)
        expectSameBlock(w.vnvl, r.vnvl, sizeof(Vector3D) * size_t(w.vnvlCount));
    if (w.lineCount) {
        // All three line arrays take their length from lineCount.
        expectSameBlock(w.lncl, r.lncl, sizeof(Vector3D) * size_t(w.lineCount));
        expectSameBlock(w.lnfl, r.lnfl, sizeof(Vector3D) * size_t(w.lineCount));
        expectSameBlock(w.lnmt, r.lnmt, sizeof(int32_t) * size_t(w.lineCount));
    }
    for (int32_t f = 0; f < w.faceCount; ++f) {
        const Face3D& a = w.faces[f];
        const Face3D& b = r.faces[f];
        EXPECT_EQ(a.cornerCount, b.cornerCount);
        EXPECT_EQ(a.tag0, b.tag0);
        EXPECT_EQ(a.tag1, b.tag1);
        EXPECT_EQ(a.materialIndex, b.materialIndex);
        for (int32_t c = 0; c < a.cornerCount; ++c) {
            EXPECT_EQ(a.vertexIndices[c], b.vertexIndices[c]);
            EXPECT_EQ(a.normalIndices[c], b.normalIndices[c]);
            EXPECT_EQ(a.uvIndices[c], b.uvIndices[c]);
            EXPECT_EQ(a.auxIndices[c], b.auxIndices[c]);
        }
    }
    // The transform is compared byte for byte, so any bit difference fails, even the sign of a
    // zero.
    EXPECT_EQ(0, std::memcmp(w.matrix, r.matrix, sizeof w.matrix));
    EXPECT_EQ(w.flag, r.flag);
    EXPECT_EQ(w.hidden, r.hidden);
    EXPECT_EQ(w.shadow, r.shadow);
    EXPECT_EQ(w.hmat, r.hmat);
    EXPECT_EQ(w.hsmt, r.hsmt);
}

void expectSameTrack(const KeyTrack3D& w, const KeyTrack3D& r)
{
    EXPECT_STREQ(w.name, r.name);
    EXPECT_EQ(w.flag, r.flag);
    ASSERT_EQ(w.keyCount, r.keyCount);
    // Doubles are compared exactly: values must come back unchanged, not merely close.
    for (int32_t i = 0; i < w.keyCount; ++i) {
        const KeyFrame3D& a = w.keys[i];
        const KeyFrame3D& b = r.keys[i];
        EXPECT_EQ(a.frame, b.frame);
        EXPECT_EQ(a.frameFlags, b.frameFlags);
        EXPECT_EQ(a.tension, b.tension);
        EXPECT_EQ(a.continuity, b.continuity);
        EXPECT_EQ(a.bias, b.bias);
        EXPECT_EQ(a.easeTo, b.easeTo);
        EXPECT_EQ(a.easeFrom, b.easeFrom);
        EXPECT_EQ(a.roll, b.roll);
        EXPECT_EQ(a.value, b.value);
        EXPECT_EQ(a.vectorX, b.vectorX);
        EXPECT_EQ(a.vectorY, b.vectorY);
        EXPECT_EQ(a.vectorZ, b.vectorZ);
        EXPECT_EQ(a.useQuaternion, b.useQuaternion);
        EXPECT_EQ(a.quatW, b.quatW);
        EXPECT_EQ(a.quatX, b.quatX);
        EXPECT_EQ(a.quatY, b.quatY);
        EXPECT_EQ(a.quatZ, b.quatZ);
    }
}

void expectSameTracks(const KeyTrack3D* w, const KeyTrack3D* r)
{
    // Equal lengths are asserted first, so the lockstep walk below never follows a null `r`.
    ASSERT_EQ(countOf(w), countOf(r));
    for (; w; w = w->next, r = r->next)
        expectSameTrack(*w, *r);
}

TEST_F(SceneReaderTest, OneTriangleReadsBack)
{
    addMesh(3, {3});
    ASSERT_NE(findOrCreateMaterial("grey", written), nullptr);
    roundTrip();

    EXPECT_EQ(nullptr, read->lights);
    EXPECT_EQ(nullptr, read->cameras);
    EXPECT_EQ(nullptr, read->instances);
    ASSERT_EQ(1, countOf(read->meshes));
    const Mesh3D& mesh = *read->meshes;
    EXPECT_EQ(3, mesh.vertexCount);
    ASSERT_EQ(1, mesh.faceCount);
    const Face3D& face = mesh.faces[0];
    ASSERT_EQ(3, face.cornerCount);
    for (int32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(c, face.vertexIndices[c]);
        EXPECT_EQ(100 + c, face.normalIndices[c]);
        EXPECT_EQ(200 + c, face.uvIndices[c]);
        EXPECT_EQ(300 + c, face.auxIndices[c]);
    }
    EXPECT_EQ(1, face.materialIndex);
    // The faces carry normal and UV indices, yet the read mesh has no normal or UV arrays: the
    // indices are kept as given and no arrays are made for them.
    EXPECT_EQ(0, mesh.normalCount);
    EXPECT_EQ(nullptr, mesh.normals);
    EXPECT_EQ(0, mesh.uvCount);
    expectSameMesh(*written->meshes, mesh);
    ASSERT_EQ(1, countOf(read->materials));
    EXPECT_STREQ("grey", read->materials->name);
}

TEST_F(SceneReaderTest, WholeSceneRoundTrip)
{
    written->ambientRed = 0.25;
    written->units = 2.5;
    written->animationStart = 3;
    written->animationFrame = 17;
    written->framesPerSecond = 24.0;
    std::strcpy(written->name, "stage");

    Light3D* light = newLight();
    std::strcpy(light->name, "key");
    light->x = 1.5;
    light->targetZ = -4;
    light->red = 0.75;
    light->shadow = 2;
    light->attenuate = true;
    light->attenuationType = 3;
    light->attenuationC = 0.125;
    light->innerRadius = 9;
    appendToList(written->lights, light);
    // A second light with nothing but its allocator defaults.
    appendToList(written->lights, newLight());

    Camera3D* camera = newCamera();
    std::strcpy(camera->name, "cam");
    camera->y = -2;
    camera->bank = 0.5;
    camera->orthographic = true;
    camera->aspectRatio = 1.75;
    camera->zoomFactor = 3;
    appendToList(written->cameras, camera);

    Mesh3D* first = addMesh(5, {4, 3});
    std::strcpy(first->name, "body");
    first->matrix[13] = 7.5;
    first->flag = 4;
    first->hidden = 1;
    first->shadow = 0;
    first->hmat = true;
    first->hsmt = true;
    int32_t hint = 8;
    ASSERT_TRUE(addNormal(first, hint, 0, 1, 0));
    hint = 8;
    ASSERT_TRUE(addUV(first, hint, 0.25, 0.75));
    ASSERT_TRUE(addUV(first, hint, 1, 0));
    first->lineCount = 2;
    // The line arrays are allocated by hand to the same lineCount of 2, and the vnvl block
    // likewise below.
    first->lncl = static_cast<Vector3D*>(checkedAllocArray(2, sizeof(Vector3D)));
    first->lnfl = static_cast<Vector3D*>(checkedAllocArray(2, sizeof(Vector3D)));
    first->lnmt = static_cast<int32_t*>(checkedAllocArray(2, sizeof(int32_t)));
    for (int i = 0; i < 2; ++i) {
        first->lncl[i] = Vector3D{double(i), 2.0, 3.0};
        first->lnfl[i] = Vector3D{-1.0, double(i), 0.5};
        first->lnmt[i] = 40 + i;
    }
    first->vnvlCount = 1;
    first->vnvl = static_cast<Vector3D*>(checkedAllocArray(1, sizeof(Vector3D)));
    first->vnvl[0] = Vector3D{8, 9, 10};
    // A second mesh checks that meshes come back in list order.
    addMesh(3, {3});

    Material3D* material = findOrCreateMaterial("paint", written);
    material->diffuseGreen = 0.5;
    material->shininess2 = 0.75;
    material->selfIllumination = 1;
    material->twoSided = true;
    material->decal = true;
    material->wireframeSize = 2;
    ASSERT_TRUE(storeMapPath(&material->maps[0], "textures/paint.png"));
    material->maps[0].flag = 0;
    material->maps[0].uScale = 3;
    material->maps[1].angle = 45;
    material->maps[6].msty = true;
    // A second material left at its defaults checks the order of materials.
    findOrCreateMaterial("second", written);

    Instance3D* instance = newInstance();
    std::strcpy(instance->name, "inst");
    std::strcpy(instance->instanceName, "body");
    instance->noId = 7;
    instance->prId = -1;
    instance->flgO = 2;
    instance->flgT = 3;
    instance->pivotX = 1;
    instance->pivotY = 2;
    instance->pivotZ = 3;
    instance->pvPr = false;
    instance->lcMt = true;
    instance->rgBl = true;
    instance->type = 5;
    instance->matrix[0] = 2;
    KeyTrack3D* position = newKeyTrack(2, 5);
    std::strcpy(position->name, "move");
    position->keys[0].frame = 1;
    position->keys[0].vectorX = 4;
    position->keys[1].frame = 10;
    position->keys[1].frameFlags = 9;
    position->keys[1].useQuaternion = true;
    position->keys[1].quatW = 0.5;
    position->keys[1].tension = -0.25;
    appendToList(instance->positionTracks, position);
    KeyTrack3D* second = newKeyTrack(1, 0);
    second->keys[0].value = 33;
    appendToList(instance->positionTracks, second);
    // A track with no keys covers the empty-key path.
    KeyTrack3D* morph = newKeyTrack(0, 8);
    std::strcpy(morph->name, "m");
    appendToList(instance->morphTracks, morph);
    KeyTrack3D* hide = newKeyTrack(1, 1);
    hide->keys[0].easeFrom = 0.125;
    appendToList(instance->hideTracks, hide);
    appendToList(written->instances, instance);

    roundTrip();

    // Fields never set, such as ambientGreen, are compared against the written scene, so defaults
    // must pass through as well.
    EXPECT_EQ(written->ambientRed, read->ambientRed);
    EXPECT_EQ(written->ambientGreen, read->ambientGreen);
    EXPECT_EQ(written->ambientBlue, read->ambientBlue);
    EXPECT_EQ(2.5, read->units);
    EXPECT_EQ(3, read->animationStart);
    EXPECT_EQ(17, read->animationFrame);
    EXPECT_EQ(24.0, read->framesPerSecond);
    EXPECT_STREQ("stage", read->name);

    ASSERT_EQ(2, countOf(read->lights));
    const Light3D& l = *read->lights;
    EXPECT_STREQ("key", l.name);
    EXPECT_EQ(1.5, l.x);
    EXPECT_EQ(-4.0, l.targetZ);
    EXPECT_EQ(0.75, l.red);
    // The hotspot was not set, so the read light must match the written light's own default.
    EXPECT_EQ(light->hotspot, l.hotspot);
    // Values set on neither side, such as falloff 180, multiplier 1, type 4 and lens 42, are the
    // defaults the written records started with, carried across.
    EXPECT_EQ(180.0, l.falloff);
    EXPECT_EQ(2, l.shadow);
    EXPECT_TRUE(l.attenuate);
    EXPECT_EQ(3, l.attenuationType);
    EXPECT_EQ(0.125, l.attenuationC);
    EXPECT_EQ(9.0, l.innerRadius);
    EXPECT_EQ(1.0, l.multiplier);
    EXPECT_EQ(4, l.type);

    ASSERT_EQ(1, countOf(read->cameras));
    const Camera3D& c = *read->cameras;
    EXPECT_STREQ("cam", c.name);
    EXPECT_EQ(-2.0, c.y);
    EXPECT_EQ(0.5, c.bank);
    EXPECT_EQ(42.0, c.lens);
    EXPECT_TRUE(c.orthographic);
    EXPECT_EQ(1.75, c.aspectRatio);
    EXPECT_EQ(3.0, c.zoomFactor);

    ASSERT_EQ(2, countOf(read->meshes));
    expectSameMesh(*written->meshes, *read->meshes);
    expectSameMesh(*written->meshes->next, *read->meshes->next);

    ASSERT_EQ(2, countOf(read->materials));
    const Material3D& wm = *written->materials;
    const Material3D& m = *read->materials;
    EXPECT_STREQ("paint", m.name);
    EXPECT_STREQ("second", m.next->name);
    EXPECT_EQ(wm.ambientRed, m.ambientRed);
    EXPECT_EQ(wm.diffuseRed, m.diffuseRed);
    EXPECT_EQ(0.5, m.diffuseGreen);
    EXPECT_EQ(wm.specularBlue, m.specularBlue);
    // Shininess 0.2, reflection 0.15 and shading 4 are likewise defaults of the written material.
    EXPECT_EQ(0.2, m.shininess);
    EXPECT_EQ(0.75, m.shininess2);
    EXPECT_EQ(0.15, m.reflection);
    EXPECT_EQ(1, m.selfIllumination);
    EXPECT_EQ(4, m.shading);
    EXPECT_TRUE(m.twoSided);
    EXPECT_FALSE(m.wireframe);
    EXPECT_TRUE(m.decal);
    EXPECT_EQ(2.0, m.wireframeSize);
    // Every slot is compared, touched or not, so slot defaults must survive too.
    for (int k = 0; k < kMapSlotCount; ++k) {
        SCOPED_TRACE(k);
        const MaterialMap3D& a = wm.maps[k];
        const MaterialMap3D& b = m.maps[k];
        EXPECT_STREQ(a.path, b.path);
        EXPECT_EQ(a.strength, b.strength);
        EXPECT_EQ(a.uScale, b.uScale);
        EXPECT_EQ(a.vScale, b.vScale);
        EXPECT_EQ(a.uOffset, b.uOffset);
        EXPECT_EQ(a.vOffset, b.vOffset);
        EXPECT_EQ(a.angle, b.angle);
        EXPECT_EQ(a.flag, b.flag);
        EXPECT_EQ(a.msty, b.msty);
    }

    ASSERT_EQ(1, countOf(read->instances));
    const Instance3D& i = *read->instances;
    EXPECT_STREQ("inst", i.name);
    EXPECT_STREQ("body", i.instanceName);
    EXPECT_EQ(7, i.noId);
    EXPECT_EQ(-1, i.prId);
    EXPECT_EQ(2, i.flgO);
    EXPECT_EQ(3, i.flgT);
    EXPECT_EQ(1.0, i.pivotX);
    EXPECT_EQ(2.0, i.pivotY);
    EXPECT_EQ(3.0, i.pivotZ);
    EXPECT_FALSE(i.pvPr);
    EXPECT_TRUE(i.lcMt);
    EXPECT_TRUE(i.rgBl);
    EXPECT_EQ(5, i.type);
    EXPECT_EQ(0, std::memcmp(instance->matrix, i.matrix, sizeof i.matrix));
    expectSameTracks(instance->positionTracks, i.positionTracks);
    expectSameTracks(instance->morphTracks, i.morphTracks);
    expectSameTracks(instance->hideTracks, i.hideTracks);
    // The seven track lists left empty must read back as null, not as empty records.
    for (KeyTrack3D* empty : {i.rotationTracks, i.scaleTracks, i.colorTracks, i.fovTracks, i.hotspotTracks,
                              i.falloffTracks, i.rollTracks})
        EXPECT_EQ(nullptr, empty);
}

TEST_F(SceneReaderTest, BlocksCountWholeElements)
{
    // Each count is the byte length divided by the element size, with any remainder dropped. 48
    // and 50 bytes of 'verl' both give 2 at 24 bytes each, and 48 bytes of 'uvl ' give 3 at 16
    // each. 23 bytes of 'nrml' give 0, and 13 bytes of 'lnmt' give 3 at 4 each.
    struct Case {
        const char* key;
        int32_t bytes;
        // A pointer to member picks the count field each case checks.
        int32_t Mesh3D::*count;
        int32_t expected;
    } cases[] = {
        {"verl", 48, &Mesh3D::vertexCount, 2}, {"uvl ", 48, &Mesh3D::uvCount, 3},
        {"verl", 50, &Mesh3D::vertexCount, 2}, {"nrml", 23, &Mesh3D::normalCount, 0},
        {"vnvl", 24, &Mesh3D::vnvlCount, 1},   {"lnmt", 13, &Mesh3D::lineCount, 3},
        {"uvl ", 0, &Mesh3D::uvCount, 0},
    };
    // A case that fails ends there, and the next one runs.
    const auto check = [&](const Case& c) {
        // The byte value is arbitrary; only the length matters here.
        std::vector<uint8_t> bytes(size_t(c.bytes), 0x3F);
        DescriptorRef mesh = object();
        putData(mesh, c.key, bytes.data(), c.bytes);
        ASSERT_TRUE(readTop(topWith("mshl", "msho", {mesh})));
        ASSERT_EQ(1, countOf(read->meshes));
        EXPECT_EQ(c.expected, read->meshes->*c.count);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.bytes));
        check(c);
        // `read` is freed and cleared after each case, so the next read starts from null and
        // TearDown does not free it again.
        freeScene(read);
        read = nullptr;
    }
}

TEST_F(SceneReaderTest, AbsentKeysAndDefaults)
{
    // Nothing but empty objects: the mesh and scene stay zero, the other records keep their
    // allocators' defaults, with an instance's type and 'LcMt' as the format gives them.
    DescriptorRef top = object();
    // List keys and element classes are paired by index.
    const char* keys[] = {"lite", "caml", "mshl", "mtll", "KeFL"};
    const char* classes[] = {"litc", "camc", "msho", "mtlo", "KeCS"};
    for (int k = 0; k < 5; ++k) {
        ListRef l = list();
        append(l, classes[k], object());
        putList(top, keys[k], l);
    }
    ASSERT_TRUE(readTop(top));

    EXPECT_EQ(0.0, read->ambientRed);
    EXPECT_EQ(0.0, read->units);
    EXPECT_EQ(0.0, read->framesPerSecond);
    EXPECT_STREQ("", read->name);

    ASSERT_NE(read->meshes, nullptr);
    const Mesh3D& mesh = *read->meshes;
    // Mesh fields stay zero, the whole matrix included, unlike the instance below whose matrix[15]
    // is 1.
    EXPECT_EQ(0, mesh.shadow);
    EXPECT_EQ(0, mesh.faceCount);
    EXPECT_EQ(nullptr, mesh.faces);
    EXPECT_EQ(nullptr, mesh.vertices);
    for (double v : mesh.matrix)
        EXPECT_EQ(0.0, v);

    ASSERT_NE(read->lights, nullptr);
    EXPECT_EQ(4, read->lights->type);
    EXPECT_EQ(1.0, read->lights->multiplier);
    ASSERT_NE(read->cameras, nullptr);
    EXPECT_EQ(42.0, read->cameras->lens);
    ASSERT_NE(read->materials, nullptr);
    EXPECT_EQ(4, read->materials->shading);
    // Slot defaults differ from slot to slot: here slot 3 has flag 16 and slot 5 has strength 0.
    EXPECT_EQ(16, read->materials->maps[3].flag);
    EXPECT_EQ(0.0, read->materials->maps[5].strength);
    ASSERT_NE(read->instances, nullptr);
    EXPECT_EQ(0, read->instances->type);
    EXPECT_FALSE(read->instances->lcMt);
    EXPECT_TRUE(read->instances->pvPr);
    EXPECT_EQ(1.0, read->instances->matrix[15]);
}

TEST_F(SceneReaderTest, VersionAndFaceTotalHaveNoEffect)
{
    addMesh(4, {4});
    roundTrip();
    // The first result is kept in `plain` and `read` is cleared, so the second read gets a fresh
    // target; `plain` is freed by hand at the end, as TearDown frees only `read`.
    Scene3D* plain = read;
    read = nullptr;

    HostHandle handle = nullptr;
    ASSERT_TRUE(sceneToDescriptor(ds, ls, written, &handle));
    DescriptorRef top = 0;
    // The handle is turned back into a descriptor so it can be edited; readTop flattens it again.
    ASSERT_EQ(ds->fromHandle(handle, &top), 0);
    handles.dispose(handle);
    // Version keys and a negative face total are added; the mesh must still read exactly as
    // before.
    putInt(top, "VrsM", 9);
    putInt(top, "VrsN", 9);
    putInt(top, "plyc", -5);
    ASSERT_TRUE(readTop(top));
    expectSameMesh(*plain->meshes, *read->meshes);
    freeScene(plain);
}

TEST_F(SceneReaderTest, MapSlotsFollowListOrderNotType)
{
    DescriptorRef material = object();
    ListRef maps = list();
    for (int k = 0; k < 7; ++k) {
        DescriptorRef map = object();
        // Types run from 6 down to 0 while positions run from 0 to 6; slot k taking element k's
        // path and flag shows that position decides the slot.
        putInt(map, "Type", 6 - k);
        putText(map, "Nm  ", "slot" + std::to_string(k));
        putInt(map, "flag", k);
        append(maps, "mapo", map);
    }
    putList(material, "mapl", maps);
    // A second material with only three map objects keeps the defaults of the other slots.
    DescriptorRef partial = object();
    ListRef few = list();
    for (int k = 0; k < 3; ++k) {
        DescriptorRef map = object();
        putFloat(map, "srgh", 0.5);
        append(few, "mapo", map);
    }
    putList(partial, "mapl", few);
    ASSERT_TRUE(readTop(topWith("mtll", "mtlo", {material, partial})));

    ASSERT_EQ(2, countOf(read->materials));
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ("slot" + std::to_string(k), read->materials->maps[k].path);
        EXPECT_EQ(k, read->materials->maps[k].flag);
    }
    const Material3D& second = *read->materials->next;
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(k < 3 ? 0.5 : (k == 5 ? 0.0 : 1.0), second.maps[k].strength) << k;
    EXPECT_EQ(16, second.maps[4].flag);
}

TEST_F(SceneReaderTest, TextCapacities)
{
    const std::string longName(60, 'n');
    const std::string materialName(79, 'm');
    const std::string longPath(2047, 'p');
    DescriptorRef material = object();
    putText(material, "Nm  ", materialName + "overflow");
    ListRef maps = list();
    DescriptorRef map = object();
    putText(map, "Nm  ", longPath);
    append(maps, "mapo", map);
    putList(material, "mapl", maps);
    DescriptorRef mesh = object();
    putText(mesh, "Nm  ", longName);
    DescriptorRef top = topWith("mtll", "mtlo", {material});
    ListRef meshes = list();
    append(meshes, "msho", mesh);
    putList(top, "mshl", meshes);
    putText(top, "GRNm", longName);
    ASSERT_TRUE(readTop(top));

    // A 60-character name is cut to 39 characters for both the scene and the mesh, while the
    // 87-character material name keeps its first 79.
    EXPECT_EQ(std::string(39, 'n'), read->name);
    EXPECT_EQ(std::string(39, 'n'), read->meshes->name);
    EXPECT_EQ(materialName, read->materials->name);
    // A map path is read whole: a cut path would name another file.
    EXPECT_EQ(longPath, read->materials->maps[0].path);
}

TEST_F(SceneReaderTest, ValuesOfAnotherKindLeaveTheirFields)
{
    // Each key here holds a value of a kind other than the one its field is read as, and each such
    // field keeps its zero or default. Only 'Gfps', given as a float, takes effect. 'lite' given
    // an integer yields no lights.
    DescriptorRef top = object();
    putInt(top, "GamR", 5);
    putText(top, "Gunt", "2");
    putFloat(top, "GRNm", 1.0);
    putFloat(top, "Gfps", 12.0);
    putInt(top, "lite", 3);
    DescriptorRef mesh = object();
    putText(mesh, "verl", "not data");
    putFloat(mesh, "shdw", 1.0);
    putInt(mesh, "Mtrx", 4);
    putInt(mesh, "hmat", 1);
    DescriptorRef light = object();
    putInt(light, "Rd  ", 1);
    putFloat(light, "Type", 2.0);
    ListRef meshes = list();
    append(meshes, "msho", mesh);
    putList(top, "mshl", meshes);
    // A list of numbers where objects belong gives no records.
    ListRef cameras = list();
    // A bare float goes into the list where a camera object would be.
    EXPECT_EQ(ls->putFloat(cameras, 1.0), 0);
    putList(top, "caml", cameras);
    ListRef lights = list();
    append(lights, "litc", light);
    putList(top, "KeFL", lights);
    ASSERT_TRUE(readTop(top));

    EXPECT_EQ(0.0, read->ambientRed);
    EXPECT_EQ(0.0, read->units);
    EXPECT_STREQ("", read->name);
    EXPECT_EQ(12.0, read->framesPerSecond);
    EXPECT_EQ(nullptr, read->lights);
    EXPECT_EQ(nullptr, read->cameras);
    ASSERT_NE(read->meshes, nullptr);
    EXPECT_EQ(0, read->meshes->vertexCount);
    EXPECT_EQ(nullptr, read->meshes->vertices);
    EXPECT_EQ(0, read->meshes->shadow);
    EXPECT_FALSE(read->meshes->hmat);
    // The host does not hand out the light object under 'KeFL' as an instance.
    EXPECT_EQ(nullptr, read->instances);
}

TEST_F(SceneReaderTest, MatrixListShorterThanSixteen)
{
    DescriptorRef mesh = object();
    ListRef matrix = list();
    // Only five floats: they fill the first five elements and the other eleven stay zero.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ls->putFloat(matrix, i + 1.0), 0);
    putList(mesh, "Mtrx", matrix);
    ASSERT_TRUE(readTop(topWith("mshl", "msho", {mesh})));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i < 5 ? i + 1.0 : 0.0, read->meshes->matrix[i]) << i;
}

TEST_F(SceneReaderTest, LineBlocksThatDisagreeShareTheSmallestCount)
{
    DescriptorRef mesh = object();
    putWords(mesh, "lncl", std::vector<double>(9, 1.0));  // 3 elements
    putWords(mesh, "lnfl", std::vector<double>(6, 2.0));  // 2
    putWords(mesh, "lnmt", std::vector<int32_t>(5, 7));   // 5
    DescriptorRef onlyLast = object();
    putWords(onlyLast, "lnmt", std::vector<int32_t>(4, 7));
    // The first mesh's block counts of 3, 2 and 5 give lineCount 2, the smallest; the second mesh
    // has only 'lnmt', so its lineCount is 4 and its other two line arrays are null.
    ASSERT_TRUE(readTop(topWith("mshl", "msho", {mesh, onlyLast})));
    ASSERT_EQ(2, countOf(read->meshes));
    EXPECT_EQ(2, read->meshes->lineCount);
    EXPECT_EQ(4, read->meshes->next->lineCount);
    EXPECT_EQ(nullptr, read->meshes->next->lncl);

    // A scene read this way is safe to send again: the absent line arrays fail the second mesh
    // instead of being read.
    HostHandle handle = nullptr;
    EXPECT_FALSE(sceneToDescriptor(ds, ls, read, &handle));
}

// 'facl' words of faces with the given corner counts; tags 0 and 1, material index 2.
std::vector<int32_t> faceWords(std::initializer_list<int32_t> corners)
{
    // Each face takes nine words, the first being its corner count.
    std::vector<int32_t> words;
    for (int32_t n : corners) {
        const int32_t element[9] = {n, 0x1111, 0, 1, 2, 0x2222, 0x3333, 0x4444, 0};
        words.insert(words.end(), element, element + 9);
    }
    return words;
}

TEST_F(SceneReaderTest, FaceIndicesAndTheirChecks)
{
    // 'faci' needs four words per corner (vertex, normal, UV and aux index), so faces of 2 and 1
    // corners need 12; extra words are ignored, and fewer fail the read. 'facl' counts whole
    // nine-word faces, so 10 words make one face and 3 make none. A negative or huge corner count
    // fails the read.
    struct Case {
        const char* name;
        std::vector<int32_t> facl;
        bool withFaci;
        std::vector<int32_t> faci;
        bool ok;
        int32_t faceCount;
    } cases[] = {
        {"exact", faceWords({2, 1}), true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, true, 2},
        {"extra indices ignored", faceWords({1}), true, {1, 2, 3, 4, 5, 6}, true, 1},
        {"no corners, no faci", faceWords({0, 0}), false, {}, true, 2},
        {"facl remainder ignored", {1, 0, 0, 1, 2, 0, 0, 0, 0, 77}, true, {9, 8, 7, 6}, true, 1},
        {"facl shorter than a face", {1, 0, 0}, false, {}, true, 0},
        {"one integer short", faceWords({2}), true, {1, 2, 3, 4, 5, 6, 7}, false, 0},
        {"faci missing", faceWords({3}), false, {}, false, 0},
        {"negative corner count", faceWords({1, -1}), true, {1, 2, 3, 4}, false, 0},
        {"huge corner count", faceWords({0x7FFFFFFF}), true, {1, 2, 3, 4}, false, 0},
    };
    // A case that fails ends there, and the next one runs.
    const auto check = [&](const Case& c) {
        DescriptorRef mesh = object();
        putWords(mesh, "facl", c.facl);
        if (c.withFaci)
            putWords(mesh, "faci", c.faci);
        // The sentinel is never dereferenced; it only shows whether a failed read wrote the out
        // pointer, and is replaced with null before freeScene.
        Scene3D* sentinel = reinterpret_cast<Scene3D*>(uintptr_t(0x5EED));
        read = sentinel;
        const bool ok = readTop(topWith("mshl", "msho", {mesh}));
        EXPECT_EQ(c.ok, ok);
        if (!ok) {
            EXPECT_EQ(sentinel, read) << "the out location is not written";
            read = nullptr;
            return;
        }
        ASSERT_NE(read->meshes, nullptr);
        const Mesh3D& m = *read->meshes;
        ASSERT_EQ(c.faceCount, m.faceCount);
        size_t at = 0;
        for (int32_t f = 0; f < m.faceCount; ++f) {
            const Face3D& face = m.faces[f];
            // Word f * 9 of 'facl' is face f's corner count.
            EXPECT_EQ(c.facl[size_t(f) * 9], face.cornerCount);
            EXPECT_EQ(1, face.tag1);
            EXPECT_EQ(2, face.materialIndex);
            ASSERT_NE(face.vertexIndices, nullptr);
            ASSERT_NE(face.auxIndices, nullptr);
            // `at` walks 'faci' four words per corner, across all faces in order.
            for (int32_t k = 0; k < face.cornerCount; ++k, at += 4) {
                EXPECT_EQ(c.faci[at], face.vertexIndices[k]);
                EXPECT_EQ(c.faci[at + 1], face.normalIndices[k]);
                EXPECT_EQ(c.faci[at + 2], face.uvIndices[k]);
                EXPECT_EQ(c.faci[at + 3], face.auxIndices[k]);
            }
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
        freeScene(read);
        read = nullptr;
    }
}

TEST_F(SceneReaderTest, MeshWithoutFaceListReadsNoCornerIndices)
{
    DescriptorRef mesh = object();
    putWords(mesh, "faci", std::vector<int32_t>{1, 2, 3});
    ASSERT_TRUE(readTop(topWith("mshl", "msho", {mesh})));
    // Corner indices without a face list give no faces at all.
    EXPECT_EQ(0, read->meshes->faceCount);
    EXPECT_EQ(nullptr, read->meshes->faces);
}

TEST_F(SceneReaderTest, TrackKeysFollowTheKeyObjects)
{
    // The key count is the smaller of 'KeyS' and the number of key objects. It is 0 when 'KeyS' is
    // negative or 'KAFL' is absent, and the keys pointer is null exactly when the count is 0.
    struct Case {
        const char* name;
        int32_t keyS;
        int objects;  // -1: no 'KAFL'
        int32_t expected;
    } cases[] = {
        {"two and two", 2, 2, 2},
        {"more declared than given", 5, 2, 2},
        {"fewer declared than given", 1, 3, 1},
        {"no key list", 3, -1, 0},
        {"huge count without keys", 0x7FFFFFFF, 0, 0},
        {"negative count", -4, 2, 0},
    };
    // A case that fails ends there, and the next one runs.
    const auto check = [&](const Case& c) {
        DescriptorRef track = object();
        putText(track, "FlNn", "walk");
        putInt(track, "flag", 6);
        putInt(track, "KeyS", c.keyS);
        if (c.objects >= 0) {
            ListRef keys = list();
            for (int i = 0; i < c.objects; ++i) {
                DescriptorRef key = object();
                // Frames 10, 20, 30 and so on, with quaternion use alternating, show that each key
                // came from its own object, in order.
                putFloat(key, "KAfn", 10.0 * (i + 1));
                putBool(key, "KAuq", i % 2 == 1);
                append(keys, "KAFC", key);
            }
            putList(track, "KAFL", keys);
        }
        DescriptorRef instance = object();
        ListRef tracks = list();
        append(tracks, "acRt", track);
        putList(instance, "RotL", tracks);
        ASSERT_TRUE(readTop(topWith("KeFL", "KeCS", {instance})));
        ASSERT_NE(read->instances, nullptr);
        const KeyTrack3D* t = read->instances->rotationTracks;
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ("walk", t->name);
        EXPECT_EQ(6, t->flag);
        ASSERT_EQ(c.expected, t->keyCount);
        EXPECT_EQ(c.expected == 0, t->keys == nullptr);
        for (int32_t i = 0; i < t->keyCount; ++i) {
            EXPECT_EQ(10.0 * (i + 1), t->keys[i].frame);
            EXPECT_EQ(i % 2 == 1, t->keys[i].useQuaternion);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
        freeScene(read);
        read = nullptr;
    }
}

TEST_F(SceneReaderTest, TrackListsGoToTheirOwnLists)
{
    // The two arrays are paired by index, list key with element class, and the heads array below
    // keeps the same order.
    const char* listKeys[] = {"PosL", "SclL", "RotL", "FOVl", "RolL", "ColL", "HotL", "FalL", "HidL", "MorL"};
    const char* classes[] = {"acPs", "acSc", "acRt", "acFV", "acRl", "acCl", "acHt", "acFo", "acHd", "acMp"};
    DescriptorRef instance = object();
    for (int k = 0; k < 10; ++k) {
        ListRef tracks = list();
        // List k gets k % 3 + 1 tracks flagged 100 * k + n, so a track placed on the wrong list or
        // out of order shows.
        for (int n = 0; n <= k % 3; ++n) {
            DescriptorRef track = object();
            putInt(track, "flag", 100 * k + n);
            append(tracks, classes[k], track);
        }
        putList(instance, listKeys[k], tracks);
    }
    ASSERT_TRUE(readTop(topWith("KeFL", "KeCS", {instance})));
    const Instance3D& i = *read->instances;
    const KeyTrack3D* heads[] = {i.positionTracks, i.scaleTracks, i.rotationTracks, i.fovTracks,
                                 i.rollTracks,     i.colorTracks, i.hotspotTracks,  i.falloffTracks,
                                 i.hideTracks,     i.morphTracks};
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(listKeys[k]);
        ASSERT_EQ(k % 3 + 1, countOf(heads[k]));
        int n = 0;
        for (const KeyTrack3D* t = heads[k]; t; t = t->next, ++n)
            EXPECT_EQ(100 * k + n, t->flag);
    }
}

TEST_F(SceneReaderTest, HandlesThatAreNoDescriptor)
{
    Scene3D* sentinel = reinterpret_cast<Scene3D*>(uintptr_t(0x5EED));
    read = sentinel;
    // A null handle, an arbitrary id and a 12-byte block that is no flattened descriptor all fail
    // without writing `read`.
    EXPECT_FALSE(descriptorToScene(ds, ls, nullptr, &read));
    EXPECT_FALSE(descriptorToScene(ds, ls, handleFromId(0xBEEF), &read));
    HostHandle garbage = handles.create(12);
    std::memcpy(handles.lock(garbage), "KXDSgarbage!", 12);
    handles.unlock(garbage);
    EXPECT_FALSE(descriptorToScene(ds, ls, garbage, &read));
    handles.dispose(garbage);

    HostHandle valid = flatten(object());
    // A null first, second or out argument fails too; these calls do not consume the valid handle,
    // which still reads below.
    EXPECT_FALSE(descriptorToScene(nullptr, ls, valid, &read));
    EXPECT_FALSE(descriptorToScene(ds, nullptr, valid, &read));
    EXPECT_FALSE(descriptorToScene(ds, ls, valid, nullptr));
    EXPECT_EQ(sentinel, read);
    read = nullptr;
    // readBack disposes of the handle and checks for live objects itself.
    EXPECT_TRUE(readBack(valid)) << "an empty descriptor is an empty scene";
    EXPECT_EQ(nullptr, read->meshes);
    EXPECT_TRUE(nothingLive());
}

TEST_F(SceneReaderTest, EveryAllocationFailureReleasesEverything)
{
    // Records of every kind, so the read goes through many allocations.
    addMesh(4, {4, 3});
    findOrCreateMaterial("a", written);
    Instance3D* instance = newInstance();
    KeyTrack3D* track = newKeyTrack(2, 1);
    appendToList(instance->scaleTracks, track);
    appendToList(written->instances, instance);
    appendToList(written->lights, newLight());
    appendToList(written->cameras, newCamera());
    HostHandle handle = nullptr;
    ASSERT_TRUE(sceneToDescriptor(ds, ls, written, &handle));

    Scene3D* sentinel = reinterpret_cast<Scene3D*>(uintptr_t(0x5EED));
    bool succeeded = false;
    // Each pass moves the single failing allocation one step later, walking every allocation of
    // the read until a pass gets through; 200 passes bound the loop.
    for (int passes = 0; passes < 200 && !succeeded; ++passes) {
        SCOPED_TRACE(passes);
        read = sentinel;
        injectAllocFailures(passes, 1);
        succeeded = descriptorToScene(ds, ls, handle, &read);
        injectAllocFailures(0, 0);
        // After every pass, success or not, only the input handle stays live, and no descriptor or
        // list does.
        EXPECT_EQ(1u, handles.liveCount());
        EXPECT_EQ(0u, nodes.liveDescriptors());
        EXPECT_EQ(0u, nodes.liveLists());
        if (!succeeded) {
            EXPECT_EQ(sentinel, read);
        }
    }
    ASSERT_TRUE(succeeded);
    expectSameMesh(*written->meshes, *read->meshes);
    expectSameTrack(*track, *read->instances->scaleTracks);
    // The handle was never given to readBack, so it is disposed of here.
    handles.dispose(handle);
}

TEST_F(SceneReaderTest, HostRefusingCopiesSkipsElementsWithoutLeaks)
{
    addMesh(3, {3});
    findOrCreateMaterial("a", written);
    HostHandle handle = nullptr;
    ASSERT_TRUE(sceneToDescriptor(ds, ls, written, &handle));
    for (long budget = 0; budget < 60; ++budget) {
        SCOPED_TRACE(budget);
        // The budget limits how many descriptors and lists the host will make, and -1 lifts it. A
        // read under a budget may succeed with elements skipped or may fail. In either case no
        // descriptor or list may stay live.
        nodes.setMakeBudget(budget);
        Scene3D* scene = nullptr;
        if (descriptorToScene(ds, ls, handle, &scene)) {
            ASSERT_NE(scene, nullptr);
            freeScene(scene);
        }
        nodes.setMakeBudget(-1);
        EXPECT_EQ(0u, nodes.liveDescriptors());
        EXPECT_EQ(0u, nodes.liveLists());
    }
    handles.dispose(handle);
}

TEST_F(SceneReaderTest, TrackReaderDirectly)
{
    KeyTrack3D* track = newKeyTrack(3, 0);
    ASSERT_NE(track, nullptr);
    // this-> is needed: the local `object` is in scope from its declarator on, so a bare object()
    // in its own initializer would name the variable.
    DescriptorRef object = this->object();
    putInt(object, "KeyS", 1);
    ListRef keys = list();
    DescriptorRef key = this->object();
    putFloat(key, "KAvl", 2.5);
    append(keys, "KAFC", key);
    putList(object, "KAFL", keys);

    // Each null argument fails and leaves the three keys of newKeyTrack(3, 0) in place.
    EXPECT_FALSE(descriptorToTrack(nullptr, object, track, ls));
    EXPECT_FALSE(descriptorToTrack(ds, object, nullptr, ls));
    EXPECT_FALSE(descriptorToTrack(ds, object, track, nullptr));
    EXPECT_EQ(3, track->keyCount);

    // The keys it held are released and replaced.
    EXPECT_TRUE(descriptorToTrack(ds, object, track, ls));
    // 'KeyS' 1 with one key object gives one key, whose 'KAvl' becomes its value.
    ASSERT_EQ(1, track->keyCount);
    EXPECT_EQ(2.5, track->keys[0].value);

    // Memory running out leaves the track without keys.
    injectAllocFailures(0, 1);
    EXPECT_FALSE(descriptorToTrack(ds, object, track, ls));
    injectAllocFailures(0, 0);
    EXPECT_EQ(0, track->keyCount);
    EXPECT_EQ(nullptr, track->keys);
    // This descriptor was never flattened, so the test frees it; the track, which belongs to no
    // scene, is freed block by block.
    ds->free(object);
    freeBlock(track->keys);
    freeBlock(track);
}

}  // namespace
