// Materials of a scene found by name and by position without walking the list, for readers that look
// them up once per surface or face. Plain types only.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

struct Material3D;
struct Scene3D;

// Answers as findOrCreateMaterial, findMaterialIndex and materialAtIndex do. It indexes the materials
// already in the scene's list when first asked; materials added afterwards must come through it.
class MaterialLookup {
public:
    explicit MaterialLookup(Scene3D* scene) : m_scene(scene) {}

    // The first material of that name, else a new one appended to the list; null when memory runs out.
    Material3D* findOrCreate(const char* name);
    // Position of the first material of that name; -1 when there is none (or memory ran out indexing).
    int32_t position(const char* name);
    // The material at a position, or null.
    Material3D* at(int32_t position);

private:
    void indexList();

    Scene3D* m_scene;
    bool m_indexed = false;
    std::vector<Material3D*> m_materials;
    // The stored names (views of the records' own name fields) and their positions.
    std::unordered_map<std::string_view, int32_t> m_positions;
};
