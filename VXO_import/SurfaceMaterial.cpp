/*
 * Turns a read surface into a scene material. Colour scaled by diffuse and luminosity gives the
 * diffuse and emissive colours, and the other surface values fill the remaining fields. The
 * colour's chosen texture block gets UVs, by projection or from its own named map, and its image
 * goes into map slot 0. A reflection image goes into slot 1. The UV map name, smoothing threshold
 * and sidedness are stored in the surface info at the material's position.
 */
#include "VXO_import/VXO_read.h"

#include "VXO_import/UVProjection.h"

#include "scene/Scene3D.h"

#include <cmath>

// Gives null for no blocks. Otherwise it takes the last block whose opacity type is 0, else the
// last block: types {0, 2, 0, 1} pick the third.
const VXOTextureBlock* pickTextureBlock(const std::vector<VXOTextureBlock>& blocks)
{
    if (blocks.empty())
        return nullptr;
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        if (block->header.opacityType == 0)
            return &*block;
    }
    return &blocks.back();
}

// The image of a clip, or null when there is none: a clip that is not a still image has no file name.
static const char* clipImage(const VXOClip* clip)
{
    return clip && !clip->fileName.empty() ? clip->fileName.c_str() : nullptr;
}

// Places an image in a texture slot. A path too long for the slot leaves the slot as it was and gives false.
static bool setMapImage(MaterialMap3D& map, const char* path, double strength)
{
    if (!storeMapPath(&map, path))
        return false;
    map.strength = strength;
    map.flag = 0;
    return true;
}

bool KXVXOReader::addSurface(const VXOSurface& surface)
{
    Material3D* material = m_materials.findOrCreate(surface.name.c_str());
    // A surface whose material cannot be found or made gives false before anything is written.
    if (!material)
        return false;

    const VXOColourParam& colour = surface.colour;
    const float diffuse = surface.diffuse.value;
    const float luminosity = surface.luminosity.value;
    // Red 0.8 with diffuse 0.5 gives a diffuse red of 0.4.
    material->diffuseRed = colour.red * diffuse;
    material->diffuseGreen = colour.green * diffuse;
    material->diffuseBlue = colour.blue * diffuse;
    material->ambientRed = material->ambientGreen = material->ambientBlue = 0.0;
    material->emissiveRed = colour.red * luminosity;
    material->emissiveGreen = colour.green * luminosity;
    material->emissiveBlue = colour.blue * luminosity;
    material->specularRed = material->specularGreen = material->specularBlue = 1.0;
    // Glossiness 0.4 gives shininess 40.
    material->shininess = surface.glossiness.value * 100.0;
    material->shininess2 = surface.specular.value;
    material->transparency = surface.transparency.value;
    material->reflection = surface.reflection.value;
    const bool doubleSided = surface.sidedness == 3;
    material->twoSided = doubleSided;

    const float angle = surface.smoothingAngle;
    // An angle not above 0 (or not a number) keeps shading 2 and is stored as it is. A positive
    // angle gives shading 0 and its cosine: 0.5 gives about 0.878.
    float smoothing = angle;
    material->shading = 2;
    if (angle > 0.0f) {
        material->shading = 0;
        smoothing = float(std::cos(double(angle)));
    }

    UVMapName uvMapName;
    if (const VXOTextureBlock* block = pickTextureBlock(colour.blocks)) {
        if (const char* image = clipImage(findClip(block->imageMap.image))) {
            bool taken = false;
            // Projections 0 and 4 are both planar. Any other unlisted value leaves the slot empty
            // and the UV map name unset.
            switch (block->imageMap.projection) {
            case 0:
            case 4:
                uvMapName = projectUVs(surface, *this, *block, ProjectionPlanar);
                taken = !uvMapName.empty();
                break;
            case 1:
                uvMapName = projectUVs(surface, *this, *block, ProjectionCylindrical);
                taken = !uvMapName.empty();
                break;
            case 2:
                uvMapName = projectUVs(surface, *this, *block, ProjectionSpherical);
                taken = !uvMapName.empty();
                break;
            case 3:
                uvMapName = projectUVs(surface, *this, *block, ProjectionCubic);
                taken = !uvMapName.empty();
                break;
            case 5:  // the texture names its own UV map
                uvMapName = block->imageMap.vmapName;
                taken = true;
                break;
            default:
                break;
            }
            // An image path too long for the slot drops the UV map name, so the surface info
            // records none.
            if (taken && !setMapImage(material->maps[0], image, 1.0))
                uvMapName = UVMapName();
        }
    }

    // A negative reflection image index means no reflection map. A path that does not fit is
    // ignored here.
    if (surface.reflection.image >= 0) {
        if (const char* image = clipImage(findClip(surface.reflection.image)))
            setMapImage(material->maps[1], image, surface.reflection.value);
    }

    const int32_t position = m_materials.position(surface.name.c_str());
    SurfaceInfo& info = surfaceInfo(uint32_t(position));
    info.uvMapName = uvMapName;
    info.smoothing = smoothing;
    info.doubleSided = doubleSided ? 1 : 0;
    return true;
}
