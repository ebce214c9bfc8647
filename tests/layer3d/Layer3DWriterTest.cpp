/*
 * Writes a 3D-layer record into a fresh descriptor and reads the resulting tree back through the
 * shared readers. At each level it checks key order, value kinds and values: the top descriptor,
 * its frame reader, the current and saved states with their positions, colours and cross section,
 * the textures, the file name and the nested scene. Optional parts appear only when the record
 * holds them, and each is checked by the key it inserts into the fixed frame-reader layout.
 * Failure tests cap descriptor, host-string and handle creation or refuse single keys, and after
 * every attempt require that nothing created is still live.
 */
#include "tests/layer3d/Layer3DTestSupport.h"

#include <cmath>
#include <limits>

struct Layer3DWriterTest : Layer3DTest {
    // top holds the descriptor made by write() or by a test, so TearDown can free it even when a
    // check fails midway; 0 means none was made.
    DescriptorRef top = 0;

    void TearDown() override
    {
        if (top)
            ds->free(top);
        // The liveness check runs after top is freed and before the base teardown releases the
        // record.
        EXPECT_TRUE(nothingLive()) << "every descriptor, list, handle and host string is given back";
        Layer3DTest::TearDown();
    }

    // Each test calls this at most once, since top keeps only the latest descriptor for TearDown
    // to free.
    DescriptorRef write()
    {
        top = makeDescriptor();
        EXPECT_EQ(writeLayer3DInfo(&suites, top, &record), 0);
        return top;
    }

    uint32_t object(uint32_t node, Layer3DKey name) { return at(node, name).node; }
    uint32_t frameReader(DescriptorRef d) { return object(d, "frameReader"); }
};

// Expected keys in writing order with the kinds of their values; keysOf keeps order, so a write
// that reorders the same keys still fails.
static const KeyList kTopKeys = {{"pixelSourceType", kI}, {"descVersion", kI}, {"Sz  ", kO},
                                 {"origin", kO},          {"scale", kO},       {"frameReader", kO}};
// Frame-reader keys for a fresh record. The optional key3DScene and key3DFileName are inserted at
// positions 4 and 5 by the tests that set them.
static const KeyList kFrameReaderKeys = {{"frameReaderType", kI},
                                         {"descVersion", kI},
                                         {"documentSize", kO},
                                         {"offset", kO},
                                         {"key3DViewIndex", kI},
                                         {"key3DDuration", kF},
                                         {"key3DStateList", kL},
                                         {"key3DTexturesExternal", kB},
                                         {"key3DTexturesVisible", kB},
                                         {"key3DTextureList", kL},
                                         {"key3DState", kO}};
// Saved states put key3DStateName in front of these keys. Within the positions only the field of
// view is converted; the angles go as stored.
static const KeyList kStateKeys = {{"key3DCurrentCameraPosition", kO},
                                   {"key3DCurrentFOV", kF},
                                   {"key3DCurrentPosition", kO},
                                   {"key3DCurrentObjectXScale", kF},
                                   {"key3DCurrentObjectYScale", kF},
                                   {"key3DCurrentObjectZScale", kF},
                                   {"key3DOrthographic", kI},
                                   {"key3DOrthographicScale", kF},
                                   {"key3DAuxilaryColor", kO},
                                   {"key3DFaceColor", kO},
                                   {"key3DOpacity", kF},
                                   {"key3DLineWidth", kF},
                                   {"key3DCreaseValue", kF},
                                   {"key3DRenderMode", kI},
                                   {"key3DLightMode", kI},
                                   {"key3DTime", kF},
                                   {"key3DCrossSection", kO}};
static const KeyList kPositionKeys = {{"key3DXPos", kF},   {"key3DYPos", kF},   {"key3DZPos", kF},
                                      {"key3DXAngle", kF}, {"key3DYAngle", kF}, {"key3DZAngle", kF}};
static const KeyList kColourKeys = {{"red", kF}, {"green", kF}, {"blue", kF}};
static const KeyList kCrossSectionKeys = {{"key3DCrossSectionPlaneColor", kO},
                                          {"key3DCrossSectionIntersectionColor", kO},
                                          {"key3DCrossSectionOffset", kF},
                                          {"key3DCrossSectionPlaneTilt1", kF},
                                          {"key3DCrossSectionPlaneTilt2", kF},
                                          {"key3DCrossSectionPlaneOpacity", kF},
                                          {"key3DCrossSectionAlignment", kI},
                                          {"key3DCrossSectionEnabled", kB},
                                          {"key3DCrossSectionPlaneFlip", kB},
                                          {"key3DCrossSectionPlaneVisible", kB},
                                          {"key3DCrossSectionIntersectionVisible", kB}};

