// Reading a host scene descriptor (the format sceneToDescriptor writes) back into a new scene.
//
// Keys the writer always sends are read without a presence test; a key that is absent or holds
// a value of another kind leaves its field as the record started: the scene and its meshes start
// zero-filled, lights, cameras, materials, instances and tracks from their allocators' defaults
// (an instance's type is 0 when 'tYpE' is absent). Names of the scene, lights, cameras and
// meshes are read with a capacity of 40 bytes, material, instance and track names with 80, map
// paths with the slot's whole 2048. Every descriptor and list the reader obtains from the host,
// the top descriptor included, is freed once read.
#pragma once

#include "scene/DescriptorSuites.h"

struct Scene3D;
struct KeyTrack3D;

// Builds a new scene from a flattened scene descriptor and stores it in `scene` (what the
// location held before is overwritten, not released). False, with `scene` not written and
// everything made released, when a suite, the handle or `scene` is missing, the handle cannot be
// turned into a descriptor, memory runs out, or a mesh's corner indices ('faci') do not cover
// the corners its faces ('facl') declare.
//
// Data blocks give counts of whole elements (a remainder is ignored). The three line blocks
// share one count: the smallest of those present, so each line array holds at least that many
// elements. Corner indices are carried as they are, not checked against the mesh's arrays.
bool descriptorToScene(const HostDescriptorSuite* descriptorSuite, const HostListSuite* listSuite,
                       HostHandle handle, Scene3D** scene);

// Reads one key track object into `track`, which must come from newKeyTrack: its name, flag and
// keys are replaced (the keys it held are released). The key count is 'KeyS' held to the number
// of key objects in 'KAFL' (0 when that list is absent), so every key is read from an object;
// keys whose object is not given stay zero. False when a suite or the track is missing or memory
// runs out (the track then has no keys).
bool descriptorToTrack(const HostDescriptorSuite* descriptorSuite, DescriptorRef trackObject,
                       KeyTrack3D* track, const HostListSuite* listSuite);
