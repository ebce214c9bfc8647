// The seed writers of the fuzz targets other than the import entry; each writes its files into the
// folder given and is false when one cannot be written.
#pragma once

#include <string>

// Object files with their libraries, in the fuzz_obj input form.
bool writeOBJSeeds(const std::string& folder);

// Scene descriptors as the host receives them, from the sample object and from a scene with every
// kind of record and block.
bool writeSceneDescriptorSeeds(const std::string& folder, const std::string& samplePath);

// 3D-layer descriptors holding those scenes, saved states and textures. The string keys' identifiers
// must have been fixed first (fixLayer3DKeyIds).
bool writeLayer3DSeeds(const std::string& folder, const std::string& samplePath);
