#pragma once

#include "vxowriter/VXOWriter.h"

#include <array>
#include <cstdint>
#include <string>

// A colour image-map texture block of a surface, with the sub-chunks a modeller writes.
struct ImageBlockSpec {
    uint16_t projection = 0;
    uint16_t axis = 2;
    int32_t image = 1;
    uint16_t opacityType = 0;
    std::string vmapName;  // written only when not empty
    std::array<float, 3> centre{0, 0, 0};
    std::array<float, 3> size{1, 1, 1};
    std::array<float, 3> rotation{0, 0, 0};
    float wrapWidth = 1;
    float wrapHeight = 1;
};

// Writes the block as a BLOK sub-chunk of the surface being written.
void writeImageBlock(VXOWriter& w, const ImageBlockSpec& block);
