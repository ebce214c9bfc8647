// The host's 3D-layer descriptor mirrored in one record: where the layer sits, its document,
// its saved view states, its textures and its scene. Reading fills a record from a descriptor,
// writing builds a descriptor from a record; both go through the host suites their caller hands
// them. Plain types only; nothing here throws.
#pragma once

#include "scene/DescriptorSuites.h"
#include "scene/HostLayout.h"

#include <cstdint>

struct Scene3D;

// The host suites the 3D-layer reader and writer work through, handed in by their caller.
struct DescriptorSuites {
    const HostDescriptorSuite* descriptorSuite;
    const HostListSuite* listSuite;
    const HostKeyIdSuite* keyIdSuite;
    const HostZStringSuite* zstringSuite;
    const HostHandleDisposeSuite* handleSuite;  // reader only: disposes of the nested scene's handle
};

KX_SUITE_POSITION(DescriptorSuites, descriptorSuite, 0);
KX_SUITE_POSITION(DescriptorSuites, listSuite, 1);
KX_SUITE_POSITION(DescriptorSuites, keyIdSuite, 2);
KX_SUITE_POSITION(DescriptorSuites, zstringSuite, 3);
KX_SUITE_POSITION(DescriptorSuites, handleSuite, 4);
KX_SUITE_SIZE(DescriptorSuites, 5);

// A camera or object placement; angles pass to and from the host unchanged.
struct Position3D {
    double x, y, z;
    double angleX, angleY, angleZ;
};

struct CrossSection3D {
    double planeRed, planeGreen, planeBlue;
    double intersectionRed, intersectionGreen, intersectionBlue;
    double offset;
    double planeTilt1;
    double planeTilt2;
    double planeOpacity;
    int16_t alignment;
    bool enabled;
    bool planeFlip;
    bool planeVisible;
    bool intersectionVisible;
};

// One view of the layer.
struct State3D {
    Position3D cameraPosition;
    double fieldOfView;  // degrees here, radians in the descriptor
    double objectScaleX, objectScaleY, objectScaleZ;
    Position3D objectPosition;
    bool orthographic;
    int32_t renderMode;
    int32_t lightMode;
    double time;
    CrossSection3D crossSection;
    double auxiliaryRed, auxiliaryGreen, auxiliaryBlue;
    double faceRed, faceGreen, faceBlue;
    double opacity;
    double lineWidth;
    double creaseValue;
    double orthographicScale;
};

// Units of a saved state's name buffer, terminator included.
constexpr uint32_t kStateNameSize = 512;

// The whole layer. The record owns every array, text and scene it points to.
struct Layer3DInfo {
    int32_t originVertical;
    int32_t originHorizontal;
    int32_t sizeVertical;
    int32_t sizeHorizontal;
    double scaleY;
    double scaleX;
    double duration;
    int32_t offsetHeight;
    int32_t offsetWidth;
    int32_t documentHeight;
    int32_t documentWidth;
    char16_t* fileName;
    int32_t viewIndex;
    uint32_t stateCount;
    char16_t** stateNames;  // stateCount buffers of kStateNameSize units
    State3D* states;
    bool texturesExternal;
    bool texturesVisible;
    bool* textureVisible;
    uint32_t textureCount;
    char16_t** textureNames;
    char16_t** texturePaths;
    int32_t* textureTypes;
    State3D currentState;
    Scene3D* scene;
    int32_t textureSizeFunction;  // read from the host, never written
    int32_t textureFunction;      // read from the host, never written
};

// The record and its parts on the host's target: every field in declaration order with its
// type's natural alignment.
KX_HOST_OFFSET(Position3D, x, 0);
KX_HOST_OFFSET(Position3D, y, 8);
KX_HOST_OFFSET(Position3D, z, 16);
KX_HOST_OFFSET(Position3D, angleX, 24);
KX_HOST_OFFSET(Position3D, angleY, 32);
KX_HOST_OFFSET(Position3D, angleZ, 40);
KX_HOST_SIZE(Position3D, 48);

