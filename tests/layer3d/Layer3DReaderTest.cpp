/*
 * Checks descriptorToLayer3DInfo, which reads a host descriptor tree of objects, lists, strings
 * and handles into a Layer3DInfo record. The fixture fills a root descriptor through put helpers
 * keyed by text or four-character code and reads it into `record`. At tear-down it frees the tree
 * and expects no descriptor, list, handle or host string left alive. Tests cover a round trip
 * through writeLayer3DInfo, what absent, partial or wrongly typed entries leave, missing suites,
 * and failures forced through allocation and host budgets. After each forced failure the record is
 * freed, re-initialised and the live counts compared with their baseline.
 */
#include "tests/layer3d/Layer3DTestSupport.h"

#include "scene/FreeScene.h"

#include <cstring>

// The base fixture provides the suites, the node, handle and string counters and `record`; this
// fixture adds a root descriptor and helpers that write into it through the host suites.
struct Layer3DReaderTest : Layer3DTest {
    // Root of the tree the reader walks; made in SetUp and freed in TearDown.
    DescriptorRef top = 0;

    void SetUp() override
    {
        Layer3DTest::SetUp();
        top = makeDescriptor();
    }
    void TearDown() override
    {
        // The root is freed before the leak check, so anything still alive can only be something
        // the reader took and did not give back.
        ds->free(top);
        EXPECT_TRUE(nothingLive()) << "the reader gives back every object, list, handle and host string";
        Layer3DTest::TearDown();
    }

    // A Layer3DKey carries either text, turned into a key ID, or a ready code; the text is used
    // whenever it is present.
    DescriptorKey id(Layer3DKey name) { return name.text ? key(name.text) : name.code; }

    void putInt(DescriptorRef d, Layer3DKey name, int32_t value) { ds->putInteger(d, id(name), value); }
    void putFloat(DescriptorRef d, Layer3DKey name, double value) { ds->putFloat(d, id(name), value); }
    void putBool(DescriptorRef d, Layer3DKey name, bool value) { ds->putBoolean(d, id(name), value); }
    void putText(DescriptorRef d, Layer3DKey name, const std::u16string& text)
    {
        HostString string = nullptr;
        // An ASSERT in a void helper leaves only the helper on failure, and the put is then
        // skipped.
        ASSERT_EQ(zs->makeFromUTF16(text.data(), uint32_t(text.size()), &string), 0);
        ds->putHostString(d, id(name), string);
        // The helper's own reference is released at once, so no host string of the test's stays
        // alive into the leak checks.
        zs->release(string);
    }
    // A new object put under `name`, which takes it over; the test may go on filling it.
    DescriptorRef putObject(DescriptorRef d, Layer3DKey name)
    {
        DescriptorRef object = makeDescriptor();
        // The object is put with the same ID as key and as class, and the caller keeps the ref to
        // go on filling it.
        ds->putObject(d, id(name), id(name), object);
        return object;
    }
    ListRef putList(DescriptorRef d, Layer3DKey name)
    {
        ListRef list = 0;
        ls->make(&list);
        ds->putList(d, id(name), list);
        return list;
    }
    DescriptorRef appendObject(ListRef list, const char* classKey)
    {
        DescriptorRef object = makeDescriptor();
        // The element's class is a text key; the reader asks for a class, and the host hands out
        // no element of another class.
        ls->putObject(list, key(classKey), object);
        return object;
    }

    // Returns 0 on success and 1 when a suite or the record is missing.
    int16_t read() { return descriptorToLayer3DInfo(&suites, top, &record); }
};

// A fresh record of the fixture's size.
static Layer3DInfo freshRecord()
{
    // A size of 600 by 800; the 800 is what sizeHorizontal and documentWidth take when their
    // members are absent.
    Layer3DInfo fresh;
    initLayer3DInfo(&fresh, Layer3DSize{600, 800});
    return fresh;
}

static void expectSamePosition(const Position3D& a, const Position3D& b)
{
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.angleX, b.angleX);
    EXPECT_EQ(a.angleY, b.angleY);
    EXPECT_EQ(a.angleZ, b.angleZ);
}

