/*
 * Starts, releases and keys the 3D-layer record. initLayer3DInfo zero-fills before it sets the
 * defaults, so a fresh record has null pointers and zero counts that freeLayer3DInfo can walk.
 * freeLayer3DInfo releases through the counts and then zeroes them. layer3DKey turns a code or a
 * string key into a descriptor key.
 */
#include "Layer3D.h"

#include "FreeScene.h"
#include "Scene3D.h"

#include <cstring>

int16_t initLayer3DInfo(Layer3DInfo* record, Layer3DSize size)
{
    if (!record)
        return 0;
    std::memset(record, 0, sizeof *record);
    record->sizeVertical = size.vertical;
    // The document size starts equal to the layer size.
    record->documentHeight = size.vertical;
    record->sizeHorizontal = size.horizontal;
    record->documentWidth = size.horizontal;
    record->scaleX = 1.0;
    record->scaleY = 1.0;
    record->duration = 10.0;
    record->viewIndex = 1;
    record->texturesVisible = true;

    State3D& state = record->currentState;
    state.fieldOfView = 42.0;
    state.objectScaleX = state.objectScaleY = state.objectScaleZ = 1.0;
    state.auxiliaryRed = state.auxiliaryGreen = state.auxiliaryBlue = 1.0;
    state.opacity = 1.0;
    state.lineWidth = 1.0;
    state.creaseValue = 80.0;
    return 0;
}

// Frees each non-null text of an array of `count`, then the array, and empties the slot.
static void freeTexts(char16_t**& texts, uint32_t count)
{
    if (!texts)
        return;
    for (uint32_t i = 0; i < count; ++i)
        freeBlock(texts[i]);
    freeBlock(texts);
    texts = nullptr;
}

template <class T>
static void freeArray(T*& array)
{
    freeBlock(array);
    array = nullptr;
}

int16_t freeLayer3DInfo(Layer3DInfo* record)
{
    if (!record)
        return 0;
    freeScene(record->scene);
    record->scene = nullptr;
    freeArray(record->fileName);
    freeTexts(record->stateNames, record->stateCount);
    freeArray(record->states);
    // Each texture's name and path, then the four arrays.
    for (uint32_t i = 0; i < record->textureCount; ++i) {
        if (record->textureNames)
            freeBlock(record->textureNames[i]);
        if (record->texturePaths)
            freeBlock(record->texturePaths[i]);
    }
    freeArray(record->textureNames);
    freeArray(record->textureTypes);
    freeArray(record->texturePaths);
    freeArray(record->textureVisible);
    // Counts without arrays would send a later writer or release past the end.
    record->stateCount = 0;
    record->textureCount = 0;
    return 0;
}

DescriptorKey layer3DKey(const DescriptorSuites* suites, Layer3DKey key)
{
    // A code key needs no suite: 'Hrzn' comes back as fourCC("Hrzn") even with null suites.
    if (!key.text)
        return key.code;
    DescriptorKey id = 0;
    // A missing suite or procedure, or a nonzero result, yields 0 instead of a partly written id.
    if (!suites || !suites->keyIdSuite || !suites->keyIdSuite->stringToKey ||
        suites->keyIdSuite->stringToKey(key.text, &id) != 0)
        return 0;
    return id;
}
