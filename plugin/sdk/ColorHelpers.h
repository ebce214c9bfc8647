#pragma once
// The host's colour values: a record of four 16-bit components, copies and 8/16-bit conversions
// of it, lookups by image mode, and calls of the host's colour-services procedure.

#include <cstddef>
#include <cstdint>

constexpr int16_t resultMissingArgument = -1715;

// Four components; 8-bit values sit in the low byte.
struct HostColor {
    uint16_t component[4];
};

// The request handed to the host's colour-services procedure (a host record: fixed offsets).
struct ColorServicesRequest {
    int32_t recordSize;
    int16_t selector;  // 0 pick a colour, 1 convert
    int16_t sourceSpace;
    int16_t resultSpace;
    uint8_t reserved10[2];
    int32_t reserved12;
    int32_t reserved16;
    HostColor color;
    int32_t reserved28;
    int32_t selectorParameter;
};

static_assert(sizeof(HostColor) == 8, "a colour is four 16-bit components");
static_assert(offsetof(ColorServicesRequest, recordSize) == 0, "record size at byte 0");
static_assert(offsetof(ColorServicesRequest, selector) == 4, "selector at byte 4");
static_assert(offsetof(ColorServicesRequest, sourceSpace) == 6, "source space at byte 6");
static_assert(offsetof(ColorServicesRequest, resultSpace) == 8, "result space at byte 8");
static_assert(offsetof(ColorServicesRequest, reserved10) == 10, "unused bytes at byte 10");
static_assert(offsetof(ColorServicesRequest, reserved12) == 12, "reserved word at byte 12");
static_assert(offsetof(ColorServicesRequest, reserved16) == 16, "reserved word at byte 16");
static_assert(offsetof(ColorServicesRequest, color) == 20, "colour at byte 20");
static_assert(offsetof(ColorServicesRequest, reserved28) == 28, "reserved word at byte 28");
static_assert(offsetof(ColorServicesRequest, selectorParameter) == 32, "parameter at byte 32");
static_assert(sizeof(ColorServicesRequest) == 36, "the request is 36 bytes");

typedef int16_t (*ColorServicesProc)(ColorServicesRequest* request);

// Each answers 0, or -1715 when a pointer argument is null.
int16_t clearColor(HostColor* color);
int16_t copyColor(HostColor* destination, const HostColor* source);
// 8-bit components to 16 bits by shifting (255 becomes 65280).
int16_t colorBytesToWords(HostColor* destination, const HostColor* source);
// 16-bit components to their high byte.
int16_t colorWordsToBytes(HostColor* destination, const HostColor* source);

// Colour components of an image mode; modes without a table entry give 0.
int16_t componentCountForMode(int16_t mode);
// The colour space of an image mode, -1 when there is none.
int16_t colorSpaceForMode(int16_t mode);

// Size 36, selector 1 (convert), source space 0, result space -1, the rest 0.
int16_t initColorServicesRequest(ColorServicesRequest* request);
// The host's result; the colour changes only on success. -30900 without a procedure.
int16_t convertColor(ColorServicesProc proc, HostColor* color, int16_t sourceSpace, int16_t resultSpace);
// Asks the host to pick a colour starting from *color in *space; on success both take the
// host's answer.
int16_t requestColor(ColorServicesProc proc, HostColor* color, int16_t* space, int32_t parameter);