TEST_F(Layer3DWriterTest, AFreshRecordGivesTheWholeLayoutInOrder)
{
    DescriptorRef d = write();
    EXPECT_EQ(keysOf(d), kTopKeys);
    // A type code goes as the signed integer of its four-character code.
    EXPECT_EQ(at(d, "pixelSourceType").integer, int32_t(fourCC("3dKX")));
    EXPECT_EQ(at(d, "descVersion").integer, 1);
    // The size object's class is its own four-character code, while origin, scale and the others
    // use a string key of their own name; frameReader's class is FrameReader, with a capital F.
    EXPECT_EQ(at(d, fourCC("Sz  ")).classKey, fourCC("Sz  "));
    EXPECT_EQ(keysOf(object(d, fourCC("Sz  "))), (KeyList{{"Hrzn", kI}, {"Vrtc", kI}}));
    // From the record built as {600, 800}: Hrzn carries 800 and Vrtc carries 600.
    EXPECT_EQ(at(object(d, fourCC("Sz  ")), fourCC("Hrzn")).integer, 800);
    EXPECT_EQ(at(object(d, fourCC("Sz  ")), fourCC("Vrtc")).integer, 600);
    EXPECT_EQ(at(d, "origin").classKey, key("origin"));
    EXPECT_EQ(at(object(d, "origin"), fourCC("Hrzn")).integer, 0);
    EXPECT_EQ(at(object(d, "origin"), fourCC("Vrtc")).integer, 0);
    EXPECT_EQ(at(d, "scale").classKey, key("scale"));
    EXPECT_EQ(keysOf(object(d, "scale")), (KeyList{{"x", kF}, {"y", kF}}));
    EXPECT_EQ(at(object(d, "scale"), "x").number, 1.0);
    EXPECT_EQ(at(object(d, "scale"), "y").number, 1.0);
    EXPECT_EQ(at(d, "frameReader").classKey, key("FrameReader"));

    uint32_t fr = frameReader(d);
    EXPECT_EQ(keysOf(fr), kFrameReaderKeys);
    EXPECT_EQ(at(fr, "frameReaderType").integer, int32_t(fourCC("M3FR")));
    EXPECT_EQ(at(fr, "descVersion").integer, 1);
    EXPECT_EQ(at(fr, "documentSize").classKey, key("documentSize"));
    EXPECT_EQ(at(object(fr, "documentSize"), "width").integer, 800);
    EXPECT_EQ(at(object(fr, "documentSize"), "height").integer, 600);
    // offset reuses the width and height keys of documentSize, both 0 on a fresh record.
    EXPECT_EQ(keysOf(object(fr, "offset")), (KeyList{{"width", kI}, {"height", kI}}));
    EXPECT_EQ(at(object(fr, "offset"), "width").integer, 0);
    EXPECT_EQ(at(fr, "key3DViewIndex").integer, 1);
    EXPECT_EQ(at(fr, "key3DDuration").number, 10.0);
    EXPECT_TRUE(elements(at(fr, "key3DStateList").node).empty());
    // Booleans read back as integers 0 and 1: textures are not external, and texturesVisible
    // defaults to true.
    EXPECT_EQ(at(fr, "key3DTexturesExternal").integer, 0);
    EXPECT_EQ(at(fr, "key3DTexturesVisible").integer, 1);
    EXPECT_TRUE(elements(at(fr, "key3DTextureList").node).empty());
    EXPECT_EQ(at(fr, "key3DState").classKey, key("key3DState"));
    // Neither texture function key is written into the top descriptor.
    EXPECT_FALSE(has(d, "key3DTextureFunction"));
    EXPECT_FALSE(has(d, "key3DTextureSizeFunction"));
}