// Field by field; the field of view within the rounding of its two conversions.
static void expectSameState(const State3D& a, const State3D& b)
{
    expectSamePosition(a.cameraPosition, b.cameraPosition);
    EXPECT_DOUBLE_EQ(a.fieldOfView, b.fieldOfView);
    EXPECT_EQ(a.objectScaleX, b.objectScaleX);
    EXPECT_EQ(a.objectScaleY, b.objectScaleY);
    EXPECT_EQ(a.objectScaleZ, b.objectScaleZ);
    expectSamePosition(a.objectPosition, b.objectPosition);
    EXPECT_EQ(a.orthographic, b.orthographic);
    EXPECT_EQ(a.renderMode, b.renderMode);
    EXPECT_EQ(a.lightMode, b.lightMode);
    EXPECT_EQ(a.time, b.time);
    const CrossSection3D &c = a.crossSection, &d = b.crossSection;
    EXPECT_EQ(c.planeRed, d.planeRed);
    EXPECT_EQ(c.planeGreen, d.planeGreen);
    EXPECT_EQ(c.planeBlue, d.planeBlue);
    EXPECT_EQ(c.intersectionRed, d.intersectionRed);
    EXPECT_EQ(c.intersectionGreen, d.intersectionGreen);
    EXPECT_EQ(c.intersectionBlue, d.intersectionBlue);
    EXPECT_EQ(c.offset, d.offset);
    EXPECT_EQ(c.planeTilt1, d.planeTilt1);
    EXPECT_EQ(c.planeTilt2, d.planeTilt2);
    EXPECT_EQ(c.planeOpacity, d.planeOpacity);
    EXPECT_EQ(c.alignment, d.alignment);
    EXPECT_EQ(c.enabled, d.enabled);
    EXPECT_EQ(c.planeFlip, d.planeFlip);
    EXPECT_EQ(c.planeVisible, d.planeVisible);
    EXPECT_EQ(c.intersectionVisible, d.intersectionVisible);
    EXPECT_EQ(a.auxiliaryRed, b.auxiliaryRed);
    EXPECT_EQ(a.auxiliaryGreen, b.auxiliaryGreen);
    EXPECT_EQ(a.auxiliaryBlue, b.auxiliaryBlue);
    EXPECT_EQ(a.faceRed, b.faceRed);
    EXPECT_EQ(a.faceGreen, b.faceGreen);
    EXPECT_EQ(a.faceBlue, b.faceBlue);
    EXPECT_EQ(a.opacity, b.opacity);
    EXPECT_EQ(a.lineWidth, b.lineWidth);
    EXPECT_EQ(a.creaseValue, b.creaseValue);
    EXPECT_EQ(a.orthographicScale, b.orthographicScale);
}

// A state whose every field differs from a new layer's, `seed` telling states apart.
static State3D distinctState(double seed)
{
    State3D s{};
    // Only the camera position, the field of view and the object's x depend on `seed`; every other
    // field is the same for each seed.
    s.cameraPosition = Position3D{seed, seed + 1, seed + 2, 10, 20, -30};
    s.fieldOfView = 30 + seed;
    s.objectScaleX = 2;
    s.objectScaleY = 3;
    s.objectScaleZ = 4;
    s.objectPosition = Position3D{-seed, 0.5, 0.25, 1, 2, 3};
    s.orthographic = true;
    s.renderMode = 5;
    s.lightMode = 6;
    s.time = 1.5;
    s.crossSection = CrossSection3D{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 7, 8, 9, 0.75, -1, true, true, false, true};
    s.auxiliaryRed = 0.9;
    s.auxiliaryGreen = 0.8;
    s.auxiliaryBlue = 0.7;
    s.faceRed = 0.125;
    s.faceGreen = 0.25;
    s.faceBlue = 0.375;
    s.opacity = 0.5;
    s.lineWidth = 2.5;
    s.creaseValue = 33;
    s.orthographicScale = 4.5;
    return s;
}

