#include "VXO_read.h"

#include "checkReport.h"

#include "MeshArrays.h"
#include "Scene3D.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

static const char kModule[] = "VXO_read";
static const char kDefaultMaterialName[] = "__KX__Default_missing";

// One UV coordinate a point can take: from a per-face map for one polygon, or from a per-point map
// (polygon -1) for any face that uses the map.
struct KXVXOReader::PointUVRef {
    int32_t polygon;
    int32_t uvIndex;
    int32_t nameIndex;
};

namespace {

struct Normal {
    double x, y, z;
};

// The per-mesh tables of the smoothing: face normals in single precision, and for each point the run
// of faces that use it (a face once per corner), built by counting.
struct SmoothingTables {
    std::vector<float> faceNormals; // three per face
    std::vector<int32_t> pointFaces;
    std::vector<size_t> pointStarts;
    std::vector<uint32_t> cornerCounts;
    // At a point shared by many corners every corner visits all the others. Round such a point the
    // smoothed normal depends only on the face's own normal, so the last one worked out is kept and
    // reused by the next face with the same normal (a flat fan gets all of them from one sum).
    struct LastSmoothed {
        Normal own;
        Normal result;
    };
    std::unordered_map<int32_t, LastSmoothed> lastAtBusyPoint;
};

constexpr uint32_t kBusyPointCorners = 32;

} // namespace

