#pragma once
// The import entry the plug-in shell calls. Plain types only: the shell is built without Qt.

struct Scene3D;

// Reads the VXO object file at `path` (zero-terminated UTF-16, any length) into a new scene.
// Returns null when the file cannot be read, is refused, or memory runs out; the caller owns
// the scene and releases it with freeScene.
Scene3D* importVXOFile(const char16_t* path);
