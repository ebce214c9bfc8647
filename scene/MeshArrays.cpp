#include "scene/MeshArrays.h"

#include <cstdint>
#include <cstring>

// Makes room for one more element, growing the array as the hint says.
template <class Element>
static bool reserveOne(Element*& array, int32_t count, int32_t& hint)
{
    if (count == INT32_MAX)
        return false;
    if (count > 0 && count < hint)
        return true;

    int32_t capacity;
    Element* grown = nullptr;
    if (count == 0) {
        capacity = hint > 0 ? hint : 1;
        grown = static_cast<Element*>(checkedAllocArray(capacity, sizeof(Element)));
    } else {
        // A hint below the count can only be a caller's slip; grow from the count then.
        const int32_t full = count > hint ? count : hint;
        if (full <= INT32_MAX / 2) {
            capacity = full * 2;
            grown = static_cast<Element*>(checkedAllocArray(capacity, sizeof(Element)));
        }
        // When doubling is refused, grow by a quarter (at least 100 elements): steps of a fixed size
        // would copy the whole array again every few appends as memory runs short.
        if (!grown) {
            const int32_t step = count / 4 > 100 ? count / 4 : 100;
            capacity = count <= INT32_MAX - step ? count + step : INT32_MAX;
            grown = static_cast<Element*>(checkedAllocArray(capacity, sizeof(Element)));
        }
    }
    if (!grown)
        return false;

    if (count > 0)
        std::memcpy(grown, array, static_cast<std::size_t>(count) * sizeof(Element));
    freeBlock(array);
    array = grown;
    hint = capacity;
    return true;
}

template <class Element>
static bool append(Element*& array, int32_t& count, int32_t& hint, const Element& element)
{
    if (!reserveOne(array, count, hint))
        return false;
    array[count] = element;
    ++count;
    return true;
}

bool addVertex(Mesh3D* mesh, int32_t& hint, double a, double b, double c)
{
    if (!mesh)
        return false;
    return append(mesh->vertices, mesh->vertexCount, hint, Vector3D{a, -c, b});
}

bool addNormal(Mesh3D* mesh, int32_t& hint, double a, double b, double c)
{
    if (!mesh)
        return false;
    return append(mesh->normals, mesh->normalCount, hint, Vector3D{a, -c, b});
}

bool addUV(Mesh3D* mesh, int32_t& hint, double u, double v)
{
    if (!mesh)
        return false;
    return append(mesh->uvs, mesh->uvCount, hint, TexCoord2D{u, v});
}

bool addNormals(Mesh3D* mesh, int32_t& hint, const Vector3D* normals, std::size_t count)
{
    if (!mesh)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!addNormal(mesh, hint, normals[i].x, normals[i].y, normals[i].z))
            return false;
    }
    return true;
}

bool addUVs(Mesh3D* mesh, int32_t& hint, const float* uv, std::size_t count)
{
    if (!mesh)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!addUV(mesh, hint, uv[2 * i], uv[2 * i + 1]))
            return false;
    }
    return true;
}

bool addFace(Mesh3D* mesh, int32_t& hint, const Face3D& face)
{
    if (!mesh)
        return false;
    return append(mesh->faces, mesh->faceCount, hint, face);
}

// Blocks start small, so that a mesh of a face or two costs little, and double up to a size
// beyond which doubling only wastes address space.
static const std::size_t kFirstBlockSlots = 64;
static const std::size_t kLargestBlockSlots = std::size_t(4) << 20;

// Puts a block of `capacity` slots in front of the mesh's blocks. False, with the blocks as they
// were, when memory runs out.
static bool addIndexBlock(Mesh3D* mesh, std::size_t capacity)
{
    if (capacity > (SIZE_MAX - sizeof(IndexBlock)) / sizeof(int32_t))
        return false;
    IndexBlock* block =
        static_cast<IndexBlock*>(checkedAlloc(sizeof(IndexBlock) + capacity * sizeof(int32_t)));
    if (!block)
        return false;
    block->next = mesh->indexBlocks;
    block->capacity = capacity;
    block->used = 0;
    mesh->indexBlocks = block;
    return true;
}

static bool hasRoom(const IndexBlock* block, std::size_t slots)
{
    return block && block->capacity - block->used >= slots;
}

bool reserveFaceIndices(Mesh3D* mesh, std::size_t slots)
{
    if (!mesh)
        return false;
    // Exactly the room asked for, so that faces counted beforehand leave nothing over.
    return slots == 0 || hasRoom(mesh->indexBlocks, slots) || addIndexBlock(mesh, slots);
}

int32_t* takeFaceIndices(Mesh3D* mesh, int32_t corners)
{
    if (!mesh || corners < 0)
        return nullptr;
    const std::size_t needed = std::size_t(corners) * 4;
    if (!hasRoom(mesh->indexBlocks, needed)) {
        std::size_t capacity = mesh->indexBlocks ? mesh->indexBlocks->capacity * 2 : kFirstBlockSlots;
        if (capacity > kLargestBlockSlots)
            capacity = kLargestBlockSlots;
        if (capacity < needed)
            capacity = needed;
        if (!addIndexBlock(mesh, capacity))
            return nullptr;
    }
    IndexBlock* block = mesh->indexBlocks;
    int32_t* slots = reinterpret_cast<int32_t*>(block + 1) + block->used;
    block->used += needed;
    return slots;
}
