#pragma once
// What the host received in a scene descriptor, in the terms a user reads: meshes with their
// counts, materials with colours and texture paths, the face total.

#include "scene/DescriptorSuites.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct MeshSummary {
    std::string name;
    int64_t vertices = 0, normals = 0, uvs = 0, faces = 0, corners = 0;
};

struct TextureSummary {
    int32_t slot = 0;  // 0 colour texture, 1 reflection image, ...
    std::string path;
};

struct MaterialSummary {
    std::string name;
    double ambient[3] = {0, 0, 0};
    double diffuse[3] = {0, 0, 0};
    double specular[3] = {0, 0, 0};
    std::vector<TextureSummary> textures;  // slots with a path only
};

struct SceneSummary {
    std::vector<MeshSummary> meshes;
    std::vector<MaterialSummary> materials;
    int32_t faceTotal = 0;
    size_t lights = 0, cameras = 0, instances = 0;
};

// Reads the summary from a scene descriptor of the stand-in; false when it is none.
bool summarizeScene(DescriptorRef scene, SceneSummary& summary);

void printSceneSummary(const SceneSummary& summary, std::ostream& out);