TEST_F(Layer3DWriterTest, TheCurrentStateGoesInRadiansWithAnIntegerOrthographicFlag)
{
    State3D& s = record.currentState;
    s.cameraPosition = Position3D{1, 2, 3, 30, 45, -90};
    s.objectPosition = Position3D{-1, -2, -3, 0.5, 0.25, 0.125};
    s.time = 2.5;
    s.renderMode = 7;
    s.lightMode = -3;
    s.faceRed = 0.5;
    s.crossSection.alignment = -1;
    s.crossSection.planeFlip = true;
    s.crossSection.intersectionGreen = 0.75;
    s.crossSection.planeTilt2 = 12.5;
    uint32_t state = object(frameReader(write()), "key3DState");

    EXPECT_EQ(keysOf(state), kStateKeys);
    // The 42-degree default goes in radians, the same value the record test checks.
    EXPECT_EQ(at(state, "key3DCurrentFOV").number, 0.7330382858376184);
    // orthographic is a bool in the record but is written as an integer rather than a boolean.
    EXPECT_EQ(at(state, "key3DOrthographic").kind, DescKind::Integer);
    EXPECT_EQ(at(state, "key3DOrthographic").integer, 0);
    EXPECT_EQ(at(state, "key3DCreaseValue").number, 80.0);
    EXPECT_EQ(at(state, "key3DRenderMode").integer, 7);
    EXPECT_EQ(at(state, "key3DLightMode").integer, -3);
    EXPECT_EQ(at(state, "key3DTime").number, 2.5);
    // Fields left unset keep init's defaults, such as an object scale of 1.
    EXPECT_EQ(at(state, "key3DCurrentObjectYScale").number, 1.0);

    uint32_t camera = object(state, "key3DCurrentCameraPosition");
    EXPECT_EQ(at(state, "key3DCurrentCameraPosition").classKey, key("key3DCurrentCameraPosition"));
    EXPECT_EQ(keysOf(camera), kPositionKeys);
    // Camera angles 30, 45 and -90 come out unchanged, unlike the field of view.
    const double cameraValues[] = {1, 2, 3, 30, 45, -90};
    for (size_t i = 0; i < kPositionKeys.size(); ++i)
        EXPECT_EQ(at(camera, kPositionKeys[i].first.c_str()).number, cameraValues[i])
            << kPositionKeys[i].first;
    EXPECT_EQ(at(object(state, "key3DCurrentPosition"), "key3DZAngle").number, 0.125);

    uint32_t auxiliary = object(state, "key3DAuxilaryColor");
    EXPECT_EQ(keysOf(auxiliary), kColourKeys);
    EXPECT_EQ(at(auxiliary, "blue").number, 1.0);
    EXPECT_EQ(at(object(state, "key3DFaceColor"), "red").number, 0.5);
    // faceGreen still holds init's zero; only faceRed was set.
    EXPECT_EQ(at(object(state, "key3DFaceColor"), "green").number, 0.0);

    uint32_t section = object(state, "key3DCrossSection");
    EXPECT_EQ(keysOf(section), kCrossSectionKeys);
    EXPECT_EQ(at(section, "key3DCrossSectionAlignment").integer, -1);
    // Cross-section flags read back as 0 or 1, and alignment keeps its sign.
    EXPECT_EQ(at(section, "key3DCrossSectionPlaneFlip").integer, 1);
    EXPECT_EQ(at(section, "key3DCrossSectionEnabled").integer, 0);
    EXPECT_EQ(at(section, "key3DCrossSectionPlaneTilt2").number, 12.5);
    EXPECT_EQ(at(object(section, "key3DCrossSectionIntersectionColor"), "green").number, 0.75);
    EXPECT_EQ(at(section, "key3DCrossSectionPlaneColor").classKey, key("key3DCrossSectionPlaneColor"));
}

TEST_F(Layer3DWriterTest, SavedStatesCarryTheirNamesAndTheCurrentStateNone)
{
    // The second name holds a non-ASCII letter, which must arrive as the same UTF-16 units.
    giveStates({u"Front", u"Oben \u00fc"});
    record.states[1].fieldOfView = 90.0;
    record.states[1].orthographic = true;
    uint32_t fr = frameReader(write());
    const auto& states = elements(at(fr, "key3DStateList").node);
    ASSERT_EQ(states.size(), 2u);
    const char16_t* names[] = {u"Front", u"Oben \u00fc"};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(states[i].value.classKey, key("key3DState"));
        KeyList expected = kStateKeys;
        // Each saved state has the current state's keys with key3DStateName in front.
        expected.insert(expected.begin(), KeyList::value_type{"key3DStateName", kH});
        EXPECT_EQ(keysOf(states[i].value.node), expected);
        EXPECT_EQ(at(states[i].value.node, "key3DStateName").wide(), names[i]);
    }
    // Saved states get the same conversion: 90 degrees is written as π/2.
    EXPECT_EQ(at(states[1].value.node, "key3DCurrentFOV").number, 90.0 * kDegreesToRadians);
    EXPECT_EQ(at(states[1].value.node, "key3DOrthographic").integer, 1);
    // The current state carries no name key.
    EXPECT_FALSE(has(object(fr, "key3DState"), "key3DStateName"));
}

