// Appends to a mesh's growable arrays.
//
// The caller keeps one growth hint per array and passes it on every append to
// that array: while the array is empty it is the room the first allocation
// makes; afterwards it equals the array's capacity. A full array doubles; when
// that cannot be had, one more try is made for the count plus a quarter (at
// least 100 more). An append that runs out of memory returns false and changes
// nothing.
#pragma once

#include "scene/Scene3D.h"

// Stores (a, b, c) as (a, -c, b).
bool addVertex(Mesh3D* mesh, int32_t& hint, double a, double b, double c);
bool addNormal(Mesh3D* mesh, int32_t& hint, double a, double b, double c);

bool addUV(Mesh3D* mesh, int32_t& hint, double u, double v);

// Each as addNormal and addUV would add it, one after the other (a failure leaves those before it
// added): normals[i] as (a, b, c), and coordinate i from uv[2i] and uv[2i + 1].
bool addNormals(Mesh3D* mesh, int32_t& hint, const Vector3D* normals, std::size_t count);
bool addUVs(Mesh3D* mesh, int32_t& hint, const float* uv, std::size_t count);

// On success the mesh takes over the face's four index arrays; on failure
// the caller still owns them.
bool addFace(Mesh3D* mesh, int32_t& hint, const Face3D& face);

// Room for the four index arrays of a face of `corners` corners, one after the other (vertex,
// normal, aux, UV), taken from the mesh's index blocks; a new block is added when the newest is
// full. The arrays belong to the mesh at once. Null when memory runs out or corners is negative.
int32_t* takeFaceIndices(Mesh3D* mesh, int32_t corners);

// Makes sure the newest index block has room for `slots` more slots (four per corner), adding a block
// of exactly that room when it has not. False, with the blocks as they were, when memory runs out.
bool reserveFaceIndices(Mesh3D* mesh, std::size_t slots);
