#include "VXO_import/VXO_read.h"

#include "VXO_import/UVProjection.h"

#include "scene/MeshArrays.h"
#include "scene/Scene3D.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

UVMapName::UVMapName(const std::string& text)
{
    const size_t end = text.find_last_not_of('x');
    const size_t length = end == std::string::npos ? 0 : end + 1;
    stem = text.substr(0, length);
    suffixes = text.size() - length;
}

KXVXOReader::KXVXOReader(Scene3D* scene, const QDir& folder) : scene(scene), objectFolder(folder) {}

KXVXOReader::~KXVXOReader() = default;

bool KXVXOReader::beginLayer()
{
    Mesh3D* mesh = newMesh();
    if (!mesh)
        return false;
    appendToList(scene->meshes, m_lastMesh, mesh);
    m_meshTags.emplace(mesh, MeshTags{int32_t(m_meshTags.size()), 0});
    currentMesh = mesh;
    vertexGrowthHint = 8;
    faceGrowthHint = 8;
    return true;
}

bool KXVXOReader::addPoints(const std::vector<float>& points)
{
    if (!currentMesh)
        return false;
    const size_t count = points.size() / 3;
    // A layer's first points make the array they fill at once.
    if (currentMesh->vertexCount == 0 && count > size_t(vertexGrowthHint) && count <= size_t(INT32_MAX))
        vertexGrowthHint = int32_t(count);
    for (size_t i = 0; i < count; ++i) {
        const double x = points[3 * i];
        const double y = points[3 * i + 1];
        const double z = points[3 * i + 2];
        // addVertex stores (a, b, c) as (a, -c, b): the mesh keeps the file's own (x, y, z).
        if (!addVertex(currentMesh, vertexGrowthHint, x, z, -y))
            return false;
    }
    return true;
}

bool KXVXOReader::reservePolygons(int64_t polygons, int64_t corners)
{
    // Without a layer the first polygon fails the load.
    if (!currentMesh)
        return true;
    // A layer's first polygons make the face array they fill at once, and all their index arrays
    // lie in one block.
    if (currentMesh->faceCount == 0 && polygons > faceGrowthHint && polygons <= INT32_MAX)
        faceGrowthHint = int32_t(polygons);
    return corners <= 0 || reserveFaceIndices(currentMesh, size_t(corners) * 4);
}

bool KXVXOReader::addPolygon(const std::vector<int32_t>& indices)
{
    if (!currentMesh)
        return false;
    // The projections read the points of a polygon while the file is still being read, so an index
    // must name a point the layer already has.
    for (int32_t index : indices) {
        if (index < 0 || index >= currentMesh->vertexCount)
            return false;
    }

    const size_t count = indices.size();
    // The four index arrays of the face lie one after the other in the mesh's own blocks.
    int32_t* arrays = takeFaceIndices(currentMesh, int32_t(count));
    if (!arrays)
        return false;
    std::copy(indices.begin(), indices.end(), arrays);
    std::fill(arrays + count, arrays + 4 * count, 0);

    Face3D face{};
    face.cornerCount = int32_t(count);
    face.vertexIndices = arrays;
    face.tag0 = 0;
    face.tag1 = 1;
    face.materialIndex = 0;
    face.normalIndices = arrays + count;
    face.auxIndices = arrays + 2 * count;
    face.uvIndices = arrays + 3 * count;
    // On failure the arrays stay with the mesh, which releases them with its blocks.
    if (!addFace(currentMesh, faceGrowthHint, face))
        return false;
    if (m_uncountedMeshes.empty() || m_uncountedMeshes.back() != currentMesh)
        m_uncountedMeshes.push_back(currentMesh);
    return true;
}

bool KXVXOReader::addVMap(const VXOVMap& vmap)
{
    VXOVMap copy = vmap;
    return takeVMap(copy);
}

bool KXVXOReader::takeVMap(VXOVMap& vmap)
{
    if (!currentMesh)
        return false;
    if (vmap.type == vxoID("TXUV"))
        keepMap(currentMesh, vmap);
    return true;
}

void KXVXOReader::keepMap(Mesh3D* mesh, VXOVMap& vmap)
{
    UVMapEntry entry;
    entry.mesh = mesh;
    entry.nameIndex = findOrAddUVName(vmap.name);
    entry.map = std::move(vmap);
    uvMaps.push_back(std::move(entry));
    m_uvNameCarried[size_t(uvMaps.back().nameIndex)] = true;
}

void KXVXOReader::keepProjectedMap(Mesh3D* mesh, int32_t nameIndex, int32_t projection)
{
    UVMapEntry entry;
    entry.mesh = mesh;
    entry.map.type = vxoID("TXUV");
    entry.map.dimension = 2;
    entry.map.isVMAD = true;
    entry.nameIndex = nameIndex;
    entry.projection = projection;
    entry.cornerFaces = mesh->faceCount;
    uvMaps.push_back(std::move(entry));
    m_uvNameCarried[size_t(nameIndex)] = true;
}

