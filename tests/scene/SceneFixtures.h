// Small scene fixtures built in code for the scene tests.
#pragma once

#include "FreeScene.h"
#include "Scene3D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

// Gives a mesh two lines and one vertex normal, the arrays no reader fills; the values differ so
// their order shows.
inline void addLineArrays(Mesh3D* mesh)
{
    mesh->lineCount = 2;
    mesh->lncl = static_cast<Vector3D*>(checkedAllocArray(2, sizeof(Vector3D)));
    mesh->lnfl = static_cast<Vector3D*>(checkedAllocArray(2, sizeof(Vector3D)));
    mesh->lnmt = static_cast<int32_t*>(checkedAllocArray(2, sizeof(int32_t)));
    mesh->vnvlCount = 1;
    mesh->vnvl = static_cast<Vector3D*>(checkedAllocArray(1, sizeof(Vector3D)));
    for (int i = 0; i < 2; ++i) {
        mesh->lncl[i] = Vector3D{1.0 + i, 2.0, 3.0};
        mesh->lnfl[i] = Vector3D{-1.0, -2.0 - i, -3.0};
        mesh->lnmt[i] = 40 + i;
    }
    mesh->vnvl[0] = Vector3D{0.5, 0.25, 0.125};
}

inline void freeFaceArrays(Face3D& face)
{
    freeBlock(face.vertexIndices);
    freeBlock(face.normalIndices);
    freeBlock(face.auxIndices);
    freeBlock(face.uvIndices);
}

// Records, while it lives, every block freeBlock releases, in release order.
class FreedBlocks {
public:
    FreedBlocks()
    {
        blocks().clear();
        observeFreedBlocks(&record);
    }
    ~FreedBlocks() { observeFreedBlocks(nullptr); }
    FreedBlocks(const FreedBlocks&) = delete;
    FreedBlocks& operator=(const FreedBlocks&) = delete;

    static std::vector<void*>& blocks()
    {
        static std::vector<void*> released;
        return released;
    }

private:
    static void record(void* block) { blocks().push_back(block); }
};

// Turns allocation failure injection off after each test.
struct AllocInjectionReset : ::testing::Test {
    void TearDown() override { injectAllocFailures(0, 0); }
};
