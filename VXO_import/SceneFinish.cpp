#include "VXO_import/VXO_read.h"

#include "VXO_import/Smoothing.h"
#include "VXO_import/UVProjection.h"
#include "common/io/LargeArrays.h"
#include "common/io/checkReport.h"

#include "scene/MeshArrays.h"
#include "scene/Scene3D.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>

static const char kModule[] = "VXO_read";
static const char kDefaultMaterialName[] = "__KX__Default_missing";

// One UV coordinate a point can take: from a per-face map for one polygon, or from a per-point map
// (polygon -1) for any face that uses the map.
struct KXVXOReader::PointUVRef {
    int32_t polygon;
    int32_t uvIndex;
    int32_t nameIndex;
};

// What finish() works out once for all meshes.
struct KXVXOReader::FinishLookups {
    // Each tag's material position.
    std::vector<int32_t> tagMaterials;
    // Each material's smoothing.
    std::vector<Smoothing> materialSmoothing;
    // Each material's UV map name index; -1 until a textured face of it asks.
    std::vector<int32_t> materialNameIndices;
    // The kept maps of each mesh.
    std::unordered_map<const Mesh3D*, std::vector<UVMapEntry*>> layerMaps;
    // Room for the corners of a face while a projection's coordinates are made for it.
    std::vector<float> cornerValues;
    std::vector<int32_t> cornerRanks;
    std::vector<std::pair<int32_t, int32_t>> cornerScratch;
};

// Unit normal of a face from its first, second and last corner; zero when the face has fewer than three
// corners, those corners lie on one line or their coordinates are not finite.
static void faceNormal(const Mesh3D* mesh, const Face3D& face, float* normal)
{
    if (face.cornerCount < 3)
        return;
    const Vector3D& p0 = mesh->vertices[face.vertexIndices[0]];
    const Vector3D& p1 = mesh->vertices[face.vertexIndices[1]];
    const Vector3D& pl = mesh->vertices[face.vertexIndices[face.cornerCount - 1]];
    const double ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
    const double bx = pl.x - p0.x, by = pl.y - p0.y, bz = pl.z - p0.z;
    const double nx = ay * bz - az * by;
    const double ny = az * bx - ax * bz;
    const double nz = ax * by - ay * bx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Corners read as NaN or infinity from the file give no direction either.
    if (!(length > 0.0) || !std::isfinite(length))
        return;
    const double scale = 1.0 / length;
    normal[0] = float(nx * scale);
    normal[1] = float(ny * scale);
    normal[2] = float(nz * scale);
}

// Stable: per-face maps first, so that a point's per-face coordinates come before its per-point ones.
static void orderVMADFirst(std::vector<UVMapEntry*>& entries)
{
    std::stable_partition(entries.begin(), entries.end(), [](const UVMapEntry* e) { return e->map.isVMAD; });
}

// The UV references of a mesh's points: the run of point p is refs[starts[p]] up to refs[starts[p + 1]],
// sorted by map name, then polygon, then UV index (the order they were added in), so that a corner
// finds its coordinate by two binary searches in its point's run. Every reference is written once
// before it is read, so the block is not cleared first.
//
// A map that a projection made and that no other map of the mesh shares its name with has no
// references: the faces that look it up get their indices as its coordinates are made
// (cornerMapNames, by name index).
struct KXVXOReader::PointUVTable {
    std::vector<uint32_t> starts;
    std::unique_ptr<PointUVRef[]> refs;
    size_t refCount = 0;
    std::unordered_set<int32_t> cornerMapNames;
};

// A function object rather than a function, so that the sorts and searches inline it.
static const auto refBefore = [](const KXVXOReader::PointUVRef& a, const KXVXOReader::PointUVRef& b) {
    if (a.nameIndex != b.nameIndex)
        return a.nameIndex < b.nameIndex;
    if (a.polygon != b.polygon)
        return a.polygon < b.polygon;
    return a.uvIndex < b.uvIndex;
};

