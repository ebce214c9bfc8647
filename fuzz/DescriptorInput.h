// Descriptor inputs of the fuzz targets and their seeds, on the host stand-in: bytes as the handle
// that "from handle" reads, what the writer can send, and the check that nothing is left behind.
#pragma once

#include "scene/Layer3D.h"

#include <cstddef>
#include <cstdint>

struct Scene3D;

// The stand-in's five suites.
DescriptorSuites standInSuites();

// A new stand-in handle holding a copy of the bytes; null when there are more than a handle holds.
HostHandle handleHolding(const uint8_t* data, size_t size);

// The bytes of a handle, as a seed file holds them.
bool writeHandle(HostHandle handle, const char* path);

// Whether the scene descriptor writer sends the scene. A scene whose every mesh has face corners
// and, when it has lines, all three line arrays must be sent: what the reader builds, the writer can
// send.
bool sceneSendable(Scene3D* scene);

// No descriptor, list, host string or handle of the stand-in is left. Ends each run.
void requireStandInEmpty();

// Gives the string keys of the 3D-layer descriptor their identifiers in one fixed order (the
// stand-in numbers them in order of first use), so that a seed written by one process means the
// same keys in another. Called before anything else uses a string key.
void fixLayer3DKeyIds();
