/*
 * Indexes a scene's material list once, on the first call, as a vector in list order plus a hash
 * map from each name's cut key to its vector position. findOrCreate, position and at answer from
 * these two instead of walking the list. findOrCreate keeps the map, the vector and the scene's
 * list in step when it appends.
 */
#include "scene/MaterialLookup.h"

#include "scene/Scene3D.h"

#include <new>

// The key a name is found under: the text cut as storeName cuts it, so that a long name finds the
// material its first kNameSize - 1 bytes name.
static std::string_view nameKey(const char* text)
{
    // This is the same cut storeName applies: "abc" gives a 3-byte view, and a 100-byte text gives
    // its first 79 bytes.
    std::size_t n = 0;
    while (n < kNameSize - 1 && text[n] != '\0')
        ++n;
    return std::string_view(text, n);
}

void MaterialLookup::indexList()
{
    if (m_indexed)
        return;
    // The vector and map are built in locals and swapped in only at the end. A bad_alloc therefore
    // leaves the members untouched and m_indexed false, and the next call tries again.
    std::vector<Material3D*> materials;
    std::unordered_map<std::string_view, int32_t> positions;
    for (Material3D* m = m_scene->materials; m; m = m->next) {
        // The first material of a name is the one found.
        positions.emplace(nameKey(m->name), int32_t(materials.size()));
        materials.push_back(m);
    }
    m_materials.swap(materials);
    m_positions.swap(positions);
    m_indexed = true;
}

Material3D* MaterialLookup::findOrCreate(const char* name)
{
    if (!m_scene || !name)
        return nullptr;
    try {
        indexList();
        const auto found = m_positions.find(nameKey(name));
        if (found != m_positions.end())
            return m_materials[std::size_t(found->second)];
        // Reserving before anything is created means the push_back below cannot throw after the
        // scene's list has changed. Capacity grows 8, 16, 32 and so on.
        if (m_materials.size() == m_materials.capacity())
            m_materials.reserve(m_materials.empty() ? 8 : 2 * m_materials.size());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }

    Material3D* material = newMaterial();
    if (!material)
        return nullptr;
    storeName(material->name, name);
    try {
        // The key views the record's own name buffer rather than the caller's text, so it lives as
        // long as the material.
        m_positions.emplace(nameKey(material->name), int32_t(m_materials.size()));
    } catch (const std::bad_alloc&) {
        freeBlock(material);
        return nullptr;
    }
    // The vector's last entry is the list's tail, so appendToList starts its walk there.
    Material3D* tail = m_materials.empty() ? nullptr : m_materials.back();
    appendToList(m_scene->materials, tail, material);
    m_materials.push_back(material);
    return material;
}

int32_t MaterialLookup::position(const char* name)
{
    if (!m_scene || !name)
        return -1;
    try {
        indexList();
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const auto found = m_positions.find(nameKey(name));
    return found != m_positions.end() ? found->second : -1;
}

Material3D* MaterialLookup::at(int32_t position)
{
    if (!m_scene || position < 0)
        return nullptr;
    try {
        indexList();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return std::size_t(position) < m_materials.size() ? m_materials[std::size_t(position)] : nullptr;
}