TEST_F(Layer3DReaderTest, WhatTheWriterWritesReadsBack)
{
    // The fixture's give helpers fill `record`, so the record to write is swapped in, filled and
    // written, then swapped out. `written` keeps it for the comparisons, and `record` is a fresh
    // one again.
    Layer3DInfo written = freshRecord();
    std::swap(written, record);
    record.originVertical = -4;
    record.originHorizontal = 9;
    record.sizeVertical = 480;
    record.sizeHorizontal = 640;
    record.scaleX = 0.5;
    record.scaleY = 2.0;
    record.duration = 3.25;
    record.offsetHeight = 11;
    record.offsetWidth = -12;
    record.documentHeight = 1000;
    record.documentWidth = 2000;
    // A non-ASCII path with backslashes, to see the UTF-16 units pass through unchanged.
    record.fileName = ownedText(u"C:\\Szenen\\B\u00e4r.vxo");
    record.viewIndex = 3;
    giveStates({u"Vorne", u"Seite"});
    record.states[0] = distinctState(1);
    record.states[1] = distinctState(2);
    record.texturesExternal = true;
    record.texturesVisible = false;
    giveTextures({u"Holz", u"Stein"}, {u"tex/holz.png", u"tex/stein.png"}, {2, -7}, {false, true});
    record.currentState = distinctState(3);
    giveScene();
    ASSERT_EQ(writeLayer3DInfo(&suites, top, &record), 0);
    std::swap(written, record);
    // Counts are taken after writing, so the written tree is the baseline and the read may leave
    // nothing of its own behind.
    size_t descriptorsBefore = nodes.liveDescriptors(), listsBefore = nodes.liveLists();

    ASSERT_EQ(read(), 0);
    EXPECT_EQ(record.originVertical, -4);
    EXPECT_EQ(record.originHorizontal, 9);
    EXPECT_EQ(record.sizeVertical, 480);
    EXPECT_EQ(record.sizeHorizontal, 640);
    EXPECT_EQ(record.scaleX, 0.5);
    EXPECT_EQ(record.scaleY, 2.0);
    EXPECT_EQ(record.duration, 3.25);
    EXPECT_EQ(record.offsetHeight, 11);
    EXPECT_EQ(record.offsetWidth, -12);
    EXPECT_EQ(record.documentHeight, 1000);
    EXPECT_EQ(record.documentWidth, 2000);
    ASSERT_NE(record.fileName, nullptr);
    EXPECT_EQ(std::u16string(record.fileName), u"C:\\Szenen\\B\u00e4r.vxo");
    EXPECT_EQ(record.viewIndex, 3);
    ASSERT_EQ(record.stateCount, 2u);
    EXPECT_EQ(std::u16string(record.stateNames[0]), u"Vorne");
    EXPECT_EQ(std::u16string(record.stateNames[1]), u"Seite");
    expectSameState(record.states[0], written.states[0]);
    expectSameState(record.states[1], written.states[1]);
    EXPECT_TRUE(record.texturesExternal);
    EXPECT_FALSE(record.texturesVisible);
    ASSERT_EQ(record.textureCount, 2u);
    EXPECT_EQ(std::u16string(record.textureNames[1]), u"Stein");
    EXPECT_EQ(std::u16string(record.texturePaths[0]), u"tex/holz.png");
    EXPECT_EQ(record.textureTypes[0], 2);
    EXPECT_EQ(record.textureTypes[1], -7);
    EXPECT_FALSE(record.textureVisible[0]);
    EXPECT_TRUE(record.textureVisible[1]);
    expectSameState(record.currentState, written.currentState);
    // Neither function was set before writing, and both read back as 0.
    EXPECT_EQ(record.textureFunction, 0);
    EXPECT_EQ(record.textureSizeFunction, 0);

    ASSERT_NE(record.scene, nullptr);
    const Mesh3D* mesh = record.scene->meshes;
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->name, "tri");
    ASSERT_EQ(mesh->vertexCount, 3);
    // The three vertices are compared byte for byte with those written.
    EXPECT_EQ(std::memcmp(mesh->vertices, written.scene->meshes->vertices, 3 * sizeof(Vector3D)), 0);
    ASSERT_EQ(mesh->faceCount, 1);
    EXPECT_EQ(mesh->faces[0].vertexIndices[2], 2);

    // Only the caller's tree is left.
    EXPECT_EQ(nodes.liveDescriptors(), descriptorsBefore);
    EXPECT_EQ(nodes.liveLists(), listsBefore);
    EXPECT_EQ(handles.liveCount(), 0u);
    EXPECT_EQ(strings.liveCount(), 0u);
    freeLayer3DInfo(&written);
}