// Calls visit(j, point) for each entry j of the map that gives the layer a coordinate, in the order
// the coordinates are added; stops at the first false.
template <class Visit>
static bool forEachMapCoordinate(const Mesh3D* mesh, const UVMapEntry& entry, Visit visit)
{
    const VXOVMap& map = entry.map;
    // Fewer than two values per entry cannot make a coordinate.
    if (map.dimension < 2)
        return true;
    for (size_t j = 0; j < map.points.size(); ++j) {
        const int32_t point = map.points[j];
        // An entry for a point the layer does not have is dropped whole.
        if (point < 0 || point >= mesh->vertexCount)
            continue;
        if (2 * j + 1 >= map.values.size() || (map.isVMAD && j >= map.polygons.size()))
            break;
        if (!visit(j, point))
            return false;
    }
    return true;
}

std::unordered_map<const Mesh3D*, std::vector<UVMapEntry*>> KXVXOReader::collectLayerVMaps()
{
    std::unordered_map<const Mesh3D*, std::vector<UVMapEntry*>> layers;
    for (UVMapEntry& entry : uvMaps)
        layers[entry.mesh].push_back(&entry);
    return layers;
}

// Whether each map is one whose faces get their indices as its coordinates are made: made by a
// projection, and alone with its name among the mesh's maps.
static std::vector<bool> cornerMapsAmong(const std::vector<UVMapEntry*>& entries)
{
    std::unordered_map<int32_t, size_t> maps;
    for (const UVMapEntry* entry : entries)
        ++maps[entry->nameIndex];
    std::vector<bool> cornerMap(entries.size(), false);
    for (size_t i = 0; i < entries.size(); ++i)
        cornerMap[i] = entries[i]->projection >= 0 && maps[entries[i]->nameIndex] == 1;
    return cornerMap;
}

// For each corner of a face in file order, the rank of its point among the face's distinct points in
// the order they are first met; returns the number of distinct points. A corner looks its coordinate up
// by its point, so of several corners at one point the first one's coordinate is the one taken.
static int32_t distinctCornerRanks(const Face3D& face, std::vector<int32_t>& ranks,
                                   std::vector<std::pair<int32_t, int32_t>>& scratch)
{
    const int32_t k = face.cornerCount;
    const int32_t* points = face.vertexIndices;
    ranks.resize(size_t(k));
    int32_t distinct = 0;
    // Few corners are compared with each other; many are sorted by point, each run of one point
    // starting at its first corner.
    if (k <= 32) {
        for (int32_t i = 0; i < k; ++i) {
            int32_t first = 0;
            while (points[first] != points[i])
                ++first;
            ranks[size_t(i)] = first == i ? distinct++ : ranks[size_t(first)];
        }
        return distinct;
    }
    scratch.clear();
    for (int32_t i = 0; i < k; ++i)
        scratch.emplace_back(points[i], i);
    std::sort(scratch.begin(), scratch.end());
    for (size_t run = 0; run < scratch.size();) {
        size_t end = run + 1;
        while (end < scratch.size() && scratch[end].first == scratch[run].first)
            ++end;
        for (size_t i = run; i < end; ++i)
            ranks[size_t(scratch[i].second)] = scratch[run].second;
        run = end;
    }
    // Each corner holds the position of its point's first corner, which comes first.
    for (int32_t i = 0; i < k; ++i) {
        const int32_t first = ranks[size_t(i)];
        ranks[size_t(i)] = first == i ? distinct++ : ranks[size_t(first)];
    }
    return distinct;
}

// A map a projection made gives coordinates only to the faces that look it up: those it covers whose
// material's colour texture uses its name. Each face looks up one name, so one pass over the faces
// sorts them out for all the mesh's projections (for 300 projected surfaces of one name over a large
// grid): the faces of slot s are faces[starts[s]] up to faces[starts[s + 1]], in ascending order.
namespace {

struct ProjectedFaces {
    std::vector<size_t> entrySlot;  // by entry; unused for the maps of the file
    std::vector<size_t> starts;
    std::vector<int32_t> faces;

    // The faces of entry i's slot below cornerFaces, the faces the projection covered.
    std::pair<const int32_t*, const int32_t*> of(size_t i, int32_t cornerFaces) const
    {
        const int32_t* first = faces.data() + starts[entrySlot[i]];
        const int32_t* last = faces.data() + starts[entrySlot[i] + 1];
        return {first, std::lower_bound(first, last, cornerFaces)};
    }
};

}  // namespace

