// Conversion of a scene into the host's scene descriptor: a tree of keyed values built through
// the host's descriptor and list suites and handed over as one host handle.
//
// The host's puts take over the descriptors and lists put into a descriptor or list, so the
// writer frees only the top descriptor once it is flattened; on any failure it frees whatever it
// made, and the host is left with nothing.
#pragma once

#include "scene/DescriptorSuites.h"

struct Scene3D;
struct KeyTrack3D;

// True: `handle` holds the scene descriptor, owned by the caller. False when a suite, the scene
// or the handle location is null, when a mesh has no face corners or holds counts or arrays
// that cannot be sent, when memory runs out, or when a suite operation fails; `handle` is then
// not written.
bool sceneToDescriptor(const HostDescriptorSuite* descriptorSuite, const HostListSuite* listSuite,
                       Scene3D* scene, HostHandle* handle);

// As sceneToDescriptor, for a caller that frees the scene right after: each mesh array is released
// as soon as the descriptor holds it, so that the scene and its descriptor are never both held
// whole. Whether or not the conversion succeeds, the scene is left with its records and meshes
// that may have lost their arrays (their counts then 0), to be freed with freeScene.
bool sceneToDescriptorReleasing(const HostDescriptorSuite* descriptorSuite, const HostListSuite* listSuite,
                                Scene3D* scene, HostHandle* handle);

// Makes a new descriptor holding one key track and stores it in `descriptor`, which the caller
// then owns. False, with `descriptor` not written and nothing left behind, when a suite
// operation fails or the track's keys are missing.
bool trackToDescriptor(const HostDescriptorSuite* descriptorSuite, const HostListSuite* listSuite,
                       KeyTrack3D* track, DescriptorRef* descriptor);