TEST_F(Layer3DReaderTest, AnEmptyDescriptorLeavesANewLayerAsItWas)
{
    // Set to a non-starting value, so the byte comparison shows that the reader resets the whole
    // record to a new layer's values rather than keeping what was there.
    record.textureFunction = 5;
    ASSERT_EQ(read(), 0);
    Layer3DInfo fresh = freshRecord();
    EXPECT_EQ(std::memcmp(&record, &fresh, sizeof record), 0);
}

TEST_F(Layer3DReaderTest, PartialObjectsFillWhatTheyHoldAndTheRestTakesItsStartingValue)
{
    // Each object holds one of its two members, keyed by text or by four-character code.
    putInt(putObject(top, "origin"), fourCC("Hrzn"), 5);
    putFloat(putObject(top, "scale"), "y", 2.0);
    putInt(putObject(top, fourCC("Sz  ")), fourCC("Vrtc"), 10);
    putInt(top, "key3DTextureSizeFunction", 77);
    DescriptorRef fr = putObject(top, "frameReader");
    putInt(putObject(fr, "documentSize"), "height", 321);
    putInt(putObject(fr, "offset"), "width", 13);
    // Presets the read must replace with starting values, not keep.
    record.originVertical = 99;
    record.offsetHeight = 99;
    ASSERT_EQ(read(), 0);
    EXPECT_EQ(record.originHorizontal, 5);
    // 99 becomes 0: a member missing from a present object takes the new layer's value, just as
    // sizeHorizontal takes 800 from the 600 by 800 size.
    EXPECT_EQ(record.originVertical, 0);
    EXPECT_EQ(record.scaleX, 1.0);
    EXPECT_EQ(record.scaleY, 2.0);
    EXPECT_EQ(record.sizeVertical, 10);
    EXPECT_EQ(record.sizeHorizontal, 800);
    EXPECT_EQ(record.documentHeight, 321);
    EXPECT_EQ(record.documentWidth, 800);
    EXPECT_EQ(record.offsetWidth, 13);
    EXPECT_EQ(record.offsetHeight, 0);
    EXPECT_EQ(record.textureSizeFunction, 77);
    EXPECT_EQ(record.textureFunction, 0);
}

TEST_F(Layer3DReaderTest, FieldOfViewComesInRadiansAndAbsentValuesTakeTheFormatsDefaults)
{
    DescriptorRef fr = putObject(top, "frameReader");
    DescriptorRef state = putObject(fr, "key3DState");
    // 0.7330382858376184 radians is 42 degrees, and the record holds degrees.
    putFloat(state, "key3DCurrentFOV", 0.7330382858376184);
    DescriptorRef section = putObject(state, "key3DCrossSection");
    putFloat(section, "key3DCrossSectionOffset", 2.0);
    ListRef list = putList(fr, "key3DStateList");
    // A saved state with no values at all.
    appendObject(list, "key3DState");
    // Non-zero presets that an absent key must bring back to the format's default, 0.
    record.currentState.renderMode = 4;
    record.currentState.lightMode = 4;
    record.currentState.crossSection.alignment = 4;
    ASSERT_EQ(read(), 0);
    EXPECT_EQ(record.currentState.fieldOfView, 42.0);
    EXPECT_EQ(record.currentState.renderMode, 0);
    EXPECT_EQ(record.currentState.lightMode, 0);
    EXPECT_EQ(record.currentState.crossSection.alignment, 0);
    EXPECT_EQ(record.currentState.crossSection.offset, 2.0);
    // A saved state without values starts as a new layer's current state.
    ASSERT_EQ(record.stateCount, 1u);
    // A new layer's current state also has a field of view of 42, so the empty saved state matches
    // it and the explicit check agrees.
    expectSameState(record.states[0], freshRecord().currentState);
    EXPECT_EQ(record.states[0].fieldOfView, 42.0);
}