// nameOfTag(tag) is the UV name index a face of that tag looks up, -1 when none.
template <class NameOfTag>
static ProjectedFaces projectedFacesOf(const Mesh3D* mesh, const std::vector<UVMapEntry*>& entries,
                                       NameOfTag nameOfTag)
{
    ProjectedFaces projected;
    std::unordered_map<int32_t, size_t> slotOfName;
    projected.entrySlot.assign(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i]->projection >= 0)
            projected.entrySlot[i] =
                slotOfName.emplace(entries[i]->nameIndex, slotOfName.size()).first->second;
    }
    if (slotOfName.empty())
        return projected;
    const size_t faceCount = size_t(mesh->faceCount);
    std::vector<int32_t> faceSlots;
    reserveLarge(faceSlots, faceCount);
    std::vector<size_t>& starts = projected.starts;
    starts.assign(slotOfName.size() + 2, 0);
    for (size_t f = 0; f < faceCount; ++f) {
        const auto found = slotOfName.find(nameOfTag(mesh->faces[f].materialIndex));
        int32_t slot = -1;
        if (found != slotOfName.end()) {
            slot = int32_t(found->second);
            ++starts[found->second + 2];
        }
        faceSlots.push_back(slot);
    }
    for (size_t s = 1; s < starts.size(); ++s)
        starts[s] += starts[s - 1];
    reserveLarge(projected.faces, starts.back());
    projected.faces.resize(starts.back());
    for (size_t f = 0; f < faceCount; ++f) {
        if (faceSlots[f] >= 0)
            projected.faces[starts[size_t(faceSlots[f]) + 1]++] = int32_t(f);
    }
    return projected;
}

int32_t KXVXOReader::textureNameIndex(int32_t material, FinishLookups& lookups)
{
    const Material3D* record = m_materials.at(material);
    if (!record || record->maps[0].path[0] == '\0')
        return -1;
    // The map name of each material is looked up once, when its first textured face comes.
    int32_t& nameIndex = lookups.materialNameIndices[size_t(material)];
    if (nameIndex < 0)
        nameIndex = findOrAddUVName(collectMaterialUVName(uint32_t(material)));
    return nameIndex;
}