KX_HOST_OFFSET(CrossSection3D, planeRed, 0);
KX_HOST_OFFSET(CrossSection3D, planeGreen, 8);
KX_HOST_OFFSET(CrossSection3D, planeBlue, 16);
KX_HOST_OFFSET(CrossSection3D, intersectionRed, 24);
KX_HOST_OFFSET(CrossSection3D, intersectionGreen, 32);
KX_HOST_OFFSET(CrossSection3D, intersectionBlue, 40);
KX_HOST_OFFSET(CrossSection3D, offset, 48);
KX_HOST_OFFSET(CrossSection3D, planeTilt1, 56);
KX_HOST_OFFSET(CrossSection3D, planeTilt2, 64);
KX_HOST_OFFSET(CrossSection3D, planeOpacity, 72);
KX_HOST_OFFSET(CrossSection3D, alignment, 80);
KX_HOST_OFFSET(CrossSection3D, enabled, 82);
KX_HOST_OFFSET(CrossSection3D, planeFlip, 83);
KX_HOST_OFFSET(CrossSection3D, planeVisible, 84);
KX_HOST_OFFSET(CrossSection3D, intersectionVisible, 85);
KX_HOST_SIZE(CrossSection3D, 88);

KX_HOST_OFFSET(State3D, cameraPosition, 0);
KX_HOST_OFFSET(State3D, fieldOfView, 48);
KX_HOST_OFFSET(State3D, objectScaleX, 56);
KX_HOST_OFFSET(State3D, objectScaleY, 64);
KX_HOST_OFFSET(State3D, objectScaleZ, 72);
KX_HOST_OFFSET(State3D, objectPosition, 80);
KX_HOST_OFFSET(State3D, orthographic, 128);
KX_HOST_OFFSET(State3D, renderMode, 132);
KX_HOST_OFFSET(State3D, lightMode, 136);
KX_HOST_OFFSET(State3D, time, 144);
KX_HOST_OFFSET(State3D, crossSection, 152);
KX_HOST_OFFSET(State3D, auxiliaryRed, 240);
KX_HOST_OFFSET(State3D, auxiliaryGreen, 248);
KX_HOST_OFFSET(State3D, auxiliaryBlue, 256);
KX_HOST_OFFSET(State3D, faceRed, 264);
KX_HOST_OFFSET(State3D, faceGreen, 272);
KX_HOST_OFFSET(State3D, faceBlue, 280);
KX_HOST_OFFSET(State3D, opacity, 288);
KX_HOST_OFFSET(State3D, lineWidth, 296);
KX_HOST_OFFSET(State3D, creaseValue, 304);
KX_HOST_OFFSET(State3D, orthographicScale, 312);
KX_HOST_SIZE(State3D, 320);

KX_HOST_OFFSET(Layer3DInfo, originVertical, 0);
KX_HOST_OFFSET(Layer3DInfo, originHorizontal, 4);
KX_HOST_OFFSET(Layer3DInfo, sizeVertical, 8);
KX_HOST_OFFSET(Layer3DInfo, sizeHorizontal, 12);
KX_HOST_OFFSET(Layer3DInfo, scaleY, 16);
KX_HOST_OFFSET(Layer3DInfo, scaleX, 24);
KX_HOST_OFFSET(Layer3DInfo, duration, 32);
KX_HOST_OFFSET(Layer3DInfo, offsetHeight, 40);
KX_HOST_OFFSET(Layer3DInfo, offsetWidth, 44);
KX_HOST_OFFSET(Layer3DInfo, documentHeight, 48);
KX_HOST_OFFSET(Layer3DInfo, documentWidth, 52);
KX_HOST_OFFSET(Layer3DInfo, fileName, 56);
KX_HOST_OFFSET(Layer3DInfo, viewIndex, 60);
KX_HOST_OFFSET(Layer3DInfo, stateCount, 64);
KX_HOST_OFFSET(Layer3DInfo, stateNames, 68);
KX_HOST_OFFSET(Layer3DInfo, states, 72);
KX_HOST_OFFSET(Layer3DInfo, texturesExternal, 76);
KX_HOST_OFFSET(Layer3DInfo, texturesVisible, 77);
KX_HOST_OFFSET(Layer3DInfo, textureVisible, 80);
KX_HOST_OFFSET(Layer3DInfo, textureCount, 84);
KX_HOST_OFFSET(Layer3DInfo, textureNames, 88);
KX_HOST_OFFSET(Layer3DInfo, texturePaths, 92);
KX_HOST_OFFSET(Layer3DInfo, textureTypes, 96);
KX_HOST_OFFSET(Layer3DInfo, currentState, 104);
KX_HOST_OFFSET(Layer3DInfo, scene, 424);
KX_HOST_OFFSET(Layer3DInfo, textureSizeFunction, 428);
KX_HOST_OFFSET(Layer3DInfo, textureFunction, 432);
KX_HOST_SIZE(Layer3DInfo, 440);

