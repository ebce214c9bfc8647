#pragma once
// The records and callback sets the host hands the plug-in on every call of PluginMain.
// The host fixes their layout for the 32-bit target (4-byte pointers); the reserved byte
// arrays keep the fields we use at the host's offsets there. On a 64-bit build pointer
// fields are wider and later fields move, which is harmless: both sides use this header.

#include "scene/DescriptorSuites.h"
#include "scene/HostLayout.h"

#include <cstddef>
#include <cstdint>

// The host's one-byte boolean.
typedef uint8_t HostBoolean;

// The host's reference to this plug-in, passed back to dialog and access operations.
typedef intptr_t HostPluginRef;

struct HostBasicSuite;

struct HostRect16 {
    int16_t top, left, bottom, right;  // bottom and right exclusive
};

struct HostRect32 {
    int32_t top, left, bottom, right;  // bottom and right exclusive
};

// Every callback set starts with an int16 version and a uint16 count of the entries that
// follow; entry n lies at byte 4 * n on the host's target.

// Row buffers the host lends the plug-in (version 2, at least 5 entries).
struct HostBufferProcs {
    int16_t version;
    uint16_t count;
    int16_t (*allocate)(int32_t size, int32_t* bufferId);
    void* (*lock)(int32_t bufferId, HostBoolean moveHigh);
    void (*unlock)(int32_t bufferId);
    void (*free)(int32_t bufferId);
    int32_t (*space)();
};

// The host's handle callbacks (version 1, at least 8 entries).
struct HostHandleProcs {
    int16_t version;
    uint16_t count;
    HostHandle (*newHandle)(int32_t size);
    void (*disposeHandle)(HostHandle handle);
    int32_t (*getSize)(HostHandle handle);
    int16_t (*setSize)(HostHandle handle, int32_t newSize);
    void* (*lock)(HostHandle handle, int32_t lockFlag);
    void (*unlock)(HostHandle handle);
    void* reserved7;
    void* reserved8;
};

// The host's numbered data blocks (version 3, at least 4 entries).
struct HostResourceProcs {
    int16_t version;
    uint16_t count;
    int16_t (*countResources)(uint32_t type);
    HostHandle (*getResource)(uint32_t type, int16_t index);
    void (*deleteResource)(uint32_t type, int16_t index);
    int16_t (*addResource)(uint32_t type, HostHandle data);
};

typedef struct HostReadTokenOpaque* HostReadToken;
typedef struct HostWriteTokenOpaque* HostWriteToken;

// Reading a scripting descriptor key by key (version 0, at least 18 entries).
struct HostReadDescriptorProcs {
    int16_t version;
    uint16_t count;
    HostReadToken (*open)(HostHandle descriptor, const uint32_t* keys);
    int16_t (*close)(HostReadToken token);
    HostBoolean (*next)(HostReadToken token, uint32_t* key, uint32_t* type, int32_t* flags);
    void* reserved[15];
};

// Writing a scripting descriptor (version 0, at least 16 entries).
struct HostWriteDescriptorProcs {
    int16_t version;
    uint16_t count;
    HostWriteToken (*open)();
    int16_t (*close)(HostWriteToken token, HostHandle* descriptor);
    void* reserved3[9];
    // Puts a nested descriptor handle under key.
    int16_t (*putObject)(HostWriteToken token, uint32_t key, uint32_t type, HostHandle object);
    void* reserved13[4];
};

// The host's scripting parameters.
struct HostDescriptorParameters {
    int16_t version;
    int16_t playMode;
    int16_t hostWord4;  // cleared when a written descriptor is handed back
    uint8_t reserved6[2];
    HostHandle descriptor;
    HostWriteDescriptorProcs* writeProcs;
    HostReadDescriptorProcs* readProcs;
};

// The host's record of the file to read.
struct HostFileSpec {
    const char16_t* path;  // zero-terminated UTF-16
};

// The host's platform record; its first field owns the plug-in's dialogs.
struct HostWindowInfo {
    void* window;
};

// Parameter block of selector 0.
struct HostAboutRecord {
    HostWindowInfo* hostWindowInfo;
    HostBasicSuite* basicSuite;
    HostPluginRef pluginRef;
};