bool KXVXOReader::addLayerUVs(Mesh3D* mesh, PointUVTable& pointUVs, const std::vector<UVMapEntry*>& entries,
                              FinishLookups& lookups)
{
    for (const UVMapEntry* entry : entries) {
        if (entry->map.dimension != 2)
            m_dimensionCheck.report(__LINE__);
    }
    const std::vector<bool> cornerMap = cornerMapsAmong(entries);

    const ProjectedFaces covered = projectedFacesOf(mesh, entries, [&](int32_t tag) {
        return tag >= 0 && size_t(tag) < lookups.tagMaterials.size()
                   ? textureNameIndex(lookups.tagMaterials[size_t(tag)], lookups)
                   : -1;
    });
    // The faces an entry of a projection gives coordinates to: of its slot, those it covered.
    const auto projectedFaces = [&](size_t i) { return covered.of(i, entries[i]->cornerFaces); };
    bool cubic = false;
    for (const UVMapEntry* entry : entries)
        cubic = cubic ||
                (entry->projection >= 0 && projections[size_t(entry->projection)].kind == ProjectionCubic);
    const std::vector<int8_t> cubicAxes = cubic ? cubicFaceAxes(mesh) : std::vector<int8_t>();
    // Calls visit(f, ranks, values) for each face the entry gives coordinates to, with the face's
    // corner coordinates in file order and the ranks of distinctCornerRanks; stops at the first false.
    const auto forEachProjectedFace = [&](size_t i, auto visit) {
        const UVProjection& projection = projections[size_t(entries[i]->projection)];
        const auto faces = projectedFaces(i);
        for (const int32_t* f = faces.first; f != faces.second; ++f) {
            const Face3D& face = mesh->faces[*f];
            lookups.cornerValues.resize(2 * size_t(face.cornerCount));
            projectFace(projection, mesh, face, cubic ? cubicAxes[size_t(*f)] : -1,
                        lookups.cornerValues.data());
            distinctCornerRanks(face, lookups.cornerRanks, lookups.cornerScratch);
            if (!visit(*f, lookups.cornerRanks, lookups.cornerValues))
                return false;
        }
        return true;
    };

    // Count the references of each point (point p's at starts[p + 2]), so that the sums leave each
    // point's start at starts[p + 1]: filling the runs moves it on to the start of the next point.
    std::vector<uint32_t>& starts = pointUVs.starts;
    reserveLarge(starts, size_t(mesh->vertexCount) + 2);
    starts.assign(size_t(mesh->vertexCount) + 2, 0);
    size_t total = 0;
    size_t coordinates = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (cornerMap[i]) {
            // At most one coordinate per corner.
            const auto faces = projectedFaces(i);
            for (const int32_t* f = faces.first; f != faces.second; ++f)
                coordinates += size_t(mesh->faces[*f].cornerCount);
        } else if (entries[i]->projection >= 0) {
            const auto faces = projectedFaces(i);
            for (const int32_t* f = faces.first; f != faces.second; ++f) {
                const Face3D& face = mesh->faces[*f];
                const int32_t distinct =
                    distinctCornerRanks(face, lookups.cornerRanks, lookups.cornerScratch);
                for (int32_t c = 0, next = 0; c < face.cornerCount && next < distinct; ++c) {
                    if (lookups.cornerRanks[size_t(c)] == next) {
                        ++next;
                        ++starts[size_t(face.vertexIndices[c]) + 2];
                    }
                }
                total += size_t(distinct);
                coordinates += size_t(distinct);
            }
        } else {
            forEachMapCoordinate(mesh, *entries[i], [&](size_t, int32_t point) {
                ++starts[size_t(point) + 2];
                ++total;
                ++coordinates;
                return true;
            });
        }
    }
    // Every reference has a coordinate of its own, and the mesh counts them in 32 bits.
    if (coordinates > size_t(INT32_MAX))
        return false;
    for (size_t p = 1; p < starts.size(); ++p)
        starts[p] += starts[p - 1];

    pointUVs.refs = newLargeArray<PointUVRef>(total);
    pointUVs.refCount = total;
    // Room for every coordinate at once.
    int32_t uvGrowthHint = coordinates > 8 ? int32_t(coordinates) : 8;
    for (size_t i = 0; i < entries.size(); ++i) {
        const UVMapEntry& entry = *entries[i];
        const VXOVMap& map = entry.map;
        bool added = true;
        if (cornerMap[i]) {
            // Each face's coordinates, one per distinct point, and its corners' indices at once (the
            // corners stand reversed once the face is finished: file position c is corner k - 1 - c).
            pointUVs.cornerMapNames.insert(entry.nameIndex);
            added = forEachProjectedFace(
                i, [&](int32_t f, const std::vector<int32_t>& ranks, std::vector<float>& values) {
                    Face3D& face = mesh->faces[f];
                    const int32_t k = face.cornerCount;
                    int32_t distinct = 0;
                    for (int32_t c = 0; c < k; ++c) {
                        if (ranks[size_t(c)] == distinct) {
                            values[2 * size_t(distinct)] = values[2 * size_t(c)];
                            values[2 * size_t(distinct) + 1] = values[2 * size_t(c) + 1];
                            ++distinct;
                        }
                    }
                    const int32_t first = mesh->uvCount;
                    if (!addUVs(mesh, uvGrowthHint, values.data(), size_t(distinct)))
                        return false;
                    for (int32_t c = 0; c < k; ++c)
                        face.uvIndices[k - 1 - c] = first + ranks[size_t(c)];
                    return true;
                });
        } else if (entry.projection >= 0) {
            added = forEachProjectedFace(
                i, [&](int32_t f, const std::vector<int32_t>& ranks, const std::vector<float>& values) {
                    const Face3D& face = mesh->faces[f];
                    for (int32_t c = 0, next = 0; c < face.cornerCount; ++c) {
                        if (ranks[size_t(c)] != next)
                            continue;
                        ++next;
                        const int32_t uvIndex = mesh->uvCount;
                        if (!addUV(mesh, uvGrowthHint, values[2 * size_t(c)], values[2 * size_t(c) + 1]))
                            return false;
                        pointUVs.refs[starts[size_t(face.vertexIndices[c]) + 1]++] = {f, uvIndex,
                                                                                      entry.nameIndex};
                    }
                    return true;
                });
        } else {
            added = forEachMapCoordinate(mesh, entry, [&](size_t j, int32_t point) {
                const int32_t uvIndex = mesh->uvCount;
                if (!addUV(mesh, uvGrowthHint, map.values[2 * j], map.values[2 * j + 1]))
                    return false;
                pointUVs.refs[starts[size_t(point) + 1]++] = {map.isVMAD ? map.polygons[j] : -1, uvIndex,
                                                              entry.nameIndex};
                return true;
            });
        }
        if (!added)
            return false;
    }
    starts.pop_back();

    for (size_t p = 0; p + 1 < starts.size(); ++p)
        std::sort(pointUVs.refs.get() + starts[p], pointUVs.refs.get() + starts[p + 1], refBefore);
    return true;
}