bool KXVXOReader::setPolygonSurface(int32_t polygon, int32_t tag)
{
    if (!currentMesh)
        return false;
    // The tag index stands in for the material until finish() looks the material up.
    if (polygon >= 0 && polygon < currentMesh->faceCount) {
        int32_t& faceTag = currentMesh->faces[polygon].materialIndex;
        // A face the tag counts include moves from its tag to the new one.
        if (faceTag != tag && !m_tagCarriers.empty()) {
            const MeshTags& counts = m_meshTags.at(currentMesh);
            if (polygon < counts.counted) {
                countFaceTag(currentMesh, counts.position, faceTag, -1);
                countFaceTag(currentMesh, counts.position, tag, 1);
            }
        }
        faceTag = tag;
    }
    return true;
}

bool KXVXOReader::addTag(const std::string& name)
{
    tags.push_back(name);
    m_tagPositions.emplace(name, int32_t(tags.size() - 1));
    return true;
}

bool KXVXOReader::addClip(VXOClip& clip)
{
    resolveClipPath(clip.fileName);
    clips.push_back(clip);
    m_clipPositions.emplace(clip.index, clips.size() - 1);
    return true;
}

int32_t KXVXOReader::findOrAddUVName(const UVMapName& name)
{
    const auto found = m_uvNamePositions.find(name);
    if (found != m_uvNamePositions.end())
        return found->second;
    const int32_t position = int32_t(uvMapNames.size());
    // Room for the name's flag first, so that pushing it cannot fail; doubled, so that many names do
    // not copy the flags again every few names.
    if (m_uvNameCarried.size() == m_uvNameCarried.capacity())
        m_uvNameCarried.reserve(2 * m_uvNameCarried.size() + 64);
    uvMapNames.push_back(name);
    m_uvNamePositions.emplace(name, position);
    m_uvNameCarried.push_back(false);
    return position;
}

bool KXVXOReader::carriesMapName(const UVMapName& name) const
{
    const auto found = m_uvNamePositions.find(name);
    return found != m_uvNamePositions.end() && m_uvNameCarried[size_t(found->second)];
}

bool KXVXOReader::resolveClipPath(std::string& name) const
{
    // A clip that is not a still image has no file name; it names nothing on disk.
    if (name.empty())
        return false;
    // Object files store names in UTF-8 or in Latin-1: look for each reading the bytes allow.
    const QByteArrayView bytes(name.data(), qsizetype(name.size()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString fromUtf8 = utf8.decode(bytes);
    const QString fromLatin1 = QString::fromLatin1(bytes);
    QStringList readings;
    if (!utf8.hasError())
        readings << fromUtf8;
    if (readings.isEmpty() || fromUtf8 != fromLatin1)
        readings << fromLatin1;
    if (!QFileInfo(fromLatin1).isRelative())
        return true;

    QDir folder(objectFolder.absolutePath());
    for (;;) {
        for (const QString& text : readings) {
            const QString candidate = folder.absoluteFilePath(text);
            if (QFileInfo::exists(candidate)) {
                // Back to 8-bit text in the file system's own encoding, so the path opens the file found.
                const QByteArray encoded = QFile::encodeName(QFileInfo(candidate).filePath());
                name.assign(encoded.constData(), size_t(encoded.size()));
                return true;
            }
        }
        if (!folder.cdUp())
            return false;
    }
}

SurfaceInfo& KXVXOReader::surfaceInfo(uint32_t materialIndex)
{
    return surfaceInfos[materialIndex];
}

const VXOClip* KXVXOReader::findClip(int32_t clipIndex) const
{
    if (clipIndex < 0)
        return nullptr;
    const auto found = m_clipPositions.find(uint32_t(clipIndex));
    return found != m_clipPositions.end() ? &clips[found->second] : nullptr;
}

int32_t KXVXOReader::findTagIndex(const std::string& name) const
{
    const auto found = m_tagPositions.find(name);
    return found != m_tagPositions.end() ? found->second : -1;
}

void KXVXOReader::countFaceTag(Mesh3D* mesh, int32_t position, int32_t tag, int32_t faces)
{
    std::map<int32_t, TagCarrier>& carriers = m_tagCarriers[tag];
    TagCarrier& carrier = carriers.emplace(position, TagCarrier{mesh, 0}).first->second;
    carrier.faces += faces;
    if (carrier.faces == 0) {
        carriers.erase(position);
        if (carriers.empty())
            m_tagCarriers.erase(tag);
    }
}

std::vector<Mesh3D*> KXVXOReader::meshesCarryingTag(int32_t tag)
{
    for (Mesh3D* mesh : m_uncountedMeshes) {
        MeshTags& counts = m_meshTags.at(mesh);
        // Faces of one tag in a row are counted at once.
        for (int32_t f = counts.counted; f < mesh->faceCount;) {
            const int32_t faceTag = mesh->faces[f].materialIndex;
            int32_t end = f + 1;
            while (end < mesh->faceCount && mesh->faces[end].materialIndex == faceTag)
                ++end;
            countFaceTag(mesh, counts.position, faceTag, end - f);
            f = end;
        }
        counts.counted = mesh->faceCount;
    }
    m_uncountedMeshes.clear();

    std::vector<Mesh3D*> meshes;
    const auto found = m_tagCarriers.find(tag);
    if (found != m_tagCarriers.end()) {
        for (const auto& carrier : found->second)
            meshes.push_back(carrier.second.mesh);
    }
    return meshes;
}