TEST_F(Layer3DReaderTest, AlignmentKeepsTheLowSixteenBits)
{
    const struct {
        int32_t stored;
        int16_t read;
    } cases[] = {{65537, 1}, {-1, -1}, {0x12345, 0x2345}, {0x8000, -32768}, {-65536, 0}};
    // One cross-section object is rewritten and re-read for each case.
    DescriptorRef section =
        putObject(putObject(putObject(top, "frameReader"), "key3DState"), "key3DCrossSection");
    for (const auto& c : cases) {
        putInt(section, "key3DCrossSectionAlignment", c.stored);
        EXPECT_EQ(read(), 0) << c.stored;
        EXPECT_EQ(record.currentState.crossSection.alignment, c.read) << c.stored;
    }
}

TEST_F(Layer3DReaderTest, OrthographicIsTakenAsABooleanOrAnInteger)
{
    DescriptorRef state = putObject(putObject(top, "frameReader"), "key3DState");
    const struct {
        bool asBoolean;
        int32_t value;
        bool expected;
    } cases[] = {{true, 1, true}, {true, 0, false}, {false, 1, true}, {false, 0, false}, {false, -3, true}};
    for (const auto& c : cases) {
        // Preset to the opposite of the expected value, so a read that left the field alone would
        // fail.
        record.currentState.orthographic = !c.expected;
        if (c.asBoolean)
            putBool(state, "key3DOrthographic", c.value != 0);
        else
            putInt(state, "key3DOrthographic", c.value);
        EXPECT_EQ(read(), 0) << c.asBoolean << " " << c.value;
        EXPECT_EQ(record.currentState.orthographic, c.expected) << c.asBoolean << " " << c.value;
    }
}

// Unnamed states get an empty name rather than none; the third state, lacking a render mode, gets
// 0, not the second state's 2.
TEST_F(Layer3DReaderTest, StateListGivesEveryStateANameBufferEmptyWhenUnnamed)
{
    ListRef list = putList(putObject(top, "frameReader"), "key3DStateList");
    appendObject(list, "key3DState");
    DescriptorRef second = appendObject(list, "key3DState");
    putText(second, "key3DStateName", u"Zweite");
    putInt(second, "key3DRenderMode", 2);
    appendObject(list, "key3DState");
    ASSERT_EQ(read(), 0);
    ASSERT_EQ(record.stateCount, 3u);
    EXPECT_EQ(std::u16string(record.stateNames[0]), u"");
    EXPECT_EQ(std::u16string(record.stateNames[1]), u"Zweite");
    EXPECT_EQ(std::u16string(record.stateNames[2]), u"");
    EXPECT_EQ(record.states[1].renderMode, 2);
    EXPECT_EQ(record.states[2].renderMode, 0);
}

TEST_F(Layer3DReaderTest, StateNamesAreCutToTheirBuffer)
{
    ListRef list = putList(putObject(top, "frameReader"), "key3DStateList");
    // 2000 units are cut to kStateNameSize - 1 plus a terminator; a name of exactly kStateNameSize
    // - 1 units fits whole.
    putText(appendObject(list, "key3DState"), "key3DStateName", std::u16string(2000, u'x'));
    putText(appendObject(list, "key3DState"), "key3DStateName", std::u16string(kStateNameSize - 1, u'y'));
    ASSERT_EQ(read(), 0);
    ASSERT_EQ(record.stateCount, 2u);
    EXPECT_EQ(std::u16string(record.stateNames[0]), std::u16string(kStateNameSize - 1, u'x'));
    EXPECT_EQ(std::u16string(record.stateNames[1]), std::u16string(kStateNameSize - 1, u'y'));
}

