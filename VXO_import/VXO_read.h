#pragma once

#include "VXO_import/VXOReader.h"
#include "common/io/VXORecords.h"

#include "common/io/checkReport.h"
#include "scene/MaterialLookup.h"

#include <QDir>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

struct Mesh3D;
struct Scene3D;

// One kept texture-coordinate map with the mesh that was current when it arrived.
struct UVMapEntry {
    Mesh3D* mesh = nullptr;
    VXOVMap map;
    int32_t nameIndex = 0;  // position of the map's name in KXVXOReader::uvMapNames
    // For a map a projection made: the mesh's faces when it was made. The map holds one entry for each
    // corner of those faces, in face and corner order. -1 for a map from the file.
    int32_t cornerFaces = -1;
};

// What the finishing step needs of a surface, kept per material position.
struct SurfaceInfo {
    std::string uvMapName;   // map used by the colour texture; empty when none
    float smoothing = 0.0f;  // cosine of the smoothing angle when it is positive; 0 or less: flat
    int32_t doubleSided = 0;
};

// Builds a scene from the calls of the VXO chunk loader: one mesh per layer, materials from surfaces,
// texture paths, generated UV projections, and at the end per-corner UVs and smoothed normals.
// The reader never owns the scene or anything in it.
class KXVXOReader : public VXOReader {
public:
    KXVXOReader(Scene3D* scene, const QDir& folder);
    ~KXVXOReader() override;

    bool beginLayer() override;
    bool addPoints(const std::vector<float>& points) override;
    bool reservePolygons(int64_t polygons, int64_t corners) override;
    bool addPolygon(const std::vector<int32_t>& indices) override;
    bool addSurface(const VXOSurface& surface) override;
    bool addVMap(const VXOVMap& vmap) override;
    bool takeVMap(VXOVMap& vmap) override;
    // Keeps a map that a projection made for every face the mesh has (see UVMapEntry::cornerFaces).
    void takeProjectedMap(Mesh3D* mesh, VXOVMap& vmap);
    bool setPolygonSurface(int32_t polygon, int32_t tag) override;
    bool addTag(const std::string& name) override;
    bool addClip(VXOClip& clip) override;
    bool finish() override;

    // Position of name in uvMapNames, appended when absent.
    int32_t findOrAddUVName(const std::string& name);
    // Whether a kept map (an entry of uvMaps) carries that name.
    bool carriesMapName(const std::string& name) const;
    // Makes a relative clip file name absolute by looking for it beside the object file and then in each
    // enclosing folder, read as UTF-8 and as Latin-1. The name found is given in the file system's
    // encoding. False when it is empty or found nowhere; the name is then left as it is.
    bool resolveClipPath(std::string& name) const;
    // The surface record of a material position, created empty when absent.
    SurfaceInfo& surfaceInfo(uint32_t materialIndex);
    // The first kept clip of that index, or null.
    const VXOClip* findClip(int32_t clipIndex) const;
    // Position of the first tag of that name, or -1.
    int32_t findTagIndex(const std::string& name) const;
    // Whether a face of the mesh carries that tag index (as materialIndex, while the file is read).
    bool meshCarriesTag(const Mesh3D* mesh, int32_t tag);

    // The reader's state; the projection and finishing steps work on it directly.
    Scene3D* scene;
    Mesh3D* currentMesh = nullptr;
    int32_t vertexGrowthHint = 8;
    int32_t faceGrowthHint = 8;
    std::vector<UVMapEntry> uvMaps;
    std::vector<std::string> uvMapNames;
    std::vector<std::string> tags;
    std::vector<VXOClip> clips;
    std::map<uint32_t, SurfaceInfo> surfaceInfos;
    QDir objectFolder;

    // The finishing step's tables.
    struct PointUVRef;
    struct PointUVTable;
    struct FinishLookups;

private:
    friend std::string makeUniqueVMapName(const KXVXOReader& reader, const std::string& name);

    // The scene's materials by name and position, and the last mesh linked into its list.
    MaterialLookup m_materials{scene};
    Mesh3D* m_lastMesh = nullptr;
    // Checks that finish() may fail once per map or face; each writes its first failure and a count.
    RepeatedCheck m_dimensionCheck{"vmap->dim == 2", "VXO_read"};
    RepeatedCheck m_materialCheck{"Material id out of range!", "VXO_read"};
    // Each name of uvMapNames with its position, and whether a kept map carries it.
    std::unordered_map<std::string, int32_t> m_uvNamePositions;
    std::vector<bool> m_uvNameCarried;
    // The first position of each tag name and of each clip index.
    std::unordered_map<std::string, int32_t> m_tagPositions;
    std::unordered_map<uint32_t, size_t> m_clipPositions;
    // The distinct tags of each mesh's faces, sorted, worked out when first asked; and the meshes whose
    // faces changed since, whose entries are then dropped.
    std::unordered_map<const Mesh3D*, std::vector<int32_t>> m_meshTags;
    std::vector<const Mesh3D*> m_changedMeshes;
    // The suffix count makeUniqueVMapName last settled on for each base name.
    mutable std::unordered_map<std::string, size_t> m_uniqueSuffixes;

    void noteFacesChanged();
    void keepMap(Mesh3D* mesh, VXOVMap& vmap, int32_t cornerFaces);
    bool addLayerUVs(Mesh3D* mesh, PointUVTable& pointUVs, const std::vector<UVMapEntry*>& entries);
    // The kept maps of each mesh, each mesh's in the order of uvMaps.
    std::unordered_map<const Mesh3D*, std::vector<UVMapEntry*>> collectLayerVMaps();
    void buildPolygonUVIndices(Mesh3D* mesh, int32_t face, size_t firstCorner, const PointUVTable& pointUVs,
                               FinishLookups& lookups);
    std::string collectMaterialUVName(uint32_t materialIndex);
    bool finishMesh(Mesh3D* mesh, FinishLookups& lookups);
};

// Picks the colour texture of a surface: the last block of opacity type 0, else the last block; null
// when there is none.
const VXOTextureBlock* pickTextureBlock(const std::vector<VXOTextureBlock>& blocks);