TEST_F(Layer3DWriterTest, AStateNameIsReadWithinItsBuffer)
{
    // Slot 1 gets an empty name in a full-size buffer; slot 0's null name is then replaced by the
    // unterminated buffer below.
    giveStates({nullptr, u""});
    // A full buffer with no terminator: the name ends with the buffer's last unit.
    record.stateNames[0] = ownedText(u"", kStateNameSize);
    std::fill(record.stateNames[0], record.stateNames[0] + kStateNameSize, u'n');
    const auto& states = elements(at(frameReader(write()), "key3DStateList").node);
    ASSERT_EQ(states.size(), 2u);
    // For a buffer of N units all holding 'n', the name read back has N-1 units.
    EXPECT_EQ(at(states[0].value.node, "key3DStateName").wide(), std::u16string(kStateNameSize - 1, u'n'));
    EXPECT_EQ(at(states[1].value.node, "key3DStateName").wide(), u"");
}

TEST_F(Layer3DWriterTest, TexturesGoWithEmptyTextsForMissingOnesAndFlagsOnlyWhenKept)
{
    // Texture 0 has no name and texture 1 has no path; one type is negative, and the visible flags
    // differ.
    giveTextures({nullptr, u"Holz"}, {u"tex/a.png", nullptr}, {3, -2}, {false, true});
    uint32_t fr = frameReader(write());
    const auto& textures = elements(at(fr, "key3DTextureList").node);
    ASSERT_EQ(textures.size(), 2u);
    // Every texture object holds its name, path, visible flag and then its type, in that order.
    KeyList expected = {{"key3DTextureName", kH},
                        {"key3DTexturePath", kH},
                        {"key3DTextureVisible", kB},
                        {"key3DTextureType", kI}};
    for (const DescEntry& texture : textures) {
        EXPECT_EQ(texture.value.classKey, key("key3DTextureObject"));
        EXPECT_EQ(keysOf(texture.value.node), expected);
    }
    // A null name or path is sent as an empty host string rather than left out.
    EXPECT_EQ(at(textures[0].value.node, "key3DTextureName").wide(), u"");
    EXPECT_EQ(at(textures[0].value.node, "key3DTexturePath").wide(), u"tex/a.png");
    EXPECT_EQ(at(textures[0].value.node, "key3DTextureVisible").integer, 0);
    EXPECT_EQ(at(textures[0].value.node, "key3DTextureType").integer, 3);
    EXPECT_EQ(at(textures[1].value.node, "key3DTextureName").wide(), u"Holz");
    EXPECT_EQ(at(textures[1].value.node, "key3DTexturePath").wide(), u"");
    EXPECT_EQ(at(textures[1].value.node, "key3DTextureVisible").integer, 1);
    EXPECT_EQ(at(textures[1].value.node, "key3DTextureType").integer, -2);
}

TEST_F(Layer3DWriterTest, MissingTextureArraysGiveNoFlagsAndTypeZero)
{
    giveTextures({u"a"}, {u"b"}, {9}, {true});
    // Both arrays go while textureCount stays 1, so the writer must cope with null arrays: it
    // omits key3DTextureVisible and sends type 0.
    freeBlock(record.textureVisible);
    freeBlock(record.textureTypes);
    record.textureVisible = nullptr;
    record.textureTypes = nullptr;
    const auto& textures = elements(at(frameReader(write()), "key3DTextureList").node);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(keysOf(textures[0].value.node),
              (KeyList{{"key3DTextureName", kH}, {"key3DTexturePath", kH}, {"key3DTextureType", kI}}));
    EXPECT_EQ(at(textures[0].value.node, "key3DTextureType").integer, 0);
}

TEST_F(Layer3DWriterTest, AStateCountWithoutStatesSendsNoStates)
{
    // A count with no states array yields an empty list; the count goes back to 0 afterwards so
    // teardown sees a consistent record.
    record.stateCount = 5;
    EXPECT_TRUE(elements(at(frameReader(write()), "key3DStateList").node).empty());
    record.stateCount = 0;
}