TEST_F(Layer3DReaderTest, TexturesWithoutValuesOrObjectsGetNullTextsVisibleAndTypeZero)
{
    DescriptorRef fr = putObject(top, "frameReader");
    ListRef list = putList(fr, "key3DTextureList");
    // An object with no values; a float follows as the second element.
    appendObject(list, "key3DTextureObject");
    ls->putFloat(list, 1.0);  // an element that is no object
    DescriptorRef named = appendObject(list, "key3DTextureObject");
    putText(named, "key3DTextureName", u"");
    putText(named, "key3DTexturePath", u"p.png");
    putBool(named, "key3DTextureVisible", false);
    putInt(named, "key3DTextureType", 4);
    ASSERT_EQ(read(), 0);
    // The float element still counts as a texture, with the same null texts, visibility and type
    // as the empty object.
    ASSERT_EQ(record.textureCount, 3u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(record.textureNames[i], nullptr) << i;
        EXPECT_EQ(record.texturePaths[i], nullptr) << i;
        EXPECT_TRUE(record.textureVisible[i]) << i;
        EXPECT_EQ(record.textureTypes[i], 0) << i;
    }
    ASSERT_NE(record.textureNames[2], nullptr);
    // A name that is present but empty reads as an empty string, not as null like an absent one.
    EXPECT_EQ(std::u16string(record.textureNames[2]), u"");
    EXPECT_EQ(std::u16string(record.texturePaths[2]), u"p.png");
    EXPECT_FALSE(record.textureVisible[2]);
    EXPECT_EQ(record.textureTypes[2], 4);
}

TEST_F(Layer3DReaderTest, TheFileNameKeepsEveryUnitWithATerminator)
{
    // A two-unit surrogate pair and 3000 more units: the file name has no length cut, unlike state
    // names.
    std::u16string name = u"/home/\u00f8le/\U0001F600/";
    name += std::u16string(3000, u'a');
    putText(putObject(top, "frameReader"), "key3DFileName", name);
    ASSERT_EQ(read(), 0);
    ASSERT_NE(record.fileName, nullptr);
    EXPECT_EQ(std::u16string(record.fileName), name);
    // Two zero units follow the text.
    EXPECT_EQ(record.fileName[name.size()], 0);
    EXPECT_EQ(record.fileName[name.size() + 1], 0);
}

TEST_F(Layer3DReaderTest, ASceneThatCannotBeReadLeavesTheSceneNull)
{
    DescriptorRef fr = putObject(top, "frameReader");
    DescriptorRef scene = putObject(fr, "key3DScene");
    putInt(scene, fourCC("VrsM"), 1);
    // With no handle allowed to be created, the scene cannot be built; the read still returns 0
    // and the scene stays null.
    handles.setCreateBudget(0);
    ASSERT_EQ(read(), 0);
    EXPECT_EQ(record.scene, nullptr);
    // -1 lifts the budget for the rest of the test.
    handles.setCreateBudget(-1);

    // Faces whose corner indices are missing.
    ListRef meshes = putList(scene, fourCC("mshl"));
    DescriptorRef mesh = makeDescriptor();
    ls->putObject(meshes, fourCC("msho"), mesh);
    const int32_t face[9] = {3, 0, 0, 1, 0, 0, 0, 0, 0};
    // facl gets all nine integers but faci only its first four bytes; the read still returns 0 and
    // gives no scene at all.
    ds->putData(mesh, fourCC("facl"), sizeof face, face);
    ds->putData(mesh, fourCC("faci"), 4, face);
    ASSERT_EQ(read(), 0);
    EXPECT_EQ(record.scene, nullptr);
}

// The scene starts from the OBJ scene set-up, which has no file to read and gives none; a set-up
// that runs out of memory does not keep the nested scene from being read.
TEST_F(Layer3DReaderTest, TheNestedSceneIsReadAfterTheOBJSceneSetUp)
{
    DescriptorRef fr = putObject(top, "frameReader");
    putInt(putObject(fr, "key3DScene"), fourCC("VrsM"), 1);
    // The step's first request for memory is the set-up's.
    injectAllocFailures(0, 1);
    ASSERT_EQ(read(), 0);
    injectAllocFailures(0, 0);
    // Though the set-up's request failed, the nested scene is still built, with no meshes and no
    // materials since the scene object names none.
    ASSERT_NE(record.scene, nullptr);
    EXPECT_EQ(record.scene->meshes, nullptr);
    EXPECT_EQ(record.scene->materials, nullptr);
}

