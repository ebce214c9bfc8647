#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Records that the VXO chunk loader hands to a reader. Each lives for one chunk; a reader that needs one
// later keeps a copy. Fields without a stated starting value start at 0, strings and lists empty.

// A four-character id as the file stores it: the first character is the most significant byte.
constexpr uint32_t vxoID(const char (&id)[5])
{
    return uint32_t(uint8_t(id[0])) << 24 | uint32_t(uint8_t(id[1])) << 16 | uint32_t(uint8_t(id[2])) << 8 |
           uint32_t(uint8_t(id[3]));
}

struct VXOScalarParam {
    float value = 0.0f;
    int32_t envelope = 0;
    int32_t spare = 0;  // nothing fills or reads it
};

struct VXOImageParam : VXOScalarParam {
    int32_t image = -1;  // clip index; -1: none
    uint16_t options = 0;
    float seamAngle = 0.0f;
};

// One image-map texture block: header, image-map and texture-map parts.
struct VXOBlockHeader {
    uint32_t spare1 = 0;  // nothing fills or reads the two
    uint32_t spare2 = 0;
    std::string ordinal;  // the file's ordinal is read and dropped; stays empty
    uint32_t blockType = 0;
    uint32_t channel = 0;
    float opacity = 0.0f;
    int32_t opacityEnvelope = 0;
    uint16_t opacityType = 0;
    uint16_t enabled = 0;
    uint16_t negative = 0;
    uint16_t axis = 0;
};

struct VXOImageMap {
    int32_t image = 0;  // clip index
    uint16_t projection = 0;
    std::string vmapName;
    uint16_t axis = 0;
    uint16_t wrapWidthMode = 0;
    uint16_t wrapHeightMode = 0;
    float wrapWidth = 0.0f;
    int32_t wrapWidthEnvelope = 0;
    float wrapHeight = 0.0f;
    int32_t wrapHeightEnvelope = 0;
    float aaStrength = 0.0f;
    uint16_t aaFlags = 0;
    uint16_t pixelBlending = 0;
    float sticky = 0.0f;
    int32_t stickyEnvelope = 0;
    float amplitude = 0.0f;
    int32_t amplitudeEnvelope = 0;
};

struct VXOTextureMap {
    float size[3] = {0.0f, 0.0f, 0.0f};
    int32_t sizeEnvelope = 0;
    float centre[3] = {0.0f, 0.0f, 0.0f};
    int32_t centreEnvelope = 0;
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    int32_t rotationEnvelope = 0;
    float falloff[3] = {0.0f, 0.0f, 0.0f};
    int32_t falloffEnvelope = 0;
    uint16_t falloffType = 0;
    std::string referenceObject;  // the file's reference object is read and dropped; stays empty
    uint16_t coordinateSystem = 0;
};

struct VXOTextureBlock {
    VXOBlockHeader header;
    VXOImageMap imageMap;
    VXOTextureMap textureMap;
};

struct VXOColourParam {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    int32_t envelope = 0;
    std::vector<VXOTextureBlock> blocks;  // colour textures in file order
};

// One SURF chunk. After reading the names the loader sets the values of luminosity to transparency to
// 0.0 and the smoothing angle to -1.0, so diffuse 1.0 and glossiness 0.4 here never reach a reader.
struct VXOSurface {
    VXOSurface() { colour.red = colour.green = colour.blue = 0.78431f; }

    std::string name;
    std::string source;
    VXOColourParam colour;
    VXOScalarParam luminosity;
    VXOScalarParam diffuse{1.0f};
    VXOScalarParam specular;
    VXOScalarParam glossiness{0.4f};
    VXOImageParam reflection;
    VXOImageParam transparency;
    VXOScalarParam further[3] = {{1.0f}, {0.0f}, {1.0f}};  // carried, never filled from the file
    float smoothingAngle = 0.0f;                           // radians
    uint16_t sidedness = 1;
};

// One CLIP chunk.
struct VXOClip {
    uint32_t index = 0;
    uint32_t type = 0;  // id of the clip's first sub-chunk, "STIL" for a still image
    std::string fileName;
    float spareF4[3] = {0.0f, 0.0f, 0.0f};  // nothing fills or reads these
    float spare[11] = {};
};

// One VMAP or VMAD chunk, or a generated map. Entry k is points[k], polygons[k] (VMAD only) and
// values[k * dimension] up to values[k * dimension + dimension - 1].
struct VXOVMap {
    std::vector<int32_t> points;
    std::vector<int32_t> polygons;
    std::vector<float> values;
    std::string name;
    uint32_t type = 0;  // "TXUV" for texture coordinates
    uint16_t dimension = 0;
    bool isVMAD = false;
};
