// Fuzz target for the import entry. Any bytes, imported as a VXO file, give either no scene or a scene
// the host can take as it is: every index names an element that exists, every name and path is
// terminated, and no normal or generated coordinate is NaN or infinite. A broken rule aborts.
//
// Built with libFuzzer (scripts/fuzz.sh) and, for ctest, with the replay driver of replay_main.cpp.

#include "VXOImport.h"

#include "FreeScene.h"
#include "Scene3D.h"
#include "checkReport.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#define REQUIRE(condition)                                                                                   \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "fuzz_import: broken: %s (line %d)\n", #condition, __LINE__);               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// The float patterns of NaN and infinity in the file, sign dropped and NaNs made quiet, so that a value
// that passes through from the file as read can be told from one the import worked out.
class NonFiniteInFile {
public:
    NonFiniteInFile(const uint8_t *data, size_t size)
    {
        for (size_t i = 0; i + 4 <= size; ++i) {
            const uint32_t bits = uint32_t(data[i]) << 24 | uint32_t(data[i + 1]) << 16 | uint32_t(data[i + 2]) << 8
                | data[i + 3];
            if ((bits & 0x7F800000u) == 0x7F800000u)
                m_patterns.insert(canonical(bits));
        }
    }

    bool holds(double value) const
    {
        const float single = float(value);
        uint32_t bits;
        std::memcpy(&bits, &single, sizeof bits);
        return m_patterns.count(canonical(bits)) != 0;
    }

private:
    static uint32_t canonical(uint32_t bits)
    {
        bits &= 0x7FFFFFFFu;
        if (bits > 0x7F800000u)
            bits |= 0x00400000u;
        return bits;
    }

    std::unordered_set<uint32_t> m_patterns;
};

static bool finite(const Vector3D &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

static bool terminated(const char *text, size_t size)
{
    return std::memchr(text, '\0', size) != nullptr;
}

static void checkMesh(const Mesh3D *mesh, int32_t materialCount, const NonFiniteInFile &fromFile)
{
    REQUIRE(terminated(mesh->name, kNameSize));
    REQUIRE(mesh->vertexCount >= 0 && mesh->uvCount >= 0 && mesh->normalCount >= 0 && mesh->faceCount >= 0);
    REQUIRE(mesh->vertexCount == 0 || mesh->vertices);
    REQUIRE(mesh->uvCount == 0 || mesh->uvs);
    REQUIRE(mesh->normalCount == 0 || mesh->normals);
    REQUIRE(mesh->faceCount == 0 || mesh->faces);
    REQUIRE(mesh->lineCount == 0 || (mesh->lineCount > 0 && mesh->lncl && mesh->lnfl && mesh->lnmt));
    REQUIRE(mesh->vnvlCount == 0 || (mesh->vnvlCount > 0 && mesh->vnvl));

    // Points and UV-map values pass through as the file gives them; whatever is not finite must be so
    // in the file already.
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
        const Vector3D &v = mesh->vertices[i];
        REQUIRE(std::isfinite(v.x) || fromFile.holds(v.x));
        REQUIRE(std::isfinite(v.y) || fromFile.holds(v.y));
        REQUIRE(std::isfinite(v.z) || fromFile.holds(v.z));
    }
    for (int32_t i = 0; i < mesh->uvCount; ++i) {
        REQUIRE(std::isfinite(mesh->uvs[i].u) || fromFile.holds(mesh->uvs[i].u));
        REQUIRE(std::isfinite(mesh->uvs[i].v) || fromFile.holds(mesh->uvs[i].v));
    }
    for (int32_t i = 0; i < mesh->normalCount; ++i)
        REQUIRE(finite(mesh->normals[i]));

    for (int32_t f = 0; f < mesh->faceCount; ++f) {
        const Face3D &face = mesh->faces[f];
        REQUIRE(face.cornerCount >= 0);
        REQUIRE(face.materialIndex >= 0 && face.materialIndex < materialCount);
        if (face.cornerCount == 0)
            continue;
        REQUIRE(face.vertexIndices && face.normalIndices && face.uvIndices);
        for (int32_t c = 0; c < face.cornerCount; ++c) {
            REQUIRE(face.vertexIndices[c] >= 0 && face.vertexIndices[c] < mesh->vertexCount);
            REQUIRE(face.normalIndices[c] >= 0 && face.normalIndices[c] < mesh->normalCount);
            // Without coordinates every corner says 0: no coordinate.
            if (mesh->uvCount == 0)
                REQUIRE(face.uvIndices[c] == 0);
            else
                REQUIRE(face.uvIndices[c] >= 0 && face.uvIndices[c] < mesh->uvCount);
        }
    }
}

static void checkScene(const Scene3D *scene, const NonFiniteInFile &fromFile)
{
    int32_t materialCount = 0;
    for (const Material3D *material = scene->materials; material; material = material->next) {
        REQUIRE(terminated(material->name, kNameSize));
        for (const MaterialMap3D &map : material->maps)
            REQUIRE(terminated(map.path, kPathSize));
        ++materialCount;
    }
    for (const Mesh3D *mesh = scene->meshes; mesh; mesh = mesh->next)
        checkMesh(mesh, materialCount, fromFile);
}

// One object file per process, in a folder of its own that goes when the process ends.
static const char16_t *objectPath(QByteArray &localPath)
{
    static QTemporaryDir folder(QDir::tempPath() + "/vxo-fuzz-XXXXXX");
    static const QString path = folder.filePath("object.vxo");
    REQUIRE(folder.isValid());
    localPath = path.toLocal8Bit();
    return reinterpret_cast<const char16_t *>(path.utf16());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Damaged files make the loader report failed internal checks; they are expected here.
    static const bool quiet = (setCheckReportSink([](const char *, const char *, int) {}), true);
    (void)quiet;

    QByteArray localPath;
    const char16_t *path = objectPath(localPath);
    // A fresh file each time: truncating the old one would make the file system write it out.
    std::remove(localPath.constData());
    std::FILE *file = std::fopen(localPath.constData(), "wb");
    REQUIRE(file);
    REQUIRE(size == 0 || std::fwrite(data, 1, size, file) == size);
    REQUIRE(std::fclose(file) == 0);

    Scene3D *scene = importVXOFile(path);
    if (scene) {
        checkScene(scene, NonFiniteInFile(data, size));
        freeScene(scene);
    }
    return 0;
}
