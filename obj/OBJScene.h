// A new scene read from an OBJ object file. Plain types only.
#pragma once

struct Scene3D;

// Creates a scene with its defaults and runs loadOBJ on it with no object path. The scene when
// the reader read its file to the end; otherwise null, with the scene released. With no path
// the reader opens nothing, so the result is null.
Scene3D* newOBJScene();
