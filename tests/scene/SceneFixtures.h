// Small scene fixtures built in code for the scene tests.
#pragma once

#include "FreeScene.h"
#include "Scene3D.h"

#include <gtest/gtest.h>

#include <cstring>

// A face of n corners whose vertex indices run first, first + 1, ...; the
// other index arrays hold zeros, as the readers build them.
inline Face3D makeFace(int32_t n, int32_t first = 0, int32_t materialIndex = 0)
{
    Face3D face{};
    face.cornerCount = n;
    face.tag1 = 1;
    face.materialIndex = materialIndex;
    int32_t** arrays[] = {&face.vertexIndices, &face.normalIndices, &face.auxIndices,
                          &face.uvIndices};
    for (int32_t** array : arrays) {
        *array = static_cast<int32_t*>(checkedAllocArray(n, sizeof(int32_t)));
        for (int32_t i = 0; i < n; ++i)
            (*array)[i] = 0;
    }
    for (int32_t i = 0; i < n; ++i)
        face.vertexIndices[i] = first + i;
    return face;
}

inline void freeFaceArrays(Face3D& face)
{
    freeBlock(face.vertexIndices);
    freeBlock(face.normalIndices);
    freeBlock(face.auxIndices);
    freeBlock(face.uvIndices);
}

// Turns allocation failure injection off after each test.
struct AllocInjectionReset : ::testing::Test {
    void TearDown() override { injectAllocFailures(0, 0); }
};