// Unit normal of a face from its first, second and last corner; zero when the face has fewer than three
// corners, those corners lie on one line or their coordinates are not finite.
static void faceNormal(const Mesh3D *mesh, const Face3D &face, float *normal)
{
    if (face.cornerCount < 3)
        return;
    const Vector3D &p0 = mesh->vertices[face.vertexIndices[0]];
    const Vector3D &p1 = mesh->vertices[face.vertexIndices[1]];
    const Vector3D &pl = mesh->vertices[face.vertexIndices[face.cornerCount - 1]];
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

static Normal storedNormal(const std::vector<float> &faceNormals, int32_t face)
{
    const float *n = &faceNormals[3 * size_t(face)];
    return {n[0], n[1], n[2]};
}

// The normalised sum of the normals of the faces round the point that lie within their own surface's
// smoothing threshold of `own` (a double-sided neighbour facing away counts reversed); `own` itself when
// the sum has no length.
static Normal sumOfNeighbours(KXVXOReader &reader, const Mesh3D *mesh, int32_t point, const Normal &own,
                              const SmoothingTables &tables)
{
    Normal sum{0.0, 0.0, 0.0};
    const size_t start = tables.pointStarts[size_t(point)];
    for (size_t k = 0; k < tables.cornerCounts[size_t(point)]; ++k) {
        const int32_t g = tables.pointFaces[start + k];
        const Face3D &neighbour = mesh->faces[g];
        if (neighbour.cornerCount < 3)
            continue;
        const SurfaceInfo &info = reader.surfaceInfo(uint32_t(neighbour.materialIndex));
        if (!(info.smoothing > 0.0f))
            continue;
        const Normal n = storedNormal(tables.faceNormals, g);
        const double d = n.x * own.x + n.y * own.y + n.z * own.z;
        if (d > info.smoothing) {
            sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
        } else if (info.doubleSided && d < -info.smoothing) {
            sum = {sum.x - n.x, sum.y - n.y, sum.z - n.z};
        }
    }
    const double length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    if (length == 0.0)
        return own;
    const double scale = 1.0 / length;
    return {sum.x * scale, sum.y * scale, sum.z * scale};
}

// The normal of one corner: the face's own normal on a flat surface, else the smoothed sum round the point.
static Normal smoothVertexNormal(KXVXOReader &reader, const Mesh3D *mesh, int32_t face, int32_t point,
                                 SmoothingTables &tables)
{
    const Normal own = storedNormal(tables.faceNormals, face);
    const float threshold = reader.surfaceInfo(uint32_t(mesh->faces[face].materialIndex)).smoothing;
    if (threshold <= 0.0f)
        return own;

    const bool busy = tables.cornerCounts[size_t(point)] >= kBusyPointCorners;
    if (busy) {
        const auto found = tables.lastAtBusyPoint.find(point);
        if (found != tables.lastAtBusyPoint.end()) {
            const Normal &kept = found->second.own;
            if (kept.x == own.x && kept.y == own.y && kept.z == own.z)
                return found->second.result;
        }
    }
    const Normal result = sumOfNeighbours(reader, mesh, point, own, tables);
    if (busy)
        tables.lastAtBusyPoint[point] = {own, result};
    return result;
}

// Stable: per-face maps first, so that a point's per-face coordinates come before its per-point ones.
static void orderVMADFirst(std::vector<UVMapEntry *> &entries)
{
    std::stable_partition(entries.begin(), entries.end(), [](const UVMapEntry *e) { return e->map.isVMAD; });
}

std::vector<UVMapEntry *> KXVXOReader::collectLayerVMaps(const Mesh3D *mesh)
{
    std::vector<UVMapEntry *> entries;
    for (UVMapEntry &entry : uvMaps) {
        if (entry.mesh == mesh)
            entries.push_back(&entry);
    }
    return entries;
}

bool KXVXOReader::addLayerUVs(Mesh3D *mesh, PointUVLists &pointUVs, const std::vector<UVMapEntry *> &entries)
{
    // Room for every entry at once.
    size_t entryTotal = 0;
    for (const UVMapEntry *entry : entries)
        entryTotal += entry->map.points.size();
    int32_t uvGrowthHint = entryTotal > 8 && entryTotal <= size_t(INT32_MAX) ? int32_t(entryTotal) : 8;
    for (const UVMapEntry *entry : entries) {
        const VXOVMap &map = entry->map;
        if (map.dimension != 2) {
            reportCheck("vmap->dim == 2", kModule, __LINE__);
            // Fewer than two values per entry cannot make a coordinate.
            if (map.dimension < 2)
                continue;
        }
        for (size_t j = 0; j < map.points.size(); ++j) {
            const int32_t point = map.points[j];
            // An entry for a point the layer does not have is dropped whole.
            if (point < 0 || point >= mesh->vertexCount)
                continue;
            if (2 * j + 1 >= map.values.size() || (map.isVMAD && j >= map.polygons.size()))
                break;
            const int32_t uvIndex = mesh->uvCount;
            if (!addUV(mesh, uvGrowthHint, map.values[2 * j], map.values[2 * j + 1]))
                return false;
            pointUVs[size_t(point)].push_back({map.isVMAD ? map.polygons[j] : -1, uvIndex, entry->nameIndex});
        }
    }
    return true;
}

std::string KXVXOReader::collectMaterialUVName(uint32_t materialIndex)
{
    return surfaceInfo(materialIndex).uvMapName;
}

void KXVXOReader::buildPolygonUVIndices(Mesh3D *mesh, int32_t faceIndex, const PointUVLists &pointUVs)
{
    Face3D &face = mesh->faces[faceIndex];
    const Material3D *material = materialAtIndex(scene, face.materialIndex);
    if (!material || material->maps[0].path[0] == '\0')
        return;
    const int32_t nameIndex = findOrAddUVName(collectMaterialUVName(uint32_t(face.materialIndex)));
    for (int32_t j = 0; j < face.cornerCount; ++j) {
        int32_t uvIndex = 0;
        for (const PointUVRef &ref : pointUVs[size_t(face.vertexIndices[j])]) {
            if (ref.nameIndex != nameIndex)
                continue;
            if (ref.polygon == faceIndex) {
                uvIndex = ref.uvIndex;
                break;
            }
            if (ref.polygon == -1)
                uvIndex = ref.uvIndex;
        }
        face.uvIndices[j] = uvIndex;
    }
}

bool KXVXOReader::finishMesh(Mesh3D *mesh, int32_t defaultMaterial)
{
    const size_t pointCount = size_t(mesh->vertexCount);
    const size_t faceCount = size_t(mesh->faceCount);

    PointUVLists pointUVs(pointCount);
    std::vector<UVMapEntry *> entries = collectLayerVMaps(mesh);
    orderVMADFirst(entries);
    if (!addLayerUVs(mesh, pointUVs, entries)) {
        reportCheck("Out of memory on uv creation!", kModule, __LINE__);
        return false;
    }

    SmoothingTables tables;
    tables.faceNormals.assign(3 * faceCount, 0.0f);
    tables.cornerCounts.assign(pointCount, 0);
    size_t cornerTotal = 0;
    for (size_t f = 0; f < faceCount; ++f) {
        Face3D &face = mesh->faces[f];
        const size_t corners = size_t(face.cornerCount);
        cornerTotal += corners;
        for (size_t j = 0; j < corners; ++j)
            ++tables.cornerCounts[size_t(face.vertexIndices[j])];
        faceNormal(mesh, face, &tables.faceNormals[3 * f]);
        std::reverse(face.vertexIndices, face.vertexIndices + corners);

        const int32_t tag = face.materialIndex;
        if (tag < 0 || size_t(tag) >= tags.size()) {
            reportCheck("Material id out of range!", kModule, __LINE__);
            face.materialIndex = 0;
            continue;
        }
        const int32_t material = findMaterialIndex(scene, tags[size_t(tag)].c_str());
        face.materialIndex = material >= 0 ? material : defaultMaterial;
        buildPolygonUVIndices(mesh, int32_t(f), pointUVs);
    }

    // The scene's frame: (x, y, z) becomes (x, z, y). Each point's run starts after those before it.
    tables.pointStarts.assign(pointCount, 0);
    size_t start = 0;
    for (size_t i = 0; i < pointCount; ++i) {
        Vector3D &v = mesh->vertices[i];
        std::swap(v.y, v.z);
        tables.pointStarts[i] = start;
        start += tables.cornerCounts[i];
        tables.cornerCounts[i] = 0;
    }
    tables.pointFaces.assign(cornerTotal, 0);
    for (size_t f = 0; f < faceCount; ++f) {
        const Face3D &face = mesh->faces[f];
        for (int32_t j = 0; j < face.cornerCount; ++j) {
            const size_t p = size_t(face.vertexIndices[j]);
            tables.pointFaces[tables.pointStarts[p] + tables.cornerCounts[p]++] = int32_t(f);
        }
    }

    // One normal per corner, worked out in the file's frame and handed over so that it lands in the
    // swapped frame of the points.
    int32_t normalGrowthHint = cornerTotal > 8 && cornerTotal <= size_t(INT32_MAX) ? int32_t(cornerTotal) : 8;
    for (size_t f = 0; f < faceCount; ++f) {
        Face3D &face = mesh->faces[f];
        for (int32_t j = 0; j < face.cornerCount; ++j) {
            face.normalIndices[j] = mesh->normalCount;
            const Normal s = smoothVertexNormal(*this, mesh, int32_t(f), face.vertexIndices[j], tables);
            if (!addNormal(mesh, normalGrowthHint, s.x, s.y, -s.z))
                return false;
        }
    }
    return true;
}

bool KXVXOReader::finish()
{
    Material3D *fallback = findOrCreateMaterial(kDefaultMaterialName, scene);
    if (!fallback)
        return false;
    fallback->diffuseRed = fallback->diffuseGreen = fallback->diffuseBlue = 0.5;
    const int32_t defaultMaterial = findMaterialIndex(scene, kDefaultMaterialName);
    if (defaultMaterial < 0)
        return false;
    surfaceInfo(uint32_t(defaultMaterial)) = SurfaceInfo();

    for (Mesh3D *mesh = scene->meshes; mesh; mesh = mesh->next) {
        if (!finishMesh(mesh, defaultMaterial))
            return false;
    }
    return true;
}