// The host's record of the 3D layer that read continue fills.
struct Host3DLayerRecord {
    uint8_t reserved0[4];
    HostHandle sceneDescriptor;
    uint8_t reserved8[4];
    int32_t hostWord12;  // cleared when the descriptor is handed over
    uint8_t reserved16[4];
    int32_t hostWord20;  // cleared when the descriptor is handed over
    uint8_t reserved24[1060];
    uint8_t hostFlag1084;  // set with the descriptor
    uint8_t reserved1085[3];
};

// Parameter block of selectors 1 to 17.
struct HostFormatRecord {
    uint8_t reserved0[12];
    int32_t memoryRequest;
    int32_t estimatedMinBytes;
    int32_t estimatedMaxBytes;
    uint8_t reserved24[20];
    int16_t imageMode;
    int16_t imageHeight;
    int16_t imageWidth;
    int16_t bitDepth;
    int16_t planeCount;
    uint8_t reserved54[2];
    int32_t horizontalResolution;  // 16.16 fixed point
    int32_t verticalResolution;
    uint8_t reserved64[768];
    void* dataPointer;
    HostRect16 rowRect16;
    int16_t firstPlane;
    int16_t lastPlane;
    int16_t columnStep;
    uint8_t reserved850[2];
    int32_t rowStep;
    int32_t planeStep;
    int16_t planeOrder[4];
    uint8_t reserved868[104];
    HostBufferProcs* bufferProcs;
    HostResourceProcs* resourceProcs;
    uint8_t reserved980[8];
    HostHandleProcs* handleProcs;
    uint8_t reserved992[8];
    int16_t (*advanceState)();
    uint8_t reserved1004[16];
    HostDescriptorParameters* descriptorParameters;
    uint8_t reserved1024[8];
    HostBasicSuite* basicSuite;
    HostPluginRef pluginRef;
    uint8_t reserved1040[28];
    int32_t requestedHeight;
    int32_t requestedWidth;
    uint8_t reserved1076[20];
    uint8_t flatImageOnly;
    uint8_t reserved1097[7];
    int32_t host32BitCoordinates;
    int32_t plugin32BitCoordinates;
    int32_t imageHeight32;
    int32_t imageWidth32;
    HostRect32 rowRect32;
    uint8_t reserved1136[48];
    HostFileSpec* fileSpec;
    uint8_t reserved1188[8];
    intptr_t layer3D;  // 0 none, 1 asked for, else the address of a Host3DLayerRecord
};

// Every field at the host's offset, every record at the host's size (checked on its target).
KX_HOST_OFFSET(HostRect16, top, 0);
KX_HOST_OFFSET(HostRect16, left, 2);
KX_HOST_OFFSET(HostRect16, bottom, 4);
KX_HOST_OFFSET(HostRect16, right, 6);
KX_HOST_SIZE(HostRect16, 8);

KX_HOST_OFFSET(HostRect32, top, 0);
KX_HOST_OFFSET(HostRect32, left, 4);
KX_HOST_OFFSET(HostRect32, bottom, 8);
KX_HOST_OFFSET(HostRect32, right, 12);
KX_HOST_SIZE(HostRect32, 16);

KX_HOST_OFFSET(HostBufferProcs, version, 0);
KX_HOST_OFFSET(HostBufferProcs, count, 2);
KX_HOST_OFFSET(HostBufferProcs, allocate, 4);
KX_HOST_OFFSET(HostBufferProcs, lock, 8);
KX_HOST_OFFSET(HostBufferProcs, unlock, 12);
KX_HOST_OFFSET(HostBufferProcs, free, 16);
KX_HOST_OFFSET(HostBufferProcs, space, 20);
KX_HOST_SIZE(HostBufferProcs, 24);

KX_HOST_OFFSET(HostHandleProcs, version, 0);
KX_HOST_OFFSET(HostHandleProcs, count, 2);
KX_HOST_OFFSET(HostHandleProcs, newHandle, 4);
KX_HOST_OFFSET(HostHandleProcs, disposeHandle, 8);
KX_HOST_OFFSET(HostHandleProcs, getSize, 12);
KX_HOST_OFFSET(HostHandleProcs, setSize, 16);
KX_HOST_OFFSET(HostHandleProcs, lock, 20);
KX_HOST_OFFSET(HostHandleProcs, unlock, 24);
KX_HOST_OFFSET(HostHandleProcs, reserved7, 28);
KX_HOST_OFFSET(HostHandleProcs, reserved8, 32);
KX_HOST_SIZE(HostHandleProcs, 36);