TEST_F(Layer3DWriterTest, TheFileNameGoesAsAHostStringOfItsUnits)
{
    // The path holds backslashes, an accented letter and a character outside the basic plane that
    // takes two UTF-16 units; every unit must come back as it was.
    record.fileName = ownedText(u"C:\\Modelle\\W\u00fcrfel \U0001F3B2.vxo");
    uint32_t fr = frameReader(write());
    KeyList expected = kFrameReaderKeys;
    // key3DFileName goes after key3DViewIndex and before key3DDuration.
    expected.insert(expected.begin() + 5, KeyList::value_type{"key3DFileName", kH});
    EXPECT_EQ(keysOf(fr), expected);
    EXPECT_EQ(at(fr, "key3DFileName").wide(), u"C:\\Modelle\\W\u00fcrfel \U0001F3B2.vxo");
}

TEST_F(Layer3DWriterTest, TheSceneGoesNestedAndItsHandleIsGivenBack)
{
    giveScene();
    uint32_t fr = frameReader(write());
    KeyList expected = kFrameReaderKeys;
    // key3DScene goes between offset and key3DViewIndex.
    expected.insert(expected.begin() + 4, KeyList::value_type{"key3DScene", kO});
    EXPECT_EQ(keysOf(fr), expected);
    EXPECT_EQ(at(fr, "key3DScene").classKey, key("key3DScene"));
    uint32_t scene = object(fr, "key3DScene");
    // The nested scene carries its own version key and a mesh list; the mesh name comes as bytes,
    // and its three vertices as raw Vector3D bytes.
    EXPECT_EQ(at(scene, fourCC("VrsM")).integer, 1);
    const auto& meshes = elements(at(scene, fourCC("mshl")).node);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(at(meshes[0].value.node, fourCC("Nm  ")).bytes(), "tri");
    EXPECT_EQ(at(meshes[0].value.node, fourCC("verl")).bytes().size(), 3 * sizeof(Vector3D));
    // The handle used to carry the scene has been given back by the time the write returns.
    EXPECT_EQ(handles.liveCount(), 0u);
}

