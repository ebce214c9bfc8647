// Release of a whole scene.
#pragma once

#include "scene/Scene3D.h"

// Releases the scene with every record and array reachable from it. Accepts
// null and scenes left half-built by a stopped load.
void freeScene(Scene3D* scene);

// Releases a mesh's faces with their index arrays, leaving it with none.
void freeMeshFaces(Mesh3D* mesh);
