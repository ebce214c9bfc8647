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
struct UVProjection;

// A texture-coordinate map name, held as its text without the "x"s it ends in and the count of those.
// Two names are equal when their texts are; the names projections make by appending "x" to one base
// so cost the same memory however many "x" they have (16,000 projected surfaces of one name).
struct UVMapName {
    UVMapName() = default;
    UVMapName(const std::string& text);
    UVMapName(const char* text) : UVMapName(std::string(text)) {}

    std::string text() const { return stem + std::string(suffixes, 'x'); }
    bool empty() const { return stem.empty() && suffixes == 0; }
    bool operator==(const UVMapName& other) const { return suffixes == other.suffixes && stem == other.stem; }

    std::string stem;
    size_t suffixes = 0;
};

struct UVMapNameHash {
    size_t operator()(const UVMapName& name) const
    {
        return std::hash<std::string>()(name.stem) ^ (name.suffixes * 0x9e3779b97f4a7c15ull);
    }
};

// One kept texture-coordinate map with the mesh that was current when it arrived.
struct UVMapEntry {
    Mesh3D* mesh = nullptr;
    VXOVMap map;
    int32_t nameIndex = 0;  // position of the map's name in KXVXOReader::uvMapNames
    // For a map a projection made: its position in KXVXOReader::projections and the mesh's faces when
    // it was made. Its coordinates are made when the mesh is finished, for those of these faces that
    // look the map up; the entry's map holds no values. -1 for a map from the file.
    int32_t projection = -1;
    int32_t cornerFaces = -1;
};

// What the finishing step needs of a surface, kept per material position.
struct SurfaceInfo {
    UVMapName uvMapName;     // map used by the colour texture; empty when none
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
    // Keeps the map a projection (a position in projections) makes for the faces the mesh has now.
    void keepProjectedMap(Mesh3D* mesh, int32_t nameIndex, int32_t projection);
    bool setPolygonSurface(int32_t polygon, int32_t tag) override;
    bool addTag(const std::string& name) override;
    bool addClip(VXOClip& clip) override;
    bool finish() override;

    // Position of name in uvMapNames, appended when absent.
    int32_t findOrAddUVName(const UVMapName& name);
    // Whether a kept map (an entry of uvMaps) carries that name.
    bool carriesMapName(const UVMapName& name) const;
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
    // The meshes with a face that carries that tag index (as materialIndex, while the file is read), in
    // the order of the scene's list.
    std::vector<Mesh3D*> meshesCarryingTag(int32_t tag);

    // The reader's state; the projection and finishing steps work on it directly.
    Scene3D* scene;
    Mesh3D* currentMesh = nullptr;
    int32_t vertexGrowthHint = 8;
    int32_t faceGrowthHint = 8;
    std::vector<UVMapEntry> uvMaps;
    std::vector<UVMapName> uvMapNames;
    // The projections the surfaces asked for, in order.
    std::vector<UVProjection> projections;
    std::vector<std::string> tags;
    std::vector<VXOClip> clips;
    std::map<uint32_t, SurfaceInfo> surfaceInfos;
    QDir objectFolder;

    // The finishing step's tables.
    struct PointUVRef;
    struct PointUVTable;
    struct FinishLookups;

private:
    friend UVMapName makeUniqueVMapName(const KXVXOReader& reader, const UVMapName& name);

    // A mesh's position in the scene's list, and how many of its faces (the first ones) the tag counts
    // of m_tagCarriers include.
    struct MeshTags {
        int32_t position;
        int32_t counted;
    };
    struct TagCarrier {
        Mesh3D* mesh;
        int32_t faces;
    };

    // The scene's materials by name and position, and the last mesh linked into its list.
    MaterialLookup m_materials{scene};
    Mesh3D* m_lastMesh = nullptr;
    // Checks that finish() may fail once per map or face; each writes its first failure and a count.
    RepeatedCheck m_dimensionCheck{"vmap->dim == 2", "VXO_read"};
    RepeatedCheck m_materialCheck{"Material id out of range!", "VXO_read"};
    // Each name of uvMapNames with its position, and whether a kept map carries it.
    std::unordered_map<UVMapName, int32_t, UVMapNameHash> m_uvNamePositions;
    std::vector<bool> m_uvNameCarried;
    // The first position of each tag name and of each clip index.
    std::unordered_map<std::string, int32_t> m_tagPositions;
    std::unordered_map<uint32_t, size_t> m_clipPositions;
    // For each tag, the meshes whose counted faces carry it (by position in the scene's list) with the
    // number of those faces; a mesh leaves when its last such face takes another tag. Faces are counted
    // when a projection asks (the meshes with faces not counted yet wait in m_uncountedMeshes), so that
    // a file without projections pays nothing for this.
    std::unordered_map<const Mesh3D*, MeshTags> m_meshTags;
    std::unordered_map<int32_t, std::map<int32_t, TagCarrier>> m_tagCarriers;
    std::vector<Mesh3D*> m_uncountedMeshes;
    // The suffix count makeUniqueVMapName last settled on for each base name.
    mutable std::unordered_map<UVMapName, size_t, UVMapNameHash> m_uniqueSuffixes;

    void countFaceTag(Mesh3D* mesh, int32_t position, int32_t tag, int32_t faces);
    void keepMap(Mesh3D* mesh, VXOVMap& vmap);
    // The UV name index of a material's colour texture; -1 when it has none.
    int32_t textureNameIndex(int32_t material, FinishLookups& lookups);
    bool addLayerUVs(Mesh3D* mesh, PointUVTable& pointUVs, const std::vector<UVMapEntry*>& entries,
                     FinishLookups& lookups);
    // The kept maps of each mesh, each mesh's in the order of uvMaps.
    std::unordered_map<const Mesh3D*, std::vector<UVMapEntry*>> collectLayerVMaps();
    void buildPolygonUVIndices(Mesh3D* mesh, int32_t face, const PointUVTable& pointUVs,
                               FinishLookups& lookups);
    UVMapName collectMaterialUVName(uint32_t materialIndex);
    bool finishMesh(Mesh3D* mesh, FinishLookups& lookups);
};

// Picks the colour texture of a surface: the last block of opacity type 0, else the last block; null
// when there is none.
const VXOTextureBlock* pickTextureBlock(const std::vector<VXOTextureBlock>& blocks);