TEST_F(Layer3DWriterTest, ASceneThatCannotBeSentIsLeftOutAndTheRestWritten)
{
    struct Case {
        const char* what;
        bool facelessMesh;
        // -1 means no limit on handle creation; 0 refuses the first handle.
        long handleBudget;
    } cases[] = {{"a mesh without faces", true, -1}, {"no handle for the scene", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        giveScene();
        // An added mesh without faces makes the scene unsendable.
        if (c.facelessMesh)
            appendToList(record.scene->meshes, newMesh());
        handles.setCreateBudget(c.handleBudget);
        DescriptorRef d = makeDescriptor();
        // The write still reports 0, and the frame reader keeps its usual layout without
        // key3DScene.
        EXPECT_EQ(writeLayer3DInfo(&suites, d, &record), 0);
        EXPECT_EQ(keysOf(frameReader(d)), kFrameReaderKeys);
        ds->free(d);
        handles.setCreateBudget(-1);
        // Release and init give the next case a fresh record for giveScene.
        freeLayer3DInfo(&record);
        initLayer3DInfo(&record, Layer3DSize{600, 800});
    }
}

TEST_F(Layer3DWriterTest, MissingSuitesOrRecordPutNothing)
{
    top = makeDescriptor();
    const HostDescriptorSuite* noDescriptors = nullptr;
    const HostListSuite* noLists = nullptr;
    const HostKeyIdSuite* noKeys = nullptr;
    const HostZStringSuite* noStrings = nullptr;
    // Each row lacks exactly one of the descriptor, list, key-identifier and host-string suites.
    DescriptorSuites missing[] = {{noDescriptors, ls, ks, zs, hostHandleDisposeSuite()},
                                  {ds, noLists, ks, zs, hostHandleDisposeSuite()},
                                  {ds, ls, noKeys, zs, hostHandleDisposeSuite()},
                                  {ds, ls, ks, noStrings, hostHandleDisposeSuite()}};
    for (const DescriptorSuites& s : missing) {
        // Any missing required suite, a null suites pointer or a null record returns 1 before
        // anything goes into top.
        EXPECT_EQ(writeLayer3DInfo(&s, top, &record), 1);
        EXPECT_TRUE(keysOf(top).empty());
    }
    EXPECT_EQ(writeLayer3DInfo(nullptr, top, &record), 1);
    EXPECT_EQ(writeLayer3DInfo(&suites, top, nullptr), 1);
    EXPECT_TRUE(keysOf(top).empty());
    // The state and position writers also return 1 when given null arguments, and put nothing into
    // top.
    EXPECT_EQ(writeState3D(nullptr, nullptr, &suites, top), 1);
    EXPECT_EQ(writePosition3D(&record.currentState.cameraPosition, nullptr, top), 1);
    EXPECT_TRUE(keysOf(top).empty());

    // The handle suite is not needed for writing.
    DescriptorSuites noHandles = suites;
    noHandles.handleSuite = nullptr;
    EXPECT_EQ(writeLayer3DInfo(&noHandles, top, &record), 0);
    EXPECT_EQ(keysOf(top), kTopKeys);
}

// Fills the record with everything the writer sends.
static void fillRecord(Layer3DTest& t)
{
    t.giveScene();
    t.record.fileName = Layer3DTest::ownedText(u"x.vxo");
    t.giveStates({u"A", u"B"});
    t.giveTextures({u"t"}, {u"p"}, {1}, {true});
}

TEST_F(Layer3DWriterTest, EveryRefusedMakeFailsTheWriteAndLeavesNothingBehind)
{
    fillRecord(*this);
    bool completed = false;
    // The budget is the number of makes allowed before one is refused; raising it one at a time
    // refuses each make of the write in turn until one budget is enough, with 10000 as a cap.
    for (long budget = 0; !completed && budget < 10000; ++budget) {
        DescriptorRef d = makeDescriptor();
        nodes.setMakeBudget(budget);
        int16_t result = writeLayer3DInfo(&suites, d, &record);
        nodes.setMakeBudget(-1);
        completed = result == 0;
        if (completed) {
            // A completed write must reach key3DState, the frame reader's last key.
            EXPECT_TRUE(has(frameReader(d), "key3DState")) << budget;
        }
        ds->free(d);
        // Each refused make must unwind everything made before it.
        EXPECT_TRUE(nothingLive()) << budget;
    }
    EXPECT_TRUE(completed);
}

TEST_F(Layer3DWriterTest, EveryRefusedHostStringFailsTheWrite)
{
    fillRecord(*this);
    // The file name, two state names, a texture name and path.
    for (long budget = 0; budget < 5; ++budget) {
        DescriptorRef d = makeDescriptor();
        strings.setMakeBudget(budget);
        EXPECT_EQ(writeLayer3DInfo(&suites, d, &record), 1) << budget;
        strings.setMakeBudget(-1);
        ds->free(d);
        EXPECT_TRUE(nothingLive()) << budget;
    }
}

// A key-identifier suite that refuses one string key.
static const char* g_refusedKey = nullptr;
// Returns kDescBadParameter for the one key named in g_refusedKey and hands every other text to
// the regular key suite.
static SuiteResult refusingStringToKey(const char* text, DescriptorKey* key)
{
    if (g_refusedKey && std::string(text) == g_refusedKey)
        return kDescBadParameter;
    return hostKeyIdSuite()->stringToKey(text, key);
}

TEST_F(Layer3DWriterTest, AKeyTheHostRefusesFailsTheWrite)
{
    // Only stringToKey is set; every other member stays null.
    HostKeyIdSuite refusing{};
    refusing.stringToKey = refusingStringToKey;
    DescriptorSuites s = suites;
    s.keyIdSuite = &refusing;
    fillRecord(*this);
    // The refused keys sit at the top level, in the frame reader, in a texture class, in colours
    // and in positions, so a refusal is checked at each depth.
    for (const char* refused : {"origin", "key3DStateList", "key3DTextureObject", "red", "key3DXAngle"}) {
        g_refusedKey = refused;
        DescriptorRef d = makeDescriptor();
        EXPECT_EQ(writeLayer3DInfo(&s, d, &record), 1) << refused;
        ds->free(d);
        EXPECT_TRUE(nothingLive()) << refused;
    }
    // Clearing the global stops the refusal from reaching later tests.
    g_refusedKey = nullptr;
}

TEST_F(Layer3DWriterTest, ValuesPassUnchangedWhateverTheyHold)
{
    // Infinity, negative zero and the lowest int32 must pass unclamped; signbit tells -0.0 apart
    // from 0.0, which == cannot.
    record.currentState.opacity = std::numeric_limits<double>::infinity();
    record.duration = -0.0;
    record.originVertical = std::numeric_limits<int32_t>::min();
    DescriptorRef d = write();
    EXPECT_EQ(at(object(d, "origin"), fourCC("Vrtc")).integer, std::numeric_limits<int32_t>::min());
    EXPECT_TRUE(std::signbit(at(frameReader(d), "key3DDuration").number));
    EXPECT_EQ(at(object(frameReader(d), "key3DState"), "key3DOpacity").number,
              std::numeric_limits<double>::infinity());
}
