/*
 * Checks how a 3D-layer record is set up, released and keyed. initLayer3DInfo fills a record of
 * known junk bytes with the layer size and fixed defaults. freeLayer3DInfo gives back every owned
 * block in a fixed order and nulls the pointers and counts. layer3DKey turns a four-character code
 * or a looked-up string key into a descriptor key. The fixture tests build owned arrays with the
 * shared helpers, so any block the release misses shows as a leak; the plain tests use records of
 * their own.
 */
#include "Layer3DTestSupport.h"

#include <cstring>

using Layer3DRecordTest = Layer3DTest;

TEST(Layer3DRecord, InitGivesANewLayersValuesAndZeroElsewhere)
{
    Layer3DInfo record;
    // Filling with 0xAB first proves init writes every byte, padding included, since the later
    // memcmp against a zeroed record fails on any untouched byte.
    std::memset(&record, 0xAB, sizeof record);
    // The size is given vertical first: 600 lands in sizeVertical and documentHeight, and 800 in
    // sizeHorizontal and documentWidth.
    EXPECT_EQ(initLayer3DInfo(&record, Layer3DSize{600, 800}), 0);

    Layer3DInfo expected;
    std::memset(&expected, 0, sizeof expected);
    expected.sizeVertical = 600;
    expected.documentHeight = 600;
    expected.sizeHorizontal = 800;
    expected.documentWidth = 800;
    expected.scaleX = expected.scaleY = 1.0;
    expected.duration = 10.0;
    expected.viewIndex = 1;
    expected.texturesVisible = true;
    State3D& state = expected.currentState;
    state.fieldOfView = 42.0;
    state.objectScaleX = state.objectScaleY = state.objectScaleZ = 1.0;
    state.auxiliaryRed = state.auxiliaryGreen = state.auxiliaryBlue = 1.0;
    state.opacity = 1.0;
    state.lineWidth = 1.0;
    state.creaseValue = 80.0;
    // The byte comparison covers every field, so a new field with a non-zero default must also be
    // set in expected or this check fails.
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
    EXPECT_EQ(record.currentState.fieldOfView, 42.0);
    EXPECT_EQ(record.stateCount, 0u);
    EXPECT_EQ(record.textureCount, 0u);
    EXPECT_EQ(record.scene, nullptr);

    // A null record is accepted by both calls, and each still reports 0.
    EXPECT_EQ(initLayer3DInfo(nullptr, Layer3DSize{1, 1}), 0);
    EXPECT_EQ(freeLayer3DInfo(nullptr), 0);
}

TEST(Layer3DRecord, FreeOnAFreshRecordReleasesNothingAndChangesNothing)
{
    Layer3DInfo record, before;
    initLayer3DInfo(&record, Layer3DSize{600, 800});
    std::memcpy(&before, &record, sizeof record);
    EXPECT_EQ(freeLayer3DInfo(&record), 0);
    // A fresh record owns no blocks, so release must leave every byte, size and defaults included,
    // exactly as init left them.
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST_F(Layer3DRecordTest, FreeReleasesEverythingTheRecordHoldsAndEmptiesIt)
{
    // Any block left behind shows as a leak in the sanitised run.
    giveScene();
    record.fileName = ownedText(u"scene.vxo");
    giveStates({u"Front", nullptr, u"Top"});
    giveTextures({u"a", nullptr}, {u"a.png", u"b.png"}, {0, 1}, {true, false});
    EXPECT_EQ(freeLayer3DInfo(&record), 0);
    EXPECT_EQ(record.scene, nullptr);
    EXPECT_EQ(record.fileName, nullptr);
    EXPECT_EQ(record.stateNames, nullptr);
    EXPECT_EQ(record.states, nullptr);
    EXPECT_EQ(record.textureNames, nullptr);
    EXPECT_EQ(record.texturePaths, nullptr);
    EXPECT_EQ(record.textureTypes, nullptr);
    EXPECT_EQ(record.textureVisible, nullptr);
    EXPECT_EQ(record.stateCount, 0u);
    EXPECT_EQ(record.textureCount, 0u);
    // A second release finds nothing more to do.
    EXPECT_EQ(freeLayer3DInfo(&record), 0);
}

// The scene, the file name, the state names then their array and the states, each texture's name
// and path, then the name, type, path and visible-flag arrays.
TEST_F(Layer3DRecordTest, FreeReleasesInTheOrderOfItsSteps)
{
    Scene3D* scene = newScene();
    record.scene = scene;
    record.fileName = ownedText(u"scene.vxo");
    giveStates({u"Front", nullptr, u"Top"});
    giveTextures({u"a", nullptr}, {u"a.png", u"b.png"}, {0, 1}, {true, false});
    const std::vector<void*> expected = {
        scene,
        record.fileName,
        record.stateNames[0],
        record.stateNames[2],
        record.stateNames,
        record.states,
        record.textureNames[0],
        record.texturePaths[0],
        record.texturePaths[1],
        record.textureNames,
        record.textureTypes,
        record.texturePaths,
        record.textureVisible,
    };
    FreedBlocks freed;
    EXPECT_EQ(freeLayer3DInfo(&record), 0);
    EXPECT_EQ(freed.blocks(), expected);
}

TEST_F(Layer3DRecordTest, FreeSkipsArraysThatWereNeverMade)
{
    // Only states and texturePaths exist here; stateNames, textureNames, textureTypes and
    // textureVisible stay null while both counts are non-zero. Release must therefore skip null
    // arrays instead of trusting the counts, and skip a null entry inside texturePaths.
    record.stateCount = 4;
    record.states = static_cast<State3D*>(checkedAllocArray(4, sizeof(State3D)));
    record.textureCount = 2;
    record.texturePaths = static_cast<char16_t**>(checkedAllocArray(2, sizeof(char16_t*)));
    record.texturePaths[0] = ownedText(u"p");
    record.texturePaths[1] = nullptr;
    EXPECT_EQ(freeLayer3DInfo(&record), 0);
    EXPECT_EQ(record.states, nullptr);
    EXPECT_EQ(record.texturePaths, nullptr);
}

TEST(Layer3DRecord, FieldOfViewConvertsBetweenDegreesAndRadians)
{
    double radians = 42.0 * kDegreesToRadians;
    // 42 degrees times π/180; converting back must give exactly 42.0, with no rounding drift.
    EXPECT_EQ(radians, 0.7330382858376184);
    EXPECT_EQ(radians * kRadiansToDegrees, 42.0);
}

TEST_F(Layer3DRecordTest, KeysAreFourCharacterCodesOrLookedUpStringKeys)
{
    EXPECT_EQ(layer3DKey(&suites, fourCC("Sz  ")), 0x537A2020u);
    EXPECT_EQ(layer3DKey(&suites, "origin"), key("origin"));
    EXPECT_NE(layer3DKey(&suites, "origin"), layer3DKey(&suites, "scale"));
    DescriptorSuites none = suites;
    none.keyIdSuite = nullptr;
    // Without a key suite a string key cannot be looked up and yields 0, while a four-character
    // code needs no lookup and passes through unchanged.
    EXPECT_EQ(layer3DKey(&none, "origin"), 0u);
    EXPECT_EQ(layer3DKey(&none, fourCC("Hrzn")), fourCC("Hrzn"));
    EXPECT_EQ(layer3DKey(nullptr, "origin"), 0u);
}