KX_HOST_OFFSET(HostResourceProcs, version, 0);
KX_HOST_OFFSET(HostResourceProcs, count, 2);
KX_HOST_OFFSET(HostResourceProcs, countResources, 4);
KX_HOST_OFFSET(HostResourceProcs, getResource, 8);
KX_HOST_OFFSET(HostResourceProcs, deleteResource, 12);
KX_HOST_OFFSET(HostResourceProcs, addResource, 16);
KX_HOST_SIZE(HostResourceProcs, 20);

KX_HOST_OFFSET(HostReadDescriptorProcs, version, 0);
KX_HOST_OFFSET(HostReadDescriptorProcs, count, 2);
KX_HOST_OFFSET(HostReadDescriptorProcs, open, 4);
KX_HOST_OFFSET(HostReadDescriptorProcs, close, 8);
KX_HOST_OFFSET(HostReadDescriptorProcs, next, 12);
KX_HOST_OFFSET(HostReadDescriptorProcs, reserved, 16);
KX_HOST_SIZE(HostReadDescriptorProcs, 76);

KX_HOST_OFFSET(HostWriteDescriptorProcs, version, 0);
KX_HOST_OFFSET(HostWriteDescriptorProcs, count, 2);
KX_HOST_OFFSET(HostWriteDescriptorProcs, open, 4);
KX_HOST_OFFSET(HostWriteDescriptorProcs, close, 8);
KX_HOST_OFFSET(HostWriteDescriptorProcs, reserved3, 12);
KX_HOST_OFFSET(HostWriteDescriptorProcs, putObject, 48);
KX_HOST_OFFSET(HostWriteDescriptorProcs, reserved13, 52);
KX_HOST_SIZE(HostWriteDescriptorProcs, 68);

KX_HOST_OFFSET(HostDescriptorParameters, version, 0);
KX_HOST_OFFSET(HostDescriptorParameters, playMode, 2);
KX_HOST_OFFSET(HostDescriptorParameters, hostWord4, 4);
KX_HOST_OFFSET(HostDescriptorParameters, reserved6, 6);
KX_HOST_OFFSET(HostDescriptorParameters, descriptor, 8);
KX_HOST_OFFSET(HostDescriptorParameters, writeProcs, 12);
KX_HOST_OFFSET(HostDescriptorParameters, readProcs, 16);
KX_HOST_SIZE(HostDescriptorParameters, 20);

KX_HOST_OFFSET(HostFileSpec, path, 0);
KX_HOST_SIZE(HostFileSpec, 4);

KX_HOST_OFFSET(HostWindowInfo, window, 0);
KX_HOST_SIZE(HostWindowInfo, 4);

KX_HOST_OFFSET(HostAboutRecord, hostWindowInfo, 0);
KX_HOST_OFFSET(HostAboutRecord, basicSuite, 4);
KX_HOST_OFFSET(HostAboutRecord, pluginRef, 8);
KX_HOST_SIZE(HostAboutRecord, 12);

KX_HOST_OFFSET(Host3DLayerRecord, reserved0, 0);
KX_HOST_OFFSET(Host3DLayerRecord, sceneDescriptor, 4);
KX_HOST_OFFSET(Host3DLayerRecord, reserved8, 8);
KX_HOST_OFFSET(Host3DLayerRecord, hostWord12, 12);
KX_HOST_OFFSET(Host3DLayerRecord, reserved16, 16);
KX_HOST_OFFSET(Host3DLayerRecord, hostWord20, 20);
KX_HOST_OFFSET(Host3DLayerRecord, reserved24, 24);
KX_HOST_OFFSET(Host3DLayerRecord, hostFlag1084, 1084);
KX_HOST_OFFSET(Host3DLayerRecord, reserved1085, 1085);
KX_HOST_SIZE(Host3DLayerRecord, 1088);