// A layer's pixel size, vertical first.
struct Layer3DSize {
    int32_t vertical;
    int32_t horizontal;
};

// Field of view: the record holds degrees, the descriptor radians.
constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr double kDegreesToRadians = 0.017453292519943295;

// Zero-fills the record and gives it the starting values of a new layer of `size`: scale 1,
// duration 10 s, view index 1, textures visible, and a current state with a 42-degree field of
// view, unit object scale, white auxiliary colour, full opacity, line width 1 and crease 80.
// Always 0; a null record is left alone.
int16_t initLayer3DInfo(Layer3DInfo* record, Layer3DSize size);

// Releases the scene, the file name, the states with their names and the textures with their
// texts, and leaves every pointer null and both counts 0. Always 0; accepts null.
int16_t freeLayer3DInfo(Layer3DInfo* record);

// A key of the 3D-layer descriptor: a four-character code used as it stands ('Hrzn'), or a string
// key ("origin") whose identifier the key-identifier suite gives at each use.
struct Layer3DKey {
    Layer3DKey(DescriptorKey code) : text(nullptr), code(code) {}
    Layer3DKey(const char* text) : text(text), code(0) {}
    const char* text;
    DescriptorKey code;
};

// The identifier of a key; 0 when the host gives none for a string key.
DescriptorKey layer3DKey(const DescriptorSuites* suites, Layer3DKey key);

// Fills a record fresh from initLayer3DInfo from the host's 3D-layer descriptor, which stays the
// caller's. Absent keys leave the values given by the format (origin 0, scale 1, size as it was,
// ...). 1 when the record, the suites record or one of its suites is missing (nothing read),
// else 0. A list whose arrays cannot be had is skipped with its count 0; every text read is
// kept within the buffer made for it.
int16_t descriptorToLayer3DInfo(const DescriptorSuites* suites, DescriptorRef descriptor,
                                Layer3DInfo* record);

// The parts of the reader; each reads what its object holds and returns 0.
int16_t readFrameReader(Layer3DInfo* record, const DescriptorSuites* suites, DescriptorRef object);
// A null name buffer leaves the state's name unread; a name buffer holds kStateNameSize units.
int16_t readState3D(State3D* state, char16_t* name, const DescriptorSuites* suites, DescriptorRef object);
int16_t readCrossSection3D(CrossSection3D* crossSection, const DescriptorSuites* suites,
                           DescriptorRef object);
int16_t readPosition3D(Position3D* position, const DescriptorSuites* suites, DescriptorRef object);

// Puts the record into a descriptor made by the caller, in the host's 3D-layer format. 1 when
// the suites record, the record or one of the first four suites is missing (nothing put), or
// when a descriptor, list, key or value cannot be made or put (what was put before stays);
// else 0.
int16_t writeLayer3DInfo(const DescriptorSuites* suites, DescriptorRef descriptor, const Layer3DInfo* record);

// The parts of the writer; each is 1 at the first thing it cannot make or put, else 0.
int16_t writeFrameReader(const Layer3DInfo* record, const DescriptorSuites* suites, DescriptorRef object);
// A null name writes no "key3DStateName"; a name is read within kStateNameSize units.
int16_t writeState3D(const State3D* state, const char16_t* name, const DescriptorSuites* suites,
                     DescriptorRef object);
int16_t writeCrossSection3D(const CrossSection3D* crossSection, const DescriptorSuites* suites,
                            DescriptorRef object);
int16_t writePosition3D(const Position3D* position, const DescriptorSuites* suites, DescriptorRef object);