TEST_F(Layer3DReaderTest, ValuesOfTheWrongKindCountAsAbsent)
{
    // Each entry below sits under a key the reader knows but holds the wrong kind of value: an
    // integer or a list for an object, a float for an integer, text for an integer and so on. The
    // record must come out exactly as a fresh one.
    putInt(top, "origin", 3);
    ListRef scale = putList(top, "scale");
    ls->putFloat(scale, 2.0);
    putFloat(top, "key3DTextureFunction", 1.0);
    DescriptorRef size = putObject(top, fourCC("Sz  "));
    putFloat(size, fourCC("Hrzn"), 5.0);
    putText(size, fourCC("Vrtc"), u"7");
    DescriptorRef fr = putObject(top, "frameReader");
    putInt(fr, "key3DFileName", 1);
    putFloat(fr, "key3DViewIndex", 2.0);
    putInt(fr, "key3DDuration", 3);
    putObject(fr, "key3DStateList");
    putText(fr, "key3DTextureList", u"list");
    // Unlike key3DOrthographic, key3DTexturesVisible given as an integer is ignored.
    putInt(fr, "key3DTexturesVisible", 0);
    putList(fr, "key3DState");
    putInt(fr, "key3DScene", 0);
    ASSERT_EQ(read(), 0);
    Layer3DInfo fresh = freshRecord();
    EXPECT_EQ(std::memcmp(&record, &fresh, sizeof record), 0);

    // The host hands out no element of another class than the one asked for: the state is counted
    // and keeps its empty name and starting values.
    ListRef states = putList(fr, "key3DStateList");
    putInt(appendObject(states, "somethingElse"), "key3DLightMode", 8);
    putInt(appendObject(states, "key3DState"), "key3DLightMode", 9);
    ASSERT_EQ(read(), 0);
    ASSERT_EQ(record.stateCount, 2u);
    EXPECT_EQ(record.stateNames[0][0], u'\0');
    EXPECT_EQ(record.states[0].lightMode, 0);
    EXPECT_EQ(record.states[1].lightMode, 9);
}