KX_HOST_OFFSET(HostFormatRecord, reserved0, 0);
KX_HOST_OFFSET(HostFormatRecord, memoryRequest, 12);
KX_HOST_OFFSET(HostFormatRecord, estimatedMinBytes, 16);
KX_HOST_OFFSET(HostFormatRecord, estimatedMaxBytes, 20);
KX_HOST_OFFSET(HostFormatRecord, reserved24, 24);
KX_HOST_OFFSET(HostFormatRecord, imageMode, 44);
KX_HOST_OFFSET(HostFormatRecord, imageHeight, 46);
KX_HOST_OFFSET(HostFormatRecord, imageWidth, 48);
KX_HOST_OFFSET(HostFormatRecord, bitDepth, 50);
KX_HOST_OFFSET(HostFormatRecord, planeCount, 52);
KX_HOST_OFFSET(HostFormatRecord, reserved54, 54);
KX_HOST_OFFSET(HostFormatRecord, horizontalResolution, 56);
KX_HOST_OFFSET(HostFormatRecord, verticalResolution, 60);
KX_HOST_OFFSET(HostFormatRecord, reserved64, 64);
KX_HOST_OFFSET(HostFormatRecord, dataPointer, 832);
KX_HOST_OFFSET(HostFormatRecord, rowRect16, 836);
KX_HOST_OFFSET(HostFormatRecord, firstPlane, 844);
KX_HOST_OFFSET(HostFormatRecord, lastPlane, 846);
KX_HOST_OFFSET(HostFormatRecord, columnStep, 848);
KX_HOST_OFFSET(HostFormatRecord, reserved850, 850);
KX_HOST_OFFSET(HostFormatRecord, rowStep, 852);
KX_HOST_OFFSET(HostFormatRecord, planeStep, 856);
KX_HOST_OFFSET(HostFormatRecord, planeOrder, 860);
KX_HOST_OFFSET(HostFormatRecord, reserved868, 868);
KX_HOST_OFFSET(HostFormatRecord, bufferProcs, 972);
KX_HOST_OFFSET(HostFormatRecord, resourceProcs, 976);
KX_HOST_OFFSET(HostFormatRecord, reserved980, 980);
KX_HOST_OFFSET(HostFormatRecord, handleProcs, 988);
KX_HOST_OFFSET(HostFormatRecord, reserved992, 992);
KX_HOST_OFFSET(HostFormatRecord, advanceState, 1000);
KX_HOST_OFFSET(HostFormatRecord, reserved1004, 1004);
KX_HOST_OFFSET(HostFormatRecord, descriptorParameters, 1020);
KX_HOST_OFFSET(HostFormatRecord, reserved1024, 1024);
KX_HOST_OFFSET(HostFormatRecord, basicSuite, 1032);
KX_HOST_OFFSET(HostFormatRecord, pluginRef, 1036);
KX_HOST_OFFSET(HostFormatRecord, reserved1040, 1040);
KX_HOST_OFFSET(HostFormatRecord, requestedHeight, 1068);
KX_HOST_OFFSET(HostFormatRecord, requestedWidth, 1072);
KX_HOST_OFFSET(HostFormatRecord, reserved1076, 1076);
KX_HOST_OFFSET(HostFormatRecord, flatImageOnly, 1096);
KX_HOST_OFFSET(HostFormatRecord, reserved1097, 1097);
KX_HOST_OFFSET(HostFormatRecord, host32BitCoordinates, 1104);
KX_HOST_OFFSET(HostFormatRecord, plugin32BitCoordinates, 1108);
KX_HOST_OFFSET(HostFormatRecord, imageHeight32, 1112);
KX_HOST_OFFSET(HostFormatRecord, imageWidth32, 1116);
KX_HOST_OFFSET(HostFormatRecord, rowRect32, 1120);
KX_HOST_OFFSET(HostFormatRecord, reserved1136, 1136);
KX_HOST_OFFSET(HostFormatRecord, fileSpec, 1184);
KX_HOST_OFFSET(HostFormatRecord, reserved1188, 1188);
KX_HOST_OFFSET(HostFormatRecord, layer3D, 1196);
KX_HOST_SIZE(HostFormatRecord, 1200);