UVMapName KXVXOReader::collectMaterialUVName(uint32_t materialIndex)
{
    return surfaceInfo(materialIndex).uvMapName;
}

// The coordinate a corner at point p of face f takes from map nameIndex: the first per-face reference
// for this face, else the last per-point reference, else 0.
static int32_t cornerUV(const KXVXOReader::PointUVTable& pointUVs, int32_t point, int32_t face,
                        int32_t nameIndex)
{
    if (pointUVs.refCount == 0)
        return 0;
    const KXVXOReader::PointUVRef* first = pointUVs.refs.get() + pointUVs.starts[size_t(point)];
    const KXVXOReader::PointUVRef* last = pointUVs.refs.get() + pointUVs.starts[size_t(point) + 1];
    const auto byFace =
        std::lower_bound(first, last, KXVXOReader::PointUVRef{face, INT32_MIN, nameIndex}, refBefore);
    if (byFace != last && byFace->nameIndex == nameIndex && byFace->polygon == face)
        return byFace->uvIndex;
    const auto pastPoint =
        std::upper_bound(first, last, KXVXOReader::PointUVRef{-1, INT32_MAX, nameIndex}, refBefore);
    if (pastPoint != first) {
        const KXVXOReader::PointUVRef& ref = *(pastPoint - 1);
        if (ref.nameIndex == nameIndex && ref.polygon == -1)
            return ref.uvIndex;
    }
    return 0;
}

void KXVXOReader::buildPolygonUVIndices(Mesh3D* mesh, int32_t faceIndex, const PointUVTable& pointUVs,
                                        FinishLookups& lookups)
{
    Face3D& face = mesh->faces[faceIndex];
    const int32_t nameIndex = textureNameIndex(face.materialIndex, lookups);
    if (nameIndex < 0)
        return;
    // The faces a projection's map alone gives coordinates to have their indices already; those it
    // does not cover (added after it) keep 0.
    if (pointUVs.cornerMapNames.count(nameIndex))
        return;
    for (int32_t j = 0; j < face.cornerCount; ++j)
        face.uvIndices[j] = cornerUV(pointUVs, face.vertexIndices[j], faceIndex, nameIndex);
}