TEST_F(Layer3DReaderTest, MissingSuitesOrRecordReadNothing)
{
    putInt(putObject(top, "origin"), fourCC("Hrzn"), 5);
    // A shallow copy of the record, compared byte for byte after each failed read.
    Layer3DInfo before = record;
    for (int missing = 0; missing < 5; ++missing) {
        DescriptorSuites s = suites;
        // Addresses of the copy's five suite pointers, cast so that one can be cleared by index;
        // `suites` itself stays whole.
        const void** slots[] = {
            reinterpret_cast<const void**>(&s.descriptorSuite), reinterpret_cast<const void**>(&s.listSuite),
            reinterpret_cast<const void**>(&s.keyIdSuite), reinterpret_cast<const void**>(&s.zstringSuite),
            reinterpret_cast<const void**>(&s.handleSuite)};
        *slots[missing] = nullptr;
        // With any one suite missing, the read returns 1 and leaves the record untouched, not even
        // reset to starting values.
        EXPECT_EQ(descriptorToLayer3DInfo(&s, top, &record), 1) << missing;
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << missing;
    }
    // A null suites pointer or a null record gives 1 as well.
    EXPECT_EQ(descriptorToLayer3DInfo(nullptr, top, &record), 1);
    EXPECT_EQ(descriptorToLayer3DInfo(&suites, top, nullptr), 1);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

// Writes a record with states, textures, a file name and a scene into the fixture's descriptor.
static void writeFullRecord(Layer3DReaderTest& t)
{
    // Three states, two textures, a file name and a scene are what the completion checks below
    // count; the record is then freed and re-initialised, so each read starts fresh against the
    // full tree.
    t.giveStates({u"a", u"b", u"c"});
    t.giveTextures({u"n1", u"n2"}, {u"p1", u"p2"}, {1, 2}, {true, false});
    t.record.fileName = Layer3DTest::ownedText(u"file.vxo");
    t.giveScene();
    ASSERT_EQ(writeLayer3DInfo(&t.suites, t.top, &t.record), 0);
    freeLayer3DInfo(&t.record);
    initLayer3DInfo(&t.record, Layer3DSize{600, 800});
}

TEST_F(Layer3DReaderTest, EveryFailedAllocationLeavesARecordThatReleasesCleanly)
{
    writeFullRecord(*this);
    size_t descriptorsBefore = nodes.liveDescriptors(), listsBefore = nodes.liveLists();
    bool completed = false;
    // Each pass fails one allocation later. Once a pass yields every part, the failure point lies
    // past the reader's last allocation and the loop stops, capped at 1000 passes.
    for (int pass = 0; !completed && pass < 1000; ++pass) {
        injectAllocFailures(pass, 1);
        ASSERT_EQ(read(), 0);
        injectAllocFailures(0, 0);
        // Complete only when the scene, all three states with the last name, both textures with
        // the second path, and the file name came through.
        completed = record.scene && record.stateCount == 3 && record.textureCount == 2 && record.fileName &&
                    record.stateNames[2] && record.texturePaths[1];
        // A list whose arrays could not be had is left out whole.
        EXPECT_TRUE(record.stateCount == 0 || (record.states && record.stateNames)) << pass;
        EXPECT_TRUE(record.textureCount == 0 || (record.textureNames && record.textureVisible)) << pass;
        // Freeing whatever a failed read left, then re-initialising, must bring every count back
        // to its baseline.
        freeLayer3DInfo(&record);
        initLayer3DInfo(&record, Layer3DSize{600, 800});
        EXPECT_EQ(nodes.liveDescriptors(), descriptorsBefore) << pass;
        EXPECT_EQ(nodes.liveLists(), listsBefore) << pass;
        EXPECT_EQ(strings.liveCount(), 0u) << pass;
        EXPECT_EQ(handles.liveCount(), 0u) << pass;
    }
    EXPECT_TRUE(completed);
}

TEST_F(Layer3DReaderTest, ObjectsAndListsTheHostCannotHandOutAreSkipped)
{
    writeFullRecord(*this);
    size_t descriptorsBefore = nodes.liveDescriptors(), listsBefore = nodes.liveLists();
    bool completed = false;
    // The host may make only `budget` descriptors and lists; whatever it cannot hand out is
    // skipped and the read still returns 0. The loop stops once the budget is large enough for the
    // scene.
    for (long budget = 0; !completed && budget < 1000; ++budget) {
        nodes.setMakeBudget(budget);
        ASSERT_EQ(read(), 0);
        // -1 removes the budget before the record is freed.
        nodes.setMakeBudget(-1);
        completed = record.scene != nullptr;
        freeLayer3DInfo(&record);
        initLayer3DInfo(&record, Layer3DSize{600, 800});
        EXPECT_EQ(nodes.liveDescriptors(), descriptorsBefore) << budget;
        EXPECT_EQ(nodes.liveLists(), listsBefore) << budget;
    }
    EXPECT_TRUE(completed);
}

TEST_F(Layer3DReaderTest, TheFormatsReadingsPartsWorkOnTheirOwnObjects)
{
    DescriptorRef position = makeDescriptor();
    // Only two keys are present: readPosition3D changes those and keeps the other four values,
    // unlike the whole-record read, which starts from a fresh record.
    putFloat(position, "key3DYAngle", 270.0);
    putFloat(position, "key3DXPos", -1.5);
    Position3D p{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(readPosition3D(&p, &suites, position), 0);
    expectSamePosition(p, Position3D{-1.5, 2, 3, 4, 270.0, 6});
    ds->free(position);

    DescriptorRef section = makeDescriptor();
    // The plane colour comes from a nested object keyed "green"; planeRed, absent there, keeps its
    // 0.25.
    putFloat(putObject(section, "key3DCrossSectionPlaneColor"), "green", 0.5);
    putBool(section, "key3DCrossSectionPlaneVisible", true);
    CrossSection3D c{};
    c.planeRed = 0.25;
    EXPECT_EQ(readCrossSection3D(&c, &suites, section), 0);
    EXPECT_EQ(c.planeRed, 0.25);
    EXPECT_EQ(c.planeGreen, 0.5);
    EXPECT_TRUE(c.planeVisible);
    ds->free(section);

    // Without a name buffer the name is not read.
    DescriptorRef state = makeDescriptor();
    putText(state, "key3DStateName", u"ignored");
    State3D s = freshRecord().currentState;
    // A null name buffer skips the name; with a buffer, the stored name replaces the 'q' already
    // in it.
    EXPECT_EQ(readState3D(&s, nullptr, &suites, state), 0);
    char16_t name[kStateNameSize] = {u'q', 0};
    EXPECT_EQ(readState3D(&s, name, &suites, state), 0);
    EXPECT_EQ(std::u16string(name), u"ignored");
    ds->free(state);
}