bool KXVXOReader::finishMesh(Mesh3D* mesh, FinishLookups& lookups)
{
    const size_t pointCount = size_t(mesh->vertexCount);
    const size_t faceCount = size_t(mesh->faceCount);

    PointUVTable pointUVs;
    std::vector<UVMapEntry*> entries;
    const auto layer = lookups.layerMaps.find(mesh);
    if (layer != lookups.layerMaps.end())
        entries.swap(layer->second);
    orderVMADFirst(entries);
    if (!addLayerUVs(mesh, pointUVs, entries, lookups)) {
        reportCheck("Out of memory on uv creation!", kModule, __LINE__);
        return false;
    }
    // The maps' coordinates are in the mesh now, and the point table holds what the corners need of
    // them: their memory goes before the smoothing needs its own.
    for (UVMapEntry* entry : entries) {
        std::vector<int32_t>().swap(entry->map.points);
        std::vector<int32_t>().swap(entry->map.polygons);
        std::vector<float>().swap(entry->map.values);
    }

    SmoothingTables tables;
    tables.materials = &lookups.materialSmoothing;
    tables.faces = newLargeArray<FaceSmoothing>(faceCount);
    reserveLarge(tables.cornerCounts, pointCount);
    tables.cornerCounts.assign(pointCount, 0);
    size_t cornerTotal = 0;
    for (size_t f = 0; f < faceCount; ++f) {
        Face3D& face = mesh->faces[f];
        const size_t corners = size_t(face.cornerCount);
        cornerTotal += corners;
        for (size_t j = 0; j < corners; ++j)
            ++tables.cornerCounts[size_t(face.vertexIndices[j])];
        float normal[3] = {0.0f, 0.0f, 0.0f};
        faceNormal(mesh, face, normal);
        std::reverse(face.vertexIndices, face.vertexIndices + corners);

        const int32_t tag = face.materialIndex;
        const bool known = tag >= 0 && size_t(tag) < lookups.tagMaterials.size();
        if (!known)
            m_materialCheck.report(__LINE__);
        face.materialIndex = known ? lookups.tagMaterials[size_t(tag)] : 0;
        tables.faces[f] =
            faceSmoothing(face.cornerCount, lookups.materialSmoothing[size_t(face.materialIndex)], normal);
        if (known)
            buildPolygonUVIndices(mesh, int32_t(f), pointUVs, lookups);
    }

    // The scene's frame: (x, y, z) becomes (x, z, y). Each point's run starts after those before it.
    tables.pointStarts = newLargeArray<size_t>(pointCount);
    size_t start = 0;
    for (size_t i = 0; i < pointCount; ++i) {
        Vector3D& v = mesh->vertices[i];
        std::swap(v.y, v.z);
        tables.pointStarts[i] = start;
        start += tables.cornerCounts[i];
        tables.cornerCounts[i] = 0;
    }
    tables.pointFaces = newLargeArray<int32_t>(cornerTotal);
    for (size_t f = 0; f < faceCount; ++f) {
        const Face3D& face = mesh->faces[f];
        for (int32_t j = 0; j < face.cornerCount; ++j) {
            const size_t p = size_t(face.vertexIndices[j]);
            tables.pointFaces[tables.pointStarts[p] + tables.cornerCounts[p]++] = int32_t(f);
        }
    }

    // One normal per corner, worked out in the file's frame and handed over so that it lands in the
    // swapped frame of the points.
    int32_t normalGrowthHint = cornerTotal > 8 && cornerTotal <= size_t(INT32_MAX) ? int32_t(cornerTotal) : 8;
    std::vector<Vector3D> faceNormals;
    for (size_t f = 0; f < faceCount; ++f) {
        Face3D& face = mesh->faces[f];
        faceNormals.resize(size_t(face.cornerCount));
        for (int32_t j = 0; j < face.cornerCount; ++j) {
            if (mesh->normalCount > INT32_MAX - j)
                return false;
            face.normalIndices[j] = mesh->normalCount + j;
            const Normal s = smoothVertexNormal(mesh, int32_t(f), face.vertexIndices[j], tables);
            faceNormals[size_t(j)] = {s.x, s.y, -s.z};
        }
        if (!addNormals(mesh, normalGrowthHint, faceNormals.data(), faceNormals.size()))
            return false;
    }
    return true;
}

bool KXVXOReader::finish()
{
    Material3D* fallback = m_materials.findOrCreate(kDefaultMaterialName);
    if (!fallback)
        return false;
    fallback->diffuseRed = fallback->diffuseGreen = fallback->diffuseBlue = 0.5;
    const int32_t defaultMaterial = m_materials.position(kDefaultMaterialName);
    if (defaultMaterial < 0)
        return false;
    surfaceInfo(uint32_t(defaultMaterial)) = SurfaceInfo();

    // Each tag's material, looked up once: a tag that names no material takes the default one.
    FinishLookups lookups;
    lookups.tagMaterials.resize(tags.size());
    int32_t lastMaterial = defaultMaterial;
    for (size_t t = 0; t < tags.size(); ++t) {
        const int32_t material = m_materials.position(tags[t].c_str());
        lookups.tagMaterials[t] = material >= 0 ? material : defaultMaterial;
        lastMaterial = std::max(lastMaterial, lookups.tagMaterials[t]);
    }
    lookups.materialNameIndices.assign(size_t(lastMaterial) + 1, -1);
    lookups.materialSmoothing.resize(size_t(lastMaterial) + 1);
    for (int32_t m = 0; m <= lastMaterial; ++m) {
        const SurfaceInfo& info = surfaceInfo(uint32_t(m));
        lookups.materialSmoothing[size_t(m)] = {info.smoothing, info.doubleSided != 0};
    }
    lookups.layerMaps = collectLayerVMaps();

    bool finished = true;
    for (Mesh3D* mesh = scene->meshes; mesh && finished; mesh = mesh->next)
        finished = finishMesh(mesh, lookups);
    m_dimensionCheck.summarise();
    m_materialCheck.summarise();
    return finished;
}
